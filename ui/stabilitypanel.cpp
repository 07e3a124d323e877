/*
 * Shows the stability of the chain in the analysis window and gives the same content to the
 * report. The panel follows two of the window's signals: on each it fetches the evaluation, and
 * update() keeps the chain, has StabilityViewOf make the texts and curves, and fills the labels,
 * chart, map and buttons. Choosing another plane runs update() again on the kept chain.
 * reportPart() reads the widgets back, so it reflects the last update(); the cure buttons change
 * nothing here but emit the window's signal.
 */
#include "ui/stabilitypanel.h"

#include "design/chainrecord.h"
#include "design/record.h"
#include "plot/figures.h"
#include "ui/analysis.h"
#include "ui/reportsections.h"
#include "ui/stabilitytexts.h"
#include "ui/valuelabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarvosel {

using namespace Qt::StringLiterals;

namespace {

const QColor CircleColour(200, 30, 30);
const QColor PresentedColour(0, 70, 170);

// Has no Q_OBJECT, since it declares no signals or slots, which is why UpdateStabilityPanel uses
// dynamic_cast rather than qobject_cast.
class StabilityPanel : public QWidget, public ReportSource {
public:
    StabilityPanel(QWidget* parent, AnalysisWindow& window)
        : QWidget(parent)
        , window_(window) {
        setObjectName(QString::fromLatin1(StabilityPanelName));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* title = new QLabel(u"Stabilità della catena"_s, this);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        layout->addWidget(title);
        circles_ = Label(u"stabilityCircles"_s);
        check_ = Label(u"stabilityCheck"_s);
        travel_ = Label(u"stabilityTravel"_s);
        cure_ = Label(u"stabilityCure"_s);
        inForce_ = Label(u"stabilizerInForce"_s);
        auto* planeRow = new QHBoxLayout;
        planeRow->addWidget(new QLabel(u"Carta di Smith:"_s, this));
        plane_ = new QComboBox(this);
        plane_->setObjectName(u"stabilityPlane"_s);
        plane_->setAccessibleName(u"Piano della carta di Smith della stabilità"_s);
        // The order matters: update() takes index 1 as Q2's source plane and any other as Q1's
        // load plane.
        for (const char16_t* name : StabilityPlaneNames) {
            plane_->addItem(QString::fromUtf16(name));
        }
        planeRow->addWidget(plane_);
        planeRow->addStretch(1);
        smith_ = new plot::SmithChart(this);
        smith_->setObjectName(u"stabilitySmith"_s);
        smith_->setAccessibleName(u"Cerchio di stabilità e riflessione della rete"_s);
        map_ = new plot::ColourMap(this);
        map_->setObjectName(u"stabilityMap"_s);
        map_->setAccessibleName(u"Regione stabile sulla mappa dei compensatori"_s);
        map_->setLabels(u"C1 [pF]"_s, u"C2 [pF]"_s, u"perdita di ritorno [dB]"_s);
        map_->setMinimumHeight(220);
        auto* figures = new QHBoxLayout;
        figures->addWidget(smith_, 1);
        figures->addWidget(map_, 1);
        for (QLabel* label : {circles_, check_, travel_, cure_, inForce_}) {
            layout->addWidget(label);
        }
        cureButtons_ = new QWidget(this);
        new QHBoxLayout(cureButtons_);
        cureButtons_->layout()->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(cureButtons_);
        layout->addLayout(planeRow);
        layout->addLayout(figures, 1);
        // Connected last: adding the first item to an empty combo box changes its index from -1 to
        // 0 and would run update() in the middle of construction.
        connect(plane_, &QComboBox::currentIndexChanged, this, [this] { update(chain_); });
    }

    // The chain's part of the window's evaluation, or none.
    void update(std::shared_ptr<const ChainRecord> chain) {
        chain_ = std::move(chain);
        shown_ = chain_ && chain_->stability;
        setVisible(shown_);
        // The widgets keep their former contents from here on, so reportPart() must look at shown_
        // before reading them.
        if (!shown_) {
            return;
        }
        const ChainRecord& r = *chain_;
        const StabilityView view = StabilityViewOf(
            r, plane_->currentIndex() == 1 ? StabilityPlane::Q2Source : StabilityPlane::Q1Load);
        SetValueText(circles_, view.circles.join(u'\n'));
        SetValueText(check_, view.check);
        SetValueText(travel_, view.travel);
        // Hiding the label is what marks the cure as absent: its text is set either way, and
        // without cures holds just the introduction. reportPart() relies on this.
        cure_->setVisible(!view.cure.isEmpty());
        SetValueText(cure_,
                     u"Resistori che rendono il dispositivo incondizionatamente stabile a ogni "
                     u"frequenza del suo file (μ ≥ 1):\n"_s +
                         view.cure.join(u'\n'));
        showCureButtons(view);
        smith_->clear();
        smith_->setCaption(view.planeCaption);
        smith_->setTrace(view.presented, PresentedColour);
        smith_->setComparisonTrace(view.circle, CircleColour);
        const TrimmerGrid& grid = r.map;
        // front() and back() need at least one value. Only C1's list is tested, so the grid must
        // have both lists filled or neither.
        if (!grid.c1Pf.empty()) {
            map_->setGrid(grid.returnLossDb, int(grid.c1Pf.size()), int(grid.c2Pf.size()),
                          grid.c1Pf.front(), grid.c1Pf.back(), grid.c2Pf.front(), grid.c2Pf.back());
        }
        map_->setValueRange(0, 40);
        // The region's edge as the contour between its stable (1) and unstable (0) settings.
        map_->setContourGrid(view.stableOnMap);
        map_->setContours(view.stableOnMap.empty() ? std::vector<double>{}
                                                   : std::vector<double>{0.5});
        map_->setMarker(QPointF(r.design.C1, r.design.C2));
    }

