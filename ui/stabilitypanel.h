#pragma once

#include "calc/response.h"

class QWidget;

namespace tarvosel {

inline constexpr const char* StabilityPanelName = "stabilityPanel";

struct ChainInputs;
class AnalysisWindow;

// The analysis window's panel of the chain's stability, where a transistor comes from a
// two-port file: each device's circles at f, the chain as built checked over the files'
// frequencies, the stable region over the trimmers' travel drawn over the return loss, the
// resistors that cure each device, and the Smith chart of Q1's load plane or Q2's source plane
// with that plane's circle and the reflection the interstage presents there across the band.
QWidget* BuildStabilityPanel(QWidget* parent, AnalysisWindow& window);
// What the panel does for each design over the band it covers (MHz), the map over +-mapSpan;
// also for tests.
void UpdateStabilityPanel(QWidget* panel, const Design& design, double fLowMHz, double fHighMHz,
                          double mapSpan, const ChainInputs& inputs);

} // namespace tarvosel
