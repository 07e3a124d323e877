/*
 * Shows the noise side of one design record as texts, two curves over frequency, a Smith chart and
 * a trimmer map. A record arrives through showRecord, which asks NoiseViewOf for the sentences and
 * the valid choice index, fills the labels and the combo box, and hands the chosen entry to
 * showFigures. Picking another entry in the combo box runs the same path again on the record kept
 * in record_. The report section is read back from the widgets, so it repeats what the panel shows
 * at that moment.
 */
#include "ui/noisepanel.h"

#include "design/noiserecord.h"
#include "design/record.h"
#include "plot/figures.h"
#include "touchstone/noise.h"
#include "ui/analysis.h"
#include "ui/analysisreport.h"
#include "ui/noisetexts.h"
#include "ui/reportsections.h"
#include "ui/valuelabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarvosel {

using namespace Qt::StringLiterals;

namespace {

const QColor NoiseColour(170, 0, 90);
const QColor ReturnLossColour(0, 70, 170);
const QColor CircleColour(120, 120, 120);

double NoNumber() {
    return std::numeric_limits<double>::quiet_NaN();
}

QPointF Point(Complex c) {
    return {c.real(), c.imag()};
}

class NoisePanel : public QWidget, public ReportSource {
public:
    explicit NoisePanel(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QString::fromLatin1(NoisePanelName));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* choiceRow = new QHBoxLayout;
        choiceRow->addWidget(new QLabel(u"Le figure del rumore analizzano:"_s, this));
        choice_ = new QComboBox(this);
        choice_->setObjectName(u"noiseChoice"_s);
        choice_->setAccessibleName(u"Adattamento analizzato per il rumore"_s);
        choiceRow->addWidget(choice_);
        choiceRow->addStretch(1);
        message_ = Label(u"noiseMessage"_s);
        atF_ = Label(u"noiseAtF"_s);
        matches_ = Label(u"noiseMatches"_s);
        budget_ = Label(u"noiseBudget"_s);
        figure_ = new plot::XYPlot(this);
        figure_->setObjectName(u"noiseFigure"_s);
        figure_->setAccessibleName(u"Cifra di rumore della catena in funzione della frequenza"_s);
        figure_->setLabels(u"f [MHz]"_s, u"cifra di rumore [dB]"_s);
        figure_->setUnits(u"MHz"_s, u"dB"_s);
        figure_->setMinimumHeight(160);
        returnLoss_ = new plot::XYPlot(this);
        returnLoss_->setObjectName(u"noiseReturnLoss"_s);
        returnLoss_->setAccessibleName(u"Perdita di ritorno accanto alla cifra di rumore"_s);
        returnLoss_->setLabels(u"f [MHz]"_s, u"perdita di ritorno [dB]"_s);
        returnLoss_->setUnits(u"MHz"_s, u"dB"_s);
        returnLoss_->setMinimumHeight(160);
        smith_ = new plot::SmithChart(this);
        smith_->setObjectName(u"noiseSmith"_s);
        smith_->setAccessibleName(u"Cerchi a cifra di rumore costante di Q2"_s);
        map_ = new plot::ColourMap(this);
        map_->setObjectName(u"noiseMap"_s);
        map_->setAccessibleName(u"Cifra di rumore sulla mappa dei compensatori"_s);
        map_->setLabels(u"C1 [pF]"_s, u"C2 [pF]"_s, u"perdita di ritorno [dB]"_s);
        map_->setMinimumHeight(220);
        auto* curves = new QHBoxLayout;
        curves->addWidget(figure_, 1);
        curves->addWidget(returnLoss_, 1);
        auto* planes = new QHBoxLayout;
        planes->addWidget(smith_, 1);
        planes->addWidget(map_, 1);
        layout->addWidget(message_);
        layout->addLayout(choiceRow);
        layout->addWidget(atF_);
        layout->addWidget(matches_);
        // Only the two figure rows have a stretch factor, so spare height is shared between them
        // and the texts keep the height they need.
        layout->addLayout(curves, 1);
        layout->addLayout(planes, 1);
        layout->addWidget(budget_);
        connect(choice_, &QComboBox::currentIndexChanged, this, [this] { showRecord(record_); });
    }

