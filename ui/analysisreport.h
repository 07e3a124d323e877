#pragma once

#include "calc/response.h"

#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

// What the analysis window shows for one matched design, as plain data and finished texts, so
// the window only hands them to its widgets. No widgets here.

namespace tarvosel {

inline constexpr int SweepPoints = 401;
inline constexpr int MapSide = 101;
inline constexpr double ToleranceThresholdDb = 20;
inline constexpr double ToleranceLimit = 0.5; // widest search, the largest map span

struct AnalysisReport {
    bool defined = false; // false: the response at f has no value; only hint is meaningful
    QString hint;         // the one line shown instead of everything when !defined

    QString header; // the design: model, inputs, C1 and C2
    double fLow = 0, fHigh = 0;
    std::vector<Reflection> sweep;
    std::vector<QPointF> returnLoss, mismatchLoss; // (MHz, dB); NaN y where undefined
    double mismatchTopDb = 1;                      // a round top for its axis
    std::vector<QPointF> gammas;                   // (re, im); NaN where undefined
    Band band10, band20;
    QString band10Text, band20Text;
    QString undefinedText; // empty when every point of the sweep and the map has a value

    double mapSpan = 0;
    std::vector<double> map; // MapSide x MapSide return loss, C2 rows, C1 columns
    double c1Low = 0, c1High = 0, c2Low = 0, c2High = 0; // pF
    QString c1ToleranceText, c2ToleranceText, shownDigitsText;
};

// span and mapSpan as fractions: 0.2 for +-20 %.
AnalysisReport Analyse(const Design& design, double span, double mapSpan);

// The line shown for the sweep point nearest to fMHz.
QString HoverText(const AnalysisReport& report, double fMHz);

// One trimmer against its range (or none given): where it sits or how far outside.
struct TrimmerRange {
    double min = 0, max = 0; // pF
};
QString PositionText(const QString& trimmer, double value,
                     const std::optional<TrimmerRange>& range);

// Numbers as the window writes them, '.' whatever the locale.
QString FixedText(double value, int decimals);

} // namespace tarvosel
