#pragma once

#include "calc/analysis.h"
#include "calc/response.h"
#include "calc/yield.h"
#include "design/record.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// What the analysis window shows for one matched design, as plain data and finished texts, so
// the window only hands them to its widgets. No widgets here.

namespace tarvosel {

// The analysis window's inputs as a design file keeps them: each span as its percent
// ("20", "0.1"), each range box as typed.
inline constexpr std::array<QStringView, FrequencySpans.size()> FrequencySpanTexts{u"5", u"10",
                                                                                   u"20", u"50"};
inline constexpr std::array<QStringView, MapSpans.size()> MapSpanTexts{u"0.1", u"0.2", u"0.5", u"5",
                                                                       u"10",  u"20",  u"50"};
// The panel of real parts: the Q boxes (rfc, L, C, C1, C2, Lpar) and the series.
struct PartsInputs {
    std::array<QString, 6> q;
    std::array<QString, 2> srf; // rfc, L: self-resonant frequency in MHz, empty for none
    QString series = QStringLiteral("nessuna");
    QString figures = QStringLiteral("ideali"); // or "con perdite"
};
// The "Resa" panel's boxes as typed; a design file without them leaves these defaults.
struct YieldTexts {
    std::array<QString, SpreadPartCount> spread; // SpreadPart order; empty for an exact part
    QString distribution = QStringLiteral("uniforme");
    QString boards = QStringLiteral("10000");
    QString seed = QStringLiteral("1");
    QString targetDb = QStringLiteral("20");
};
struct AnalysisInputs {
    QString span = FrequencySpanTexts[DefaultFrequencySpan].toString();
    QString mapSpan = MapSpanTexts[0].toString();
    std::array<std::array<QString, 2>, 2> ranges; // [C1, C2][min, max]
    PartsInputs parts;
    YieldTexts yield;
};

// "±0.1 %", "±20 %": a span as its combo box offers it.
QString SpanText(double span);

// One "Calcola C1 e C2" that reached the calculation: every input of the network, and C1 and C2
// as the main window matched them (0 when it found no match).
struct ChainInputs;
struct MatchingOutcome {
    Design network;
    bool matched = false;
    // What the main window hands over besides: the files in force for the chain, and why a file
    // in force is not used across the band.
    std::shared_ptr<const ChainInputs> chain{};
    QStringList notes{};
};
// Both roots of the match handed over.
Matches MatchesOf(const MatchingOutcome& outcome);

// The bands the window states, in calc's order of thresholds: the caption beside each, the
// name a screen reader gives it, and the opacity of its shade on the return-loss plot.
struct BandRow {
    double thresholdDb;
    QStringView caption;
    QStringView accessibleName;
    int shadeAlpha;
};
inline constexpr std::array<BandRow, BandThresholdsDb.size()> BandRows{{
    {BandThresholdsDb[0], u"Banda con perdita di ritorno ≥ 10 dB:", u"Banda a 10 dB", 50},
    {BandThresholdsDb[1], u"Banda con perdita di ritorno ≥ 20 dB:", u"Banda a 20 dB", 90},
}};
static_assert(BandRows[0].thresholdDb == 10 && BandRows[1].thresholdDb == 20,
              "the captions name the thresholds");
// The map's contours: the bands' levels and one above them.
inline constexpr std::array MapContoursDb{BandThresholdsDb[0], BandThresholdsDb[1], 30.0};

// What the Smith chart is normalised to: a fixed 50 ohm, or Q1's output conjugate at f (where
// a match puts the trace's f at the centre).
enum class SmithReference { Ohms50, SourceConjugateAtF };
struct SmithReferenceRow {
    SmithReference reference;
    QStringView choice;
};
inline constexpr std::array SmithReferenceRows{
    SmithReferenceRow{SmithReference::Ohms50, u"50 Ω"},
    SmithReferenceRow{SmithReference::SourceConjugateAtF, u"Zs* di Q1 a f"},
};

// What the window asks of one analysis.
struct ReportChoices {
    Root root = Root::First;
    double span = FrequencySpans[DefaultFrequencySpan];
    double mapSpan = 0.2;
    SmithReference reference = SmithReference::Ohms50;
    // The main window's ideal matches, where the analysed ones are re-solved with losses.
    Matches ideal{};
};

struct AnalysisReport {
    bool defined = false; // false: the response at f has no value; only hint is meaningful
    QString hint;         // the one line shown instead of everything when !defined
    // The one evaluation every text and figure here renders; none before a design is shown.
    std::shared_ptr<const DesignRecord> evaluation;

