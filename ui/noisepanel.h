#pragma once

#include <memory>

class QWidget;

namespace tarvosel {

inline constexpr const char* NoisePanelName = "noisePanel";

struct DesignRecord;
class AnalysisWindow;

// The analysis window's panel of the chain's noise, where Q2's file has noise data at f: the
// figures at f, the noise matches and the choice of which one the figures analyse, the chain's
// noise figure across the band beside the return loss, Q2's constant-noise-figure circles with
// the impedance the interstage presents to it, the noise figure's contours over the return-loss
// colours of the trimmers, and the noise budget beside the power each part loses.
QWidget* BuildNoisePanel(QWidget* parent, AnalysisWindow& window);
// What the panel does for each of the window's evaluations: it shows the record's noise, and
// nothing where the record has none; also for tests.
void UpdateNoisePanel(QWidget* panel, std::shared_ptr<const DesignRecord> record);

} // namespace tarvosel
