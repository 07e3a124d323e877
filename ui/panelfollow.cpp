#include "ui/panelfollow.h"

#include "ui/analysis.h"
#include "ui/analysisreport.h"

#include <QComboBox>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <optional>

namespace tarvosel {

using namespace Qt::StringLiterals;

namespace {

QComboBox* ChoiceNamed(AnalysisWindow& window, const QString& accessibleName) {
    for (QComboBox* choice : window.findChildren<QComboBox*>()) {
        if (choice->accessibleName() == accessibleName) {
            return choice;
        }
    }
    return nullptr;
}

} // namespace

void FollowAnalysis(QWidget* panel, AnalysisWindow& window, PanelUpdate update) {
    // The window's band and map excursion, found by what a screen reader calls them.
    QComboBox* span = ChoiceNamed(window, u"Intervallo di frequenza"_s);
    QComboBox* mapSpan = ChoiceNamed(window, u"Escursione dei compensatori"_s);
    auto shown = std::make_shared<std::optional<Design>>();
    const auto follow = [panel, span, mapSpan, shown, update] {
        if (!*shown) {
            panel->hide();
            return;
        }
        const Design& design = **shown;
        const int last = int(FrequencySpans.size()) - 1;
        const int i = span ? std::clamp(span->currentIndex(), 0, last) : int(DefaultFrequencySpan);
        const double s = FrequencySpans[std::size_t(i)];
        const int m = mapSpan ? std::clamp(mapSpan->currentIndex(), 0, int(MapSpans.size()) - 1)
                              : int(MapSpans.size()) - 2;
        update(design, design.f * (1 - s), design.f * (1 + s), MapSpans[std::size_t(m)]);
    };
    QObject::connect(&window, &AnalysisWindow::designShown, panel,
                     [shown, follow](const std::optional<Design>& design) {
                         *shown = design;
                         follow();
                     });
    QObject::connect(&window, &AnalysisWindow::rangesApplied, panel, follow);
    for (QComboBox* choice : {span, mapSpan}) {
        if (choice) {
            QObject::connect(choice, &QComboBox::currentIndexChanged, panel, follow);
        }
    }
}

} // namespace tarvosel
