#pragma once

#include "calc/response.h"
#include "calc/tuning.h"
#include "design/chain.h"
#include "fieldtext/inputs.h"
#include "ui/analysisreport.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// The live tuner's arithmetic and texts, without widgets: a copy of the design with its parts
// moved, analysed as the window analyses the design itself, with the trimmers held or following
// the match.

namespace tarvosel {

// How the tuned copy is always named where it is shown.
inline constexpr QStringView TunedLabel = u"regolato, non applicato";

enum class TunedPart { Rfc, L, C, Lpar, RL, CL, Ls, XL, Rin, Xin, QRfc, QL, QC, QC1, QC2, QLpar };

struct TunedPartRow {
    TunedPart part;
    QStringView name;         // as the slider's caption says it
    QStringView unit;         // empty for a Q
    bool signedValue;         // may be zero or negative (a reactance)
    bool standard;            // a bought part: the E series snaps it
    std::optional<Input> box; // the main window's box it is written into
    int qBox;                 // else the panel of real parts' Q box (rfc, L, C, C1, C2, Lpar)
};
std::span<const TunedPartRow> TunedPartRows();

// Whether a design has the part to tune: Q1's boxes of its model and Q2's, unless a file gives
// the impedance; a Q only where it is given.
bool HasPart(const Design& design, TunedPart part);
double PartValue(const Design& design, TunedPart part);
void SetPartValue(Design& design, TunedPart part, double value);

// The part's value as "Applica al progetto" writes it, and as the command line reads it back.
QString PartText(double value);
double SnappedValue(double value); // the number PartText writes

// The slider's range around a value: +-fraction of it (a zero value: +-1 of its unit), kept
// positive where the part cannot be negative.
struct PartRange {
    double low = 0, high = 0;
};
PartRange RangeAround(double value, double fraction, bool signedValue);

// The slider's range beside it, in the part's unit (a trimmer's pF), a Q's named: "da 72 a
// 108 nH", "Q da 80 a 120", or "corsa da 0.5 a 2 pF" where it is a trimmer's travel.
QString SliderRangeText(std::optional<TunedPart> part, PartRange range, bool travel);

enum class TrimmerMode { Held, Following };
struct TrimmerModeRow {
    TrimmerMode mode;
    QStringView choice;
};
inline constexpr std::array TrimmerModeRows{
    TrimmerModeRow{TrimmerMode::Held, u"Compensatori fermi"},
    TrimmerModeRow{TrimmerMode::Following, u"Compensatori che seguono"},
};

// One position of the tuner: the copy's parts (its C1, C2 the trimmers where they are held),
// and what is asked of it.
struct TuneRequest {
    Design parts;
    TrimmerMode mode = TrimmerMode::Held;
    Root root = Root::First; // which root the trimmers follow
    ReportChoices choices;
    double mapCentreC1 = 0, mapCentreC2 = 0; // pF: the map stays put under a drag
    std::array<std::optional<TrimmerRange>, 2> ranges;
    std::array<bool, 2> rootsInDesign{}; // which roots the design itself has
    // Set: the trimmers are solved first to present this ZL at f (the Smith chart's drag).
    std::optional<Impedance> presented;
    // The files in force when the tuner starts: the chain's gain, noise figure and stability
    // follow the copy where both are two-port files. None: no files.
    std::shared_ptr<const ChainInputs> chain;
    std::uint64_t sequence = 0;
    bool released = false; // the last position of a drag, or a key's step
};

struct TunedAnalysis {
    std::uint64_t sequence = 0;
    bool released = false;
    std::optional<Design> design; // the analysed copy; none where the followed root is gone
    AnalysisReport report;        // when design
    std::array<std::optional<Design>, 2> roots; // the copy's two roots, as built
    QString header;                             // the copy, said to be one
    QStringList rootLines;                      // per root: where its trimmers go
    QString alert;          // a root of the design that left its travel or vanished; empty: none
    QString presentedText;  // the Smith chart's drag: what it reached, or that it cannot
    QStringList chainLines; // with two two-port files: the chain's gain, noise figure, stability
};
TunedAnalysis AnalyseTuned(const TuneRequest& request);

// The texts "Applica al progetto" writes: each moved part (differing from the design's) into
// its box, the main window's (box set) or a Q box of the panel of real parts.
struct AppliedTexts {
    std::vector<std::pair<Input, QString>> boxes;
    std::vector<std::pair<int, QString>> qBoxes;
};
AppliedTexts TextsToApply(const Design& design, const Design& tuned);

} // namespace tarvosel
