#include "ui/noisepanel.h"

#include "plot/figures.h"
#include "touchstone/chainnoise.h"
#include "touchstone/noise.h"
#include "ui/analysis.h"
#include "ui/analysisreport.h"
#include "ui/chainpanel.h"
#include "ui/noisetexts.h"
#include "ui/panelfollow.h"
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
#include <optional>
#include <vector>

namespace tarvosel {

using namespace Qt::StringLiterals;

namespace {

// The band over this many points; the map's contours over this many per side.
constexpr int BandPoints = 201;
constexpr int ContourSide = 51;

const QColor NoiseColour(170, 0, 90);
const QColor ReturnLossColour(0, 70, 170);
const QColor CircleColour(120, 120, 120);

double NoNumber() {
    return std::numeric_limits<double>::quiet_NaN();
}

QPointF Point(Complex c) {
    return {c.real(), c.imag()};
}

NoiseDevices DevicesOf(const ChainInputs& in) {
    return {in.q1 && in.q1->ports == 2 ? in.q1.get() : nullptr, in.gammaSource, in.q2.get(),
            in.gammaLoad};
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
        layout->addLayout(curves, 1);
        layout->addLayout(planes, 1);
        layout->addWidget(budget_);
        connect(choice_, &QComboBox::currentIndexChanged, this, [this] {
            if (design_) {
                update(*design_, fLow_, fHigh_, mapSpan_, inputs_);
            }
        });
    }

    void update(const Design& design, double fLow, double fHigh, double mapSpan,
                const ChainInputs& inputs) {
        design_ = design;
        fLow_ = fLow;
        fHigh_ = fHigh;
        mapSpan_ = mapSpan;
        inputs_ = inputs;
        const ChainInputs& in = inputs_;
        if (!in.q2 || in.q2->noise.empty()) {
            hide();
            return;
        }
        show();
        const NoiseDevices devices = DevicesOf(in);
        const NoiseView view = NoiseViewOf(design, devices, choice_->currentIndex());
        message_->setVisible(!view.shown);
        SetValueText(message_, u"Rumore: "_s + view.message);
        for (QWidget* w : std::initializer_list<QWidget*>{choice_, atF_, matches_, figure_,
                                                          returnLoss_, smith_, map_, budget_}) {
            w->setVisible(view.shown);
        }
        if (!view.shown) {
            return;
        }
        {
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
        showFigures(view.designs[std::size_t(view.chosen)], devices, view.noise);
    }

    const std::optional<Design>& design() const { return design_; }

    ReportPart reportPart() const override {
        ReportPart part;
        if (!design_ || isHidden() || !atF_->isVisibleTo(this)) {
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

    void showFigures(const Design& d, const NoiseDevices& devices, const ChainNoise& atF) {
        std::vector<QPointF> nf, rl, presented;
        double high = 1;
        for (int i = 0; i < BandPoints; ++i) {
            const double f =
                i == BandPoints - 1 ? fHigh_ : fLow_ + (fHigh_ - fLow_) * i / (BandPoints - 1);
            const ChainNoise n = ChainNoiseAt(d, devices, f);
            const Reflection r = ResponseAt(d, f);
            nf.emplace_back(f, n.ok ? NoiseFigureDb(n.factor()) : NoNumber());
            rl.emplace_back(f, r.defined() ? r.returnLossDb : NoNumber());
            if (n.ok) {
                high = std::max(high, std::ceil(nf.back().y()));
                presented.push_back(Point(GammaOf(n.through.q2Source, SmithReferenceOhms)));
            }
        }
        figure_->setXRange(fLow_, fHigh_);
        figure_->setYRange(0, std::min(high, 30.0));
        figure_->setCurves(
            {{nf, NoiseColour,
              devices.q1 && atF.withQ1 ? u"NF della catena"_s : u"NF di rete e Q2"_s}});
        figure_->setMarker(d.f, u"f"_s);
        returnLoss_->setXRange(fLow_, fHigh_);
        returnLoss_->setYRange(0, 50);
        returnLoss_->setCurves({{rl, ReturnLossColour, u"all'uscita di Q1"_s}});
        returnLoss_->setMarker(d.f, u"f"_s);

        // The circles at f joined into one faint trace, a gap between them.
        std::vector<QPointF> circles;
        for (const double step : NoiseCircleStepsDb) {
            if (const std::optional<Circle> c =
                    NoiseFigureCircle(atF.q2, step, SmithReferenceOhms)) {
                for (int k = 0; k <= 72; ++k) {
                    circles.push_back(Point(c->centre + std::polar(c->radius, k * Pi / 36)));
                }
                circles.emplace_back(NoNumber(), NoNumber());
            }
        }
        smith_->clear();
        smith_->setCaption(
            u"normalizzato a 50 Ω; cerchi di Q2 a NFmin + 0.1, 0.25, 0.5, 1, 2 dB"_s);
        smith_->setTrace(presented, NoiseColour);
        smith_->setComparisonTrace(circles, CircleColour);
        smith_->setPoints(
            {{Point(GammaOf(atF.q2.zOpt, SmithReferenceOhms)), u"Γopt"_s, CircleColour},
             {Point(GammaOf(atF.through.q2Source, SmithReferenceOhms)), u"a f"_s, NoiseColour}});

        // Return-loss colours with the noise figure's contours over them, on one grid.
        const TrimmerGrid rlGrid = TrimmerMap(d, mapSpan_, ContourSide);
        const NoiseGrid nfGrid = NoiseMap(d, devices, mapSpan_, ContourSide);
        map_->setGrid(rlGrid.returnLossDb, ContourSide, ContourSide, rlGrid.c1Pf.front(),
                      rlGrid.c1Pf.back(), rlGrid.c2Pf.front(), rlGrid.c2Pf.back());
        map_->setValueRange(0, 40);
        map_->setContourGrid(nfGrid.nfDb, u"dB"_s);
        double least = std::numeric_limits<double>::infinity();
        for (const double v : nfGrid.nfDb) {
            least = std::isfinite(v) ? std::min(least, v) : least;
        }
        std::vector<double> levels;
        if (std::isfinite(least)) {
            for (const double step : NoiseCircleStepsDb) {
                levels.push_back(std::round((least + step) * 100) / 100);
            }
        }
        map_->setContours(levels);
        map_->setMarker(QPointF(d.C1, d.C2));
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
    std::optional<Design> design_;
    double fLow_ = 0, fHigh_ = 0, mapSpan_ = 0.2;
    ChainInputs inputs_;
};

} // namespace

QWidget* BuildNoisePanel(QWidget* parent, AnalysisWindow& window) {
    return Following(new NoisePanel(parent), window);
}

void UpdateNoisePanel(QWidget* panel, const Design& design, double fLowMHz, double fHighMHz,
                      double mapSpan, const ChainInputs& inputs) {
    UpdateIf<NoisePanel>(panel, design, fLowMHz, fHighMHz, mapSpan, inputs);
}

} // namespace tarvosel