    // Changes of record and of choice both come through here. A null record, or one without noise,
    // hides the whole panel; a record whose noise failed keeps the panel up to show its message.
    void showRecord(std::shared_ptr<const DesignRecord> record) {
        record_ = std::move(record);
        if (!record_ || !record_->noise) {
            hide();
            return;
        }
        show();
        const NoiseRecord& noise = *record_->noise;
        // The index is -1 while the combo box is still empty, and may be left over from a record
        // with more choices, so view.chosen is the one to index with.
        const NoiseView view = NoiseViewOf(noise, choice_->currentIndex());
        message_->setVisible(!view.shown);
        SetValueText(message_, u"Rumore: "_s + view.message);
        for (QWidget* w : std::initializer_list<QWidget*>{choice_, atF_, matches_, figure_,
                                                          returnLoss_, smith_, map_, budget_}) {
            w->setVisible(view.shown);
        }
        // The hidden widgets keep the texts and curves of the previous record, which is why
        // reportPart tests visibility before it reads them.
        if (!view.shown) {
            return;
        }
        {
            // Clearing and refilling change the current index. Unblocked, such a change would call
            // showRecord again from inside itself, with an index the user did not pick.
            const QSignalBlocker quiet(choice_);
            choice_->clear();
            choice_->addItems(view.choices);
            choice_->setCurrentIndex(view.chosen);
        }
        SetValueText(atF_, view.atF.join(u'\n'));
        SetValueText(matches_, view.matches.join(u'\n'));
        SetValueText(budget_, u"Bilancio del rumore (parte di F − 1, accanto alla potenza che ogni "
                              u"componente perde):\n"_s +
                                  view.budget.join(u'\n'));
        showFigures(noise, noise.choices[std::size_t(view.chosen)]);
    }

    ReportPart reportPart() const override {
        ReportPart part;
        // isVisibleTo asks whether atF_ would show if the panel did, so the section is still
        // reported while the panel's window is not on screen. It is left out when the noise
        // failed.
        if (!record_ || isHidden() || !atF_->isVisibleTo(this)) {
            return part;
        }
        ReportSection noise{u"Rumore della catena"_s,
                            {u"Le figure analizzano "_s + choice_->currentText() + u"."_s,
                             atF_->text(), matches_->text(), budget_->text()}};
        noise.figures = {PlotFigure(*figure_), PlotFigure(*returnLoss_), PlotFigure(*smith_),
                         PlotFigure(*map_)};
        noise.columns = 2;
        part.sections.push_back(std::move(noise));
        return part;
    }

private:
    // Minus signs as printed, and copied back as '-'.
    QLabel* Label(const QString& name) {
        QLabel* label = CopyableValue(QString(), this);
        label->setObjectName(name);
        return label;
    }

