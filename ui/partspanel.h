#pragma once

#include "calc/eseries.h"
#include "calc/response.h"
#include "ui/analysisreport.h"
#include "ui/pdfreport.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class QWidget;

// The analysis window's panel of real parts: the Q of each part, the standard values of rfc, C
// and L, and the trimmers re-solved for both. The texts are made here without widgets.

namespace tarvosel {

class AnalysisWindow;

// Typical unloaded Q of the parts at VHF and low UHF (sources in the README): air-core rfc and
// L about 100 (chip inductors 40 to 100 at 1 GHz), C0G capacitors about 1000, ceramic trimmers
// 300 to 500, their leads as air-core wire.
inline constexpr PartQ TypicalQ{.rfc = 100, .L = 100, .C = 1000, .C1 = 400, .C2 = 400, .Lpar = 100};
// "Valori tipici" for a choke's self-resonance: that of a winding capacitance of 0.15 pF, what
// the chip inductors' and air coils' figures in the README come to; MHz for L nH, 0 for L <= 0.
inline constexpr double TypicalWindingCapacitance = 0.15; // pF
double TypicalSelfResonance(double L);

struct PartsChoice {
    PartQ q;                                           // 0: ideal part
    std::optional<ESeries> series;                     // none: rfc, C and L as designed
    std::array<std::optional<TrimmerRange>, 2> ranges; // the window's range boxes
};

struct PartsReport {
    QStringList lossy;      // the lossy network at f: one line each
    QStringList standard;   // the standard values and what they do; empty without a series
    ReportTable partLosses; // the power each part loses, largest first; empty when none
};
// The standard values' bands over the window's default span.
PartsReport PartsReportFor(const Design& design, const PartsChoice& choice);
// The same rendered from a record's lossy network and standard values, of its analysed root,
// over the span the record was evaluated for.
PartsReport PartsReportOf(const DesignRecord& record, const PartsChoice& choice);

// "Ipotesi" of the window with losses: how the Q of a part is taken.
extern const QString LossAssumption;

// The ideal network's return loss, mismatch loss and Gamma against the Smith chart's reference
// from its sweep, for the faint curves beside the lossy ones; NaN where undefined.
struct IdealCurves {
    std::vector<QPointF> returnLoss, mismatchLoss, gammas;
};
IdealCurves IdealCurvesOf(const std::vector<Reflection>& sweep, Impedance reference);

// The panel, wired to the window: follows its design, sets the losses its figures take.
QWidget* BuildPartsPanel(QWidget* parent, AnalysisWindow& window);

// What a design file keeps of the panel: the Q boxes' texts and the series, as the file names
// it ("nessuna", "E6" ... "E192").
PartsInputs PartsPanelInputs(const QWidget* panel);
void SetPartsPanelInputs(QWidget* panel, const PartsInputs& inputs);

} // namespace tarvosel
