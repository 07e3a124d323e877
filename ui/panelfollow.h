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

// A panel with update(design, fLow, fHigh, mapSpan, inputs), hidden until the window has a design
// and then following it.
template <class Panel> QWidget* Following(Panel* panel, AnalysisWindow& window) {
    panel->hide();
    FollowAnalysis(panel, window,
                   [panel](const Design& design, double fLow, double fHigh, double mapSpan,
                           const ChainInputs& inputs) {
                       panel->update(design, fLow, fHigh, mapSpan, inputs);
                   });
    return panel;
}

// Updates widget if it is such a panel; anything else is left alone.
template <class Panel>
void UpdateIf(QWidget* widget, const Design& design, double fLowMHz, double fHighMHz,
              double mapSpan, const ChainInputs& inputs) {
    if (auto* panel = dynamic_cast<Panel*>(widget)) {
        panel->update(design, fLowMHz, fHighMHz, mapSpan, inputs);
    }
}

} // namespace tarvosel