    // nfDb and returnLossDb are read by position in bandMHz, so each needs at least as many
    // entries. The band has to run from low to high, since its first and last values become the
    // axis limits; an empty band falls back to f for both.
    void showFigures(const NoiseRecord& noise, const NoiseChoice& c) {
        const double f = c.design.f;
        std::vector<QPointF> nf, rl;
        double high = 1;
        for (std::size_t i = 0; i < noise.bandMHz.size(); ++i) {
            nf.emplace_back(noise.bandMHz[i], c.nfDb[i]);
            rl.emplace_back(noise.bandMHz[i], c.returnLossDb[i]);
            // The axis top is the largest finite value rounded up to a whole dB, at least 1 and
            // capped at 30 below: 2.3 and 4.1 give 5, while 37.2 gives 38 and then 30. A
            // non-finite value still enters the curve but leaves the scale alone.
            high = std::isfinite(c.nfDb[i]) ? std::max(high, std::ceil(c.nfDb[i])) : high;
        }
        const double fLow = noise.bandMHz.empty() ? f : noise.bandMHz.front();
        const double fHigh = noise.bandMHz.empty() ? f : noise.bandMHz.back();
        figure_->setXRange(fLow, fHigh);
        figure_->setYRange(0, std::min(high, 30.0));
        figure_->setCurves(
            {{nf, NoiseColour, c.atF.withQ1 ? u"NF della catena"_s : u"NF di rete e Q2"_s}});
        figure_->setMarker(f, u"f"_s);
        returnLoss_->setXRange(fLow, fHigh);
        returnLoss_->setYRange(0, 50);
        returnLoss_->setCurves({{rl, ReturnLossColour, u"all'uscita di Q1"_s}});
        returnLoss_->setMarker(f, u"f"_s);

        // The circles at f joined into one faint trace, a gap between them.
        std::vector<QPointF> circles, presented;
        for (const std::optional<Circle>& circle : noise.circles) {
            if (circle) {
                // Steps of Pi / 36 are 5 degrees. k runs to 72 inclusive, so the 73rd point lands
                // on the first and closes the circle before the NaN point breaks the trace.
                for (int k = 0; k <= 72; ++k) {
                    circles.push_back(
                        Point(circle->centre + std::polar(circle->radius, k * Pi / 36)));
                }
                circles.emplace_back(NoNumber(), NoNumber());
            }
        }
        for (const Complex g : c.presented) {
            presented.push_back(Point(g));
        }
        smith_->clear();
        smith_->setCaption(
            u"normalizzato a 50 Ω; cerchi di Q2 a NFmin + 0.1, 0.25, 0.5, 1, 2 dB"_s);
        smith_->setTrace(presented, NoiseColour);
        smith_->setComparisonTrace(circles, CircleColour);
        smith_->setPoints({{Point(noise.gammaOpt), u"Γopt"_s, CircleColour},
                           {Point(c.presentedAtF), u"a f"_s, NoiseColour}});

        // Return-loss colours with the noise figure's contours over them, on one grid.
        const TrimmerGrid& grid = c.returnLossMap;
        map_->clear();
        // front() and back() need a non-empty axis; without one the map stays cleared. Only the
        // counts and end values of the axes are passed on, so both value grids must follow the
        // size and order of c1Pf and c2Pf.
        if (!grid.c1Pf.empty() && !grid.c2Pf.empty()) {
            map_->setGrid(grid.returnLossDb, int(grid.c1Pf.size()), int(grid.c2Pf.size()),
                          grid.c1Pf.front(), grid.c1Pf.back(), grid.c2Pf.front(), grid.c2Pf.back());
            map_->setContourGrid(c.nfMap.nfDb, u"dB"_s);
        }
        map_->setValueRange(0, 40);
        map_->setContours(c.levels);
        map_->setMarker(QPointF(c.design.C1, c.design.C2));
    }

    QComboBox* choice_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* atF_ = nullptr;
    QLabel* matches_ = nullptr;
    QLabel* budget_ = nullptr;
    plot::XYPlot* figure_ = nullptr;
    plot::XYPlot* returnLoss_ = nullptr;
    plot::SmithChart* smith_ = nullptr;
    plot::ColourMap* map_ = nullptr;
    std::shared_ptr<const DesignRecord> record_;
};

} // namespace

QWidget* BuildNoisePanel(QWidget* parent, AnalysisWindow& window) {
    auto* panel = new NoisePanel(parent);
    panel->hide();
    // The panel is the connection's context, so the connection ends when the panel is destroyed.
    // The window is the sender, so the captured reference is alive when the lambda runs.
    QObject::connect(&window, &AnalysisWindow::analysed, panel,
                     [panel, &window] { panel->showRecord(window.evaluation()); });
    return panel;
}

void UpdateNoisePanel(QWidget* panel, std::shared_ptr<const DesignRecord> record) {
    // NoisePanel has no Q_OBJECT, so qobject_cast could not tell it apart. A null pointer or
    // another kind of widget fails this cast and is ignored.
    if (auto* noise = dynamic_cast<NoisePanel*>(panel)) {
        noise->showRecord(std::move(record));
    }
}

} // namespace tarvosel
