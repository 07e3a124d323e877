#pragma once

#include "design/chainrecord.h"
#include "touchstone/stability.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

// What the stability panel shows, without a widget: the texts and the figures' points of the
// chain's part of the window's evaluation.

namespace tarvosel {

// The Smith chart's plane, each against 50 Ω: Q1's load (where |Γin| of Q1 reaches 1 on its load
// circle) or Q2's source (where |Γout| of Q2 reaches 1 on its source circle).
enum class StabilityPlane { Q1Load, Q2Source };
inline constexpr std::array<const char16_t*, 2> StabilityPlaneNames{u"piano di Q1", u"piano di Q2"};

struct StabilityView {
    bool shown = false;  // a two-port file at either end
    QStringList circles; // each two-port's circles at f
    QString check;       // the chain over the files' frequencies
    QString travel;      // the stable region over the travel, or why there is none
    QStringList cure;    // the resistors that make each device unconditionally stable
    // Each resistor found, as "Applica" would make it part of its device, with its caption.
    std::vector<std::pair<Stabilizer, QString>> proposals;
    QString inForce; // the resistor already part of the network, or empty
    // The chosen plane: its circle at f as points (none for a line, or without that device's
    // file), and the reflection the interstage presents there across the band.
    QString planeCaption;
    std::vector<QPointF> circle, presented;
    // The stable region on the given map grid (C2 outer), 1 stable and 0 not, NaN outside the
    // travel; empty without a travel.
    std::vector<double> stableOnMap;
};

// "centro 0.12 − j0.34, raggio 0.56, stabile dentro", or that the circle is a line.
QString CircleText(const StabilityCircle& circle);

// The chain at the design's C1 and C2 as evaluated, with the chosen plane's circle and trace.
StabilityView StabilityViewOf(const ChainRecord& chain, StabilityPlane plane);

} // namespace tarvosel