    // The figures returned refer to the chart and map themselves, so the report has to be painted
    // while the panel exists and before another update() changes them.
    ReportPart reportPart() const override {
        ReportPart part;
        if (!shown_) {
            return part;
        }
        ReportSection section{u"Stabilità della catena"_s,
                              {circles_->text(), check_->text(), travel_->text()}};
        // isVisibleTo(this) asks whether the label itself was hidden; isVisible() would also be
        // false whenever the panel or its window is not on screen.
        if (cure_->isVisibleTo(this)) {
            section.lines << cure_->text();
        }
        // The resistor changes the transistor every figure is of: said where the report says
        // where the transistors come from, and here.
        if (inForce_->isVisibleTo(this)) {
            section.lines << inForce_->text();
            part.cover << inForce_->text();
        }
        section.figures = {PlotFigure(*smith_), PlotFigure(*map_)};
        section.columns = 2;
        part.sections.push_back(std::move(section));
        return part;
    }

private:
    // "Applica" for each resistor found, and "Togli" for the one in the network, which the window
    // hands on to whoever holds the transistors.
    void showCureButtons(const StabilityView& view) {
        // findChildren returns a list of its own, so deleting does not disturb the loop. A deleted
        // button also leaves its parent and layout.
        for (QPushButton* old : cureButtons_->findChildren<QPushButton*>()) {
            delete old;
        }
        const auto add = [this](const QString& name, const QString& text,
                                const std::optional<Stabilizer>& stabilizer) {
            auto* button = new QPushButton(text, cureButtons_);
            button->setObjectName(name);
            button->setAutoDefault(false);
            cureButtons_->layout()->addWidget(button);
            // Captured by copy, because the view it comes from is a local of update() and is gone
            // by the time of a click. An empty stabilizer asks for removal.
            connect(button, &QPushButton::clicked, this,
                    [this, stabilizer] { emit window_.stabilizerChosen(stabilizer); });
        };
        for (const auto& [stabilizer, caption] : view.proposals) {
            add(u"applyStabilizer"_s, caption, stabilizer);
        }
        if (!view.inForce.isEmpty()) {
            add(u"removeStabilizer"_s, u"Togli il resistore"_s, std::nullopt);
        }
        SetValueText(inForce_, view.inForce);
        inForce_->setVisible(!view.inForce.isEmpty());
        cureButtons_->setVisible(!view.proposals.empty() || !view.inForce.isEmpty());
    }

    // Minus signs as printed, and copied back as '-'.
    QLabel* Label(const QString& name) {
        QLabel* label = CopyableValue(QString(), this);
        label->setObjectName(name);
        return label;
    }

    AnalysisWindow& window_;
    QLabel* circles_ = nullptr;
    QLabel* check_ = nullptr;
    QLabel* travel_ = nullptr;
    QLabel* cure_ = nullptr;
    QLabel* inForce_ = nullptr;
    QWidget* cureButtons_ = nullptr;
    QComboBox* plane_ = nullptr;
    plot::SmithChart* smith_ = nullptr;
    plot::ColourMap* map_ = nullptr;
    // Shared, so the record lives on after the window has moved to another evaluation; the plane's
    // handler needs it.
    std::shared_ptr<const ChainRecord> chain_;
    bool shown_ = false; // the last chain has a two-port file
};

} // namespace

QWidget* BuildStabilityPanel(QWidget* parent, AnalysisWindow& window) {
    auto* panel = new StabilityPanel(parent, window);
    // Stays hidden until one of the signals brings a chain with stability data, as nothing is
    // fetched here.
    panel->hide();
    // The window's one evaluation, again once a travel is applied.
    const auto follow = [panel, &window] {
        const std::shared_ptr<const DesignRecord> record = window.evaluation();
        panel->update(record && record->design ? record->chain : nullptr);
    };
    // With the panel as context, both connections end when it is destroyed, so the captured
    // pointer is not used after that.
    QObject::connect(&window, &AnalysisWindow::analysed, panel, follow);
    QObject::connect(&window, &AnalysisWindow::rangesApplied, panel, follow);
    return panel;
}

void UpdateStabilityPanel(QWidget* panel, std::shared_ptr<const ChainRecord> chain) {
    if (auto* stability = dynamic_cast<StabilityPanel*>(panel)) {
        stability->update(std::move(chain));
    }
}

} // namespace tarvosel
