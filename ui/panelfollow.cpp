/*
 * Ties a panel to the analysis window: each time the window signals a new analysis or newly
 * applied ranges, one lambda reads the window's evaluation and updates the panel, or hides it when
 * there is no design.
 */
#include "ui/panelfollow.h"

#include "ui/analysis.h"
#include "ui/analysisreport.h"
#include "ui/chainpanel.h"

#include <QWidget>

#include <memory>

namespace tarvosel {

void FollowAnalysis(QWidget* panel, AnalysisWindow& window, PanelUpdate update) {
    // The window's one evaluation: its design, its band and its map's span.
    const auto follow = [panel, &window, update] {
        const std::shared_ptr<const DesignRecord> record = window.evaluation();
        if (!record || !record->design) {
            panel->hide();
            return;
        }
        update(*record->design, record->analysis.fLow, record->analysis.fHigh,
               record->scope.mapSpan, window.chainInputs());
    };
    // The panel is the context object, so Qt drops both connections when it is destroyed and its
    // captured pointer is not used after that.
    QObject::connect(&window, &AnalysisWindow::analysed, panel, follow);
    QObject::connect(&window, &AnalysisWindow::rangesApplied, panel, follow);
}

} // namespace tarvosel
