#pragma once

#include <memory>

class QWidget;

namespace tarvosel {

inline constexpr const char* StabilityPanelName = "stabilityPanel";

struct ChainRecord;
class AnalysisWindow;

// The analysis window's panel of the chain's stability, where a transistor comes from a
// two-port file: each device's circles at f, the chain as built checked over the files'
// frequencies, the stable region over the trimmers' travel drawn over the return loss, the
// resistors that cure each device, and the Smith chart of Q1's load plane or Q2's source plane
// with that plane's circle and the reflection the interstage presents there across the band.
QWidget* BuildStabilityPanel(QWidget* parent, AnalysisWindow& window);
// What the panel shows of an evaluation's chain (none: hidden); also for tests.
void UpdateStabilityPanel(QWidget* panel, std::shared_ptr<const ChainRecord> chain);

} // namespace tarvosel
