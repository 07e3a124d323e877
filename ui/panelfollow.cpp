#include "ui/panelfollow.h"

#include "ui/analysis.h"
#include "ui/analysisreport.h"
#include "ui/chainpanel.h"

#include <QWidget>

#include <optional>

namespace tarvosel {

void FollowAnalysis(QWidget* panel, AnalysisWindow& window, PanelUpdate update) {
    const auto follow = [panel, &window, update] {
        const std::optional<Design>& design = window.shownDesign();
        if (!design) {
            panel->hide();
            return;
        }
        const auto [fLow, fHigh] = window.band();
        update(*design, fLow, fHigh, window.mapSpan(), window.chainInputs());
    };
    QObject::connect(&window, &AnalysisWindow::analysed, panel, follow);
    QObject::connect(&window, &AnalysisWindow::rangesApplied, panel, follow);
}

} // namespace tarvosel
