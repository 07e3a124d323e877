#pragma once

#include "calc/response.h"

#include <QPointF>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

// What the analysis window shows for one matched design, as plain data and finished texts, so
// the window only hands them to its widgets. No widgets here.

namespace tarvosel {

inline constexpr int SweepPoints = 401;
inline constexpr int MapSide = 101;
inline constexpr double ToleranceThresholdDb = 20;
inline constexpr double ToleranceLimit = 0.5; // widest search, the largest map span

// The spans offered, as fractions (0.2 for +-20 %): around f for the band, around C1 and C2 for
// the map, whose smallest ones fit the narrowest matches.
inline constexpr std::array FrequencySpans{0.05, 0.10, 0.20, 0.50};
inline constexpr std::size_t DefaultFrequencySpan = 2;
inline constexpr std::array MapSpans{0.001, 0.002, 0.005, 0.05, 0.10, 0.20, 0.50};
static_assert(MapSpans.back() == ToleranceLimit);

// "±0.1 %", "±20 %": a span as its combo box offers it.
QString SpanText(double span);

// The map's excursion that shows a design's contours apart: the largest offered that is at most
// five times the larger 20 dB tolerance of the two trimmers, else the smallest. An index into
// MapSpans.
std::size_t FittedMapSpan(const Design& design);

// One "Calcola C1 e C2" that reached the calculation: every input of the network, and C1 and C2
// as the main window matched them (0 when it found no match).
struct MatchingOutcome {
    Design network;
    bool matched = false;
};

// The two roots of the match: the main window's, and the second one (XA = +sqrt(T)) wherever
// its C1 and C2 are both positive, which the main window never shows.
enum class Root { First, Second };
struct Matches {
    std::optional<Design> first, second;
    const std::optional<Design>& of(Root root) const {
        return root == Root::First ? first : second;
    }
};
Matches MatchesOf(const MatchingOutcome& outcome);

// One line per root for comparing the two: its C1 and C2 and the widths of its bands over the
// frequency span, or that it does not exist.
QString MatchSummary(Root root, const std::optional<Design>& design, double span);

struct AnalysisReport {
    bool defined = false; // false: the response at f has no value; only hint is meaningful
    QString hint;         // the one line shown instead of everything when !defined

    QString header; // the design: model, inputs, C1 and C2 (which root)
    Reflection atF; // the response at the design frequency itself
    double fLow = 0, fHigh = 0;
    std::vector<Reflection> sweep;                 // in rising frequency
    std::vector<QPointF> returnLoss, mismatchLoss; // (MHz, dB); NaN y where undefined
    double mismatchTopDb = 1;                      // a round top for its axis
    std::vector<QPointF> gammas;                   // (re, im); NaN where undefined
    Band band10, band20;
    QString band10Text, band20Text;
    QString undefinedText; // empty when every point of the sweep and the map has a value

    std::vector<double> map; // MapSide x MapSide return loss, C2 rows, C1 columns
    double c1Low = 0, c1High = 0, c2Low = 0, c2High = 0; // pF
    QString c1ToleranceText, c2ToleranceText;
    QString shownDigitsText; // empty for the second root, which the main window does not show
};

// span and mapSpan as fractions: 0.2 for +-20 %.
AnalysisReport ReportFor(const Design& design, Root root, double span, double mapSpan);

// A band as the window states it: edges in MHz to about six significant digits of f, then
// against f in %; or why there is none.
QString BandText(const Band& band, double f, double thresholdDb);

// Return loss in dB to a tenth, or that it exceeds the cap (an exact match).
QString DbText(double db);

// The line shown for the sweep point nearest in frequency to fMHz.
QString HoverText(const AnalysisReport& report, double fMHz);

// The number the whole of text writes (digits with at most one '.', an optional sign and an
// optional exponent), or none where only a part of it reads as a number ("5-3", "1.2.3", "e",
// "+-1"). A value too large for a double reads as infinite.
std::optional<double> WholeNumber(QStringView text);

// One trimmer against its range (or none given): where it sits or how far outside.
struct TrimmerRange {
    double min = 0, max = 0; // pF
};
QString PositionText(const QString& trimmer, double value,
                     const std::optional<TrimmerRange>& range);

// Numbers as the window writes them, '.' whatever the locale.
QString FixedText(double value, int decimals);

} // namespace tarvosel
