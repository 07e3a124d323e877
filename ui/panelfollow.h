#pragma once

#include "calc/response.h"

#include <functional>

class QWidget;

namespace tarvosel {

class AnalysisWindow;

// What a panel shows for a design over the band fLow–fHigh (MHz) and the map's ±mapSpan.
using PanelUpdate =
    std::function<void(const Design& design, double fLowMHz, double fHighMHz, double mapSpan)>;

// Calls update whenever the window shows a design, its band's or map's span changes or its
// trimmers' ranges are applied; hides the panel while there is no design.
void FollowAnalysis(QWidget* panel, AnalysisWindow& window, PanelUpdate update);

} // namespace tarvosel
