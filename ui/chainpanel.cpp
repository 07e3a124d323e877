/*
 * Shows how the two transistors and the network between them behave as one cascade, in texts and
 * two plots, and exports the network as a Touchstone file. Each finished analysis that has a
 * design passes it to update() with its band and chain, and update() stores all three before
 * filling the labels and curves. The report and the export read that stored state later, so they
 * describe what update() last received. The visibility that update() gives the labels is state
 * too: reportPart() uses it to decide what to include.
 */
#include "ui/chainpanel.h"

#include "design/chainrecord.h"
#include "design/record.h"
#include "plot/figures.h"
#include "touchstone/interstage.h"
#include "ui/analysis.h"
#include "ui/analysisreport.h"
#include "ui/controls.h"
#include "ui/filedialogs.h"
#include "ui/reportsections.h"
#include "ui/valuelabel.h"

#include <QByteArray>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace tarvosel {

using namespace Qt::StringLiterals;

namespace {

// Used in place of a chain's inputs when there is no chain, so update() and reportPart() can bind
// a reference without a null case. It has to outlive those references, hence namespace scope.
const ChainInputs NoFiles;

QString Six(double v) {
    return QString::fromStdString(SixDigits(v));
}

// Local to this source: callers hold it as a plain QWidget and reach it through the two functions
// at the end. Its update() hides QWidget::update(), so asking for a repaint on a ChainPanel needs
// the qualified name.
class ChainPanel : public QWidget, public ReportSource {
public:
    explicit ChainPanel(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QString::fromLatin1(ChainPanelName));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        assumptions_ = Label(u"chainAssumptions"_s, u"Ipotesi della catena"_s);
        gt_ = Label(u"chainGt"_s, u"GT della catena a f"_s);
        gt_->setFont(FaceFont(Face::Bold));
        atF_ = Label(u"chainAtF"_s, u"La catena a f"_s);
        check_ = Label(u"chainCheck"_s, u"Verifica della catena"_s);
        plot_ = new plot::XYPlot(this);
        plot_->setObjectName(u"chainPlot"_s);
        plot_->setAccessibleName(u"Guadagni della catena in funzione della frequenza"_s);
        plot_->setLabels(u"f [MHz]"_s, u"guadagno [dB]"_s);
        plot_->setUnits(u"MHz"_s, u"dB"_s);
        plot_->setMinimumHeight(160);
        returnLoss_ = new plot::XYPlot(this);
        returnLoss_->setObjectName(u"chainReturnLoss"_s);
        returnLoss_->setAccessibleName(
            u"Perdita di ritorno dai file in funzione della frequenza"_s);
        returnLoss_->setLabels(u"f [MHz]"_s, u"perdita di ritorno dai file [dB]"_s);
        returnLoss_->setUnits(u"MHz"_s, u"dB"_s);
        returnLoss_->setMinimumHeight(160);
        auto* figures = new QHBoxLayout;
        // Equal stretch gives both plots the same width; the stretch on the whole row further down
        // sends spare height to the plots rather than to the texts.
        figures->addWidget(plot_, 1);
        figures->addWidget(returnLoss_, 1);
        // The chain's gain first: what a designer looks for.
        layout->addWidget(gt_);
        layout->addWidget(assumptions_);
        layout->addWidget(atF_);
        layout->addLayout(figures, 1);
        layout->addWidget(check_);
        auto* exports = new QHBoxLayout;
        auto* button = new QPushButton(u"Esporta Touchstone…"_s, this);
        button->setObjectName(u"exportTouchstone"_s);
        // Inside a QDialog a push button is auto-default, and Enter pressed in another field could
        // then open the save dialog.
        button->setAutoDefault(false);
        exports->addStretch(1);
        exports->addWidget(button);
        layout->addLayout(exports);
        connect(button, &QPushButton::clicked, this, [this] { exportTouchstone(); });
    }

