#pragma once

#include "calc/response.h"

#include <functional>

class QWidget;

namespace tarvosel {

class AnalysisWindow;

struct ChainInputs;

// What a panel shows for a design over the band fLow–fHigh (MHz), the map's ±mapSpan, with the
// transistors' files the main window handed over with the match.
using PanelUpdate = std::function<void(const Design& design, double fLowMHz, double fHighMHz,
                                       double mapSpan, const ChainInputs& inputs)>;

// Calls update with the window's own analysis whenever it changes (a design, the other root, a
// span) or its trimmers' ranges are applied; hides the panel while there is no design.
void FollowAnalysis(QWidget* panel, AnalysisWindow& window, PanelUpdate update);

} // namespace tarvosel