    QString assumptions;              // what the analysis takes for granted, the files' part
    QString header;                   // the design: model, inputs, C1 and C2 (which root)
    std::array<QString, 2> summaries; // per Root: its C1, C2 and band widths, or that it has none
    AnalysisRecord record; // the evaluation's analysis: sweep (rising f), bands, map, tolerances
    std::vector<QPointF> returnLoss, mismatchLoss; // (MHz, dB); NaN y where undefined
    double mismatchTopDb = 1;                      // a round top for its axis
    std::array<QString, BandRows.size()> bandTexts;
    QString undefinedText; // empty when every point of the sweep and the map has a value

    // The Smith chart against its reference: one Gamma per sweep point (NaN where undefined),
    // where Q1's conjugate at f lies, and what the chart says it is normalised to.
    Impedance reference{};
    std::vector<QPointF> gammas;
    std::optional<QPointF> gammaAtF, sourceConjugateAtF;
    QString smithCaption;
    // Where the return loss against Zs at f is each band's threshold: a circle around the
    // match, as Gamma against the chart's reference; in BandRows' order.
    std::array<std::vector<QPointF>, BandRows.size()> matchCircles;

    QString c1ToleranceText, c2ToleranceText;
    QString shownDigitsText; // empty for the second root, which the main window does not show
};

// "Ipotesi: …" for a design: its parts hold their values; Q1's and Q2's impedances are fixed
// parts given at f, or the files' at each frequency where the design carries them, over a band
// that may be limited to the files' range.
QString AssumptionsText(const Design& design, const AnalysisRecord& record);

// The window's texts and figures of one evaluation, the Smith chart against reference.
AnalysisReport ReportOf(std::shared_ptr<const DesignRecord> evaluation, SmithReference reference);

// The analysis of the chosen root of matches as built; spans as fractions (0.2 for +-20 %).
AnalysisReport ReportFor(const Matches& matches, const ReportChoices& choices);

// The reflection of ZL against a reference impedance: (ZL - Zref*) / (ZL + Zref), the power
// wave that is 0 when ZL is Zref's conjugate. Zref = 50 gives the usual 50 ohm chart.
QPointF GammaAgainst(Impedance zl, Impedance reference);

// The loads whose return loss against zs is thresholdDb, as Gamma against the reference: a
// circle of `points` samples, the first repeated last to close it.
std::vector<QPointF> ReturnLossCircle(Impedance zs, double thresholdDb, Impedance reference,
                                      int points = 120);

// What lies under the pointer on the Smith chart: the sweep point when one is near (its
// frequency, ZL, Gamma, VSWR and return loss against the chart's reference), else the same
// quantities for the Gamma under the pointer.
QString SmithHoverText(const AnalysisReport& report, QPointF gamma,
                       std::optional<std::size_t> nearest);

// A cell of the trimmer map: C1, C2 and the return loss there.
QString MapHoverText(double c1, double c2, double returnLossDb);

// The marker set by a click: the sweep point nearest to fMHz, its index and its line.
std::size_t NearestPoint(const std::vector<Reflection>& sweep, double fMHz);
QString MarkerText(const AnalysisReport& report, std::size_t index);

// A band as the window states it: edges in MHz to about six significant digits of f, then
// against f in %; or why there is none.
QString BandText(const Band& band, double f, double thresholdDb);

// "0.95 MHz", "446.5 MHz": a frequency to six significant digits, no trailing zeros.
QString FrequencyText(double fMHz);

// Return loss in dB to a tenth, or that it exceeds the cap (an exact match).
QString DbText(double db);

// The line shown for the sweep point nearest in frequency to fMHz.
QString HoverText(const AnalysisReport& report, double fMHz);

// The number the whole of text writes (digits with at most one '.', an optional sign and an
// optional exponent), or none where only a part of it reads as a number ("5-3", "1.2.3", "e",
// "+-1"). A value too large for a double reads as infinite.
std::optional<double> WholeNumber(QStringView text);

// One trimmer against its range (or none given): where it sits or how far outside.
using TrimmerRange = Travel; // pF
QString PositionText(const QString& trimmer, double value,
                     const std::optional<TrimmerRange>& range);

// Numbers as the window writes them, '.' whatever the locale.
QString FixedText(double value, int decimals);

} // namespace tarvosel