    // The window's design over its band, and its evaluation's chain (none without a file).
    void update(const Design& design, double fLow, double fHigh,
                std::shared_ptr<const ChainRecord> chain) {
        // Stored before the early return below, because the export needs the design and band even
        // when no chain exists. chain_ must also be replaced before the references into it are
        // taken.
        design_ = design;
        fLow_ = fLow;
        fHigh_ = fHigh;
        chain_ = std::move(chain);
        const ChainInputs& in = chain_ ? chain_->inputs : NoFiles;
        const bool any = in.q1 || in.q2;
        assumptions_->setVisible(any);
        if (any) {
            // With both files this reads "Q1 da «a.s2p», Q2 da «b.s2p»"; with Q2 alone, from is
            // still empty and the comma is left out.
            QString from;
            if (in.q1) {
                from += u"Q1 da «"_s + QString::fromStdString(in.q1Name) + u"»"_s;
            }
            if (in.q2) {
                from += (from.isEmpty() ? u""_s : u", "_s) + u"Q2 da «"_s +
                        QString::fromStdString(in.q2Name) + u"»"_s;
            }
            SetValueText(
                assumptions_,
                u"Ipotesi (transistori dai file): "_s + from +
                    u". Nella catena qui sotto le impedenze dei transistori sono quelle dei file a "
                    u"ogni frequenza della banda (interpolate linearmente), con le terminazioni "
                    u"fissate al loro valore a f; i riquadri della finestra principale ne tengono "
                    u"il valore a f."_s);
        }
        // Three cases follow: with a computed chain everything shows; with files but no chain only
        // the assumptions and a hint in atF_ remain; with no file all the texts and plots are
        // hidden.
        const bool both = chain_ && chain_->chain;
        gt_->setVisible(both);
        atF_->setVisible(both);
        plot_->setVisible(both);
        returnLoss_->setVisible(both);
        check_->setVisible(both);
        if (!both) {
            if (any) {
                SetValueText(atF_, u"La catena si mostra quando Q1 e Q2 vengono entrambi da file a "
                                   u"due porte."_s);
                // Needed because setVisible(both) has just hidden this label.
                atF_->show();
            }
            return;
        }
        // Taken from the chain's own design, so the texts and both markers name the frequency that
        // atF belongs to.
        const double f = chain_->design.f;
        const ChainPoint& at = chain_->atF;
        SetValueText(gt_,
                     at.ok ? u"GT della catena a %1 MHz: %2 dB"_s.arg(Six(f), Six(Db(at.gtChain)))
                           : u"GT della catena a %1 MHz: nessun valore"_s.arg(Six(f)));
        if (!at.ok) {
            SetValueText(atF_,
                         u"A f la catena non ha un valore (f fuori dalla banda di un file)."_s);
        } else {
            SetValueText(
                atF_, u"A f = "_s + Six(f) + u" MHz: GT della catena = "_s + Six(Db(at.gtChain)) +
                          u" dB; GA di Q1 con la sua sorgente = "_s + Six(Db(at.gaQ1)) +
                          u" dB; GT di Q2 alimentato da Q1 e dalla rete = "_s + Six(Db(at.gtQ2)) +
                          u" dB. Perdita di ritorno all'uscita di Q1 = "_s + Six(at.returnLossDb) +
                          u" dB. I guadagni di trasduzione dei due stadi "
                          u"non si moltiplicano: GT della catena è "
                          u"calcolato sull'intera cascata."_s);
        }
        const std::vector<ChainPoint>& sweep = chain_->sweep;
        std::vector<QPointF> gt, ga, gt2, rl;
        // The gain axis starts at 0 to 10 dB and only widens, so it is never empty, even when no
        // point has a value.
        double low = 0, high = 10;
        for (const ChainPoint& p : sweep) {
            // A point without a value still gets an entry, as NaN, so every curve has one entry
            // for each sweep frequency.
            const double nan = std::nan("");
            gt.emplace_back(p.fMHz, p.ok ? Db(p.gtChain) : nan);
            ga.emplace_back(p.fMHz, p.ok ? Db(p.gaQ1) : nan);
            gt2.emplace_back(p.fMHz, p.ok ? Db(p.gtQ2) : nan);
            rl.emplace_back(p.fMHz, p.ok ? p.returnLossDb : nan);
            if (p.ok) {
                for (const double v : {gt.back().y(), ga.back().y(), gt2.back().y()}) {
                    // An infinite gain would otherwise stretch the axis all the way to the limits
                    // applied below.
                    if (std::isfinite(v)) {
                        // Rounds outward to whole tens: gains from -4.2 to 18 dB give an axis from
                        // -10 to 20.
                        low = std::min(low, std::floor(v / 10) * 10);
                        high = std::max(high, std::ceil(v / 10) * 10);
                    }
                }
            }
        }
        plot_->setXRange(fLow_, fHigh_);
        // Caps the range at -60 and 80 dB, so one very deep point cannot flatten the curves: a
        // gain of -73 dB gives low = -80, drawn from -60.
        plot_->setYRange(std::max(low, -60.0), std::min(high, 80.0));
        plot_->setCurves({{gt, QColor(200, 0, 0), u"GT della catena"_s},
                          {ga, QColor(0, 0, 200), u"GA di Q1"_s},
                          {gt2, QColor(0, 140, 0), u"GT di Q2"_s}});
        plot_->setMarker(f, u"f"_s);
        returnLoss_->setXRange(fLow_, fHigh_);
        // A fixed scale, unlike the gains, so return loss can be compared by eye from one analysis
        // to the next.
        returnLoss_->setYRange(0, 50);
        returnLoss_->setCurves({{rl, QColor(0, 70, 170), u"all'uscita di Q1"_s}});
        returnLoss_->setMarker(f, u"f"_s);
        SetValueText(check_, QString::fromStdString(ChainCheckText(sweep)));
    }

    const std::optional<Design>& design() const { return design_; }

    // Where Q1 and Q2 come from for the first page; each file at f with its stability; the
    // chain as shown.
    ReportPart reportPart() const override {
        ReportPart part;
        // Before the first update() there is nothing to report, and the part stays empty.
        if (!design_) {
            return part;
        }
        const ChainInputs& in = chain_ ? chain_->inputs : NoFiles;
        ReportSection devices{u"Transistori dai file"_s};
        for (const DeviceSide side : {DeviceSide::Q1Output, DeviceSide::Q2Input}) {
            const bool q1 = side == DeviceSide::Q1Output;
            const NetworkData* network = q1 ? in.q1.get() : in.q2.get();
            const QString name = q1 ? u"Q1"_s : u"Q2"_s;
            if (!network) {
                part.cover << (q1 ? u"Q1: scritto nei riquadri della finestra principale."_s
                                  : u"Q2: scritto nei riquadri della finestra principale."_s);
                continue;
            }
            // The termination sits on the port facing away from the interstage: a source at Q1's
            // input, a load at Q2's output.
            const Termination& t = q1 ? in.q1Source : in.q2Load;
            const QString file = QString::fromStdString(q1 ? in.q1Name : in.q2Name);
            // All values go into a single arg() call, which substitutes in one pass; with chained
            // calls a file name containing "%3" would be taken for a placeholder.
            part.cover << u"%1: dal file «%2», %3 (%4)."_s.arg(
                name, file, q1 ? u"terminazione all'ingresso"_s : u"terminazione all'uscita"_s,
                TerminationWords(t, side));
            // Takes the first and last frequencies as the band's ends, so fHz must be non-empty
            // and ascending: 1e8 to 2e9 Hz prints as 100–2000 MHz.
            devices.lines << u"%1 dal file «%2», %3–%4 MHz, %5:"_s.arg(
                name, file, Six(network->fHz.front() / 1e6), Six(network->fHz.back() / 1e6),
                TerminationWords(t, side));
            // A network found here implies chain_ is set, since NoFiles has none. The record must
            // hold a devices entry for that side: index 0 for Q1, 1 for Q2.
            devices.lines << QString::fromStdString(chain_->devices[q1 ? 0 : 1]->text).split(u'\n');
        }
        part.sections.push_back(std::move(devices));
        // isVisibleTo(this) ignores whether the panel itself is on screen, so the report is the
        // same while the window is hidden.
        if (atF_->isVisibleTo(this)) {
            ReportSection chain{u"Catena Q1 – interstadio – Q2"_s, {gt_->text(), atF_->text()}};
            // check_ is shown only together with the plots, so this also tells whether the curves
            // belong to the report.
            if (check_->isVisibleTo(this)) {
                chain.lines << check_->text();
                chain.figures = {PlotFigure(*plot_), PlotFigure(*returnLoss_)};
                chain.columns = 2;
            }
            part.sections.push_back(std::move(chain));
        }
        if (assumptions_->isVisibleTo(this)) {
            part.assumptions << assumptions_->text();
        }
        return part;
    }

private:
    QLabel* Label(const QString& name, const QString& accessibleName) {
        QLabel* label = CopyableValue(accessibleName, this);
        label->setObjectName(name);
        return label;
    }

    void exportTouchstone() {
        if (!design_) {
            return;
        }
        const QString path = AskSavePath(this, u"Esporta Touchstone"_s, u"interstadio.s2p"_s,
                                         u"File Touchstone (*.s2p)"_s);
        if (path.isEmpty()) {
            return;
        }
        // Computed from the stored design and band alone, so the export works without any
        // transistor file.
        const std::string text = InterstageS2p(*design_, fLow_, fHigh_, ChainPoints);
        // The view does not copy the bytes; text has to stay alive until the call returns.
        SaveBytes(this, path, QByteArrayView(text.data(), qsizetype(text.size())));
    }

    // Children of the panel, which deletes them; set once in the constructor.
    QLabel* assumptions_ = nullptr;
    QLabel* gt_ = nullptr;
    QLabel* atF_ = nullptr;
    QLabel* check_ = nullptr;
    plot::XYPlot* plot_ = nullptr;
    plot::XYPlot* returnLoss_ = nullptr;
    // Empty until the first update(); the report and the export both test it.
    std::optional<Design> design_;
    // In MHz, as are the plots' horizontal axes.
    double fLow_ = 0, fHigh_ = 0;
    // Shared with the evaluation and read-only; null when no transistor comes from a file.
    std::shared_ptr<const ChainRecord> chain_;
};

} // namespace

// The conjugate flag wins and z is then not read. Otherwise exactly 50 + j0 prints as "50" and
// other impedances go through ImpedanceText, so Q2 with 25 + j10 gives "carico di 25 + j10 Ω".
QString TerminationWords(const Termination& t, DeviceSide side) {
    const bool q1 = side == DeviceSide::Q1Output;
    if (t.conjugate) {
        return q1 ? u"sorgente coniugata simultanea"_s : u"carico coniugato simultaneo"_s;
    }
    return (q1 ? u"sorgente di "_s : u"carico di "_s) +
           (t.z == Complex(50, 0) ? u"50"_s : QString::fromStdString(ImpedanceText(t.z))) + u" Ω"_s;
}

// The panel stays hidden until an analysis yields a design. It is also the connection's context
// object, so Qt drops the connection when the panel is destroyed and the captured pointer is not
// used afterwards.
QWidget* BuildChainPanel(QWidget* parent, AnalysisWindow& window) {
    auto* panel = new ChainPanel(parent);
    panel->hide();
    // The window's own evaluation: its design, its band and the files handed over with the
    // match; the Touchstone export writes the same.
    QObject::connect(&window, &AnalysisWindow::analysed, panel, [panel, &window] {
        // This local shared pointer keeps the record alive while update() reads from it.
        const std::shared_ptr<const DesignRecord> record = window.evaluation();
        const bool shown = record && record->design;
        panel->setVisible(shown);
        if (shown) {
            panel->update(*record->design, record->analysis.fLow, record->analysis.fHigh,
                          record->chain);
        }
    });
    return panel;
}

void UpdateChainPanel(QWidget* panel, const Design& design, double fLowMHz, double fHighMHz,
                      std::shared_ptr<const ChainRecord> chain) {
    // A null pointer or a widget of another type is ignored. Only the contents change here;
    // showing or hiding the panel itself is left to the handler above.
    if (auto* chainPanel = dynamic_cast<ChainPanel*>(panel)) {
        chainPanel->update(design, fLowMHz, fHighMHz, std::move(chain));
    }
}

} // namespace tarvosel
