/*
 * Runs a Monte Carlo yield calculation for the design on show and presents its result as text, two
 * histograms and report lines. A run copies the design record and the checked inputs into a shared
 * job, which a worker thread evaluates while a timer on the GUI thread reads its progress. The
 * worker ends by queuing a call back to the GUI thread, which joins it and accepts the result only
 * if the design is still the same. The joinable thread itself marks a run in progress, so the job
 * exists for as long as that holds. Wording the figures is left to free functions that touch no
 * widget.
 */
#include "ui/yieldpanel.h"

#include "design/checked.h"
#include "design/features.h"
#include "design/record.h"
#include "design/yieldrecord.h"
#include "designfile/designfile.h"
#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "plot/figures.h"
#include "ui/analysis.h"
#include "ui/commands.h"
#include "ui/controls.h"
#include "ui/designtexts.h"
#include "ui/valuelabel.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace tarvosel {
namespace {

using namespace Qt::StringLiterals;

// The spread boxes, in the order they are checked and shown.
struct SpreadRow {
    // Indexes the saved texts by its enum value, while the boxes themselves are indexed by the
    // row's place in SpreadRows; the two orders need not agree.
    SpreadPart part;
    QString caption; // beside the box
    QString what;    // what the messages call the box
};
// The position here is also the index into Parts::spreads and sets the place in the grid. A part
// added to the ranking or to the boxes needs its row here.
const std::array SpreadRows{
    SpreadRow{SpreadPart::Rfc, u"rfc"_s, u"la dispersione di rfc"_s},
    SpreadRow{SpreadPart::C, u"C"_s, u"la dispersione di C"_s},
    SpreadRow{SpreadPart::L, u"L"_s, u"la dispersione di L"_s},
    SpreadRow{SpreadPart::Lpar, u"Lpar"_s, u"la dispersione di Lpar"_s},
    SpreadRow{SpreadPart::RL, u"RL"_s, u"la dispersione di RL"_s},
    SpreadRow{SpreadPart::CL, u"CL"_s, u"la dispersione di CL"_s},
    SpreadRow{SpreadPart::Ls, u"Ls"_s, u"la dispersione di Ls"_s},
    SpreadRow{SpreadPart::XL, u"XL"_s, u"la dispersione di XL"_s},
    SpreadRow{SpreadPart::Rin, u"Rin"_s, u"la dispersione di Rin"_s},
    SpreadRow{SpreadPart::Xin, u"Xin"_s, u"la dispersione di Xin"_s},
    SpreadRow{SpreadPart::QRfc, u"Q di rfc"_s, u"la dispersione del Q di rfc"_s},
    SpreadRow{SpreadPart::QL, u"Q di L"_s, u"la dispersione del Q di L"_s},
    SpreadRow{SpreadPart::QC, u"Q di C"_s, u"la dispersione del Q di C"_s},
    SpreadRow{SpreadPart::QC1, u"Q di C1"_s, u"la dispersione del Q di C1"_s},
    SpreadRow{SpreadPart::QC2, u"Q di C2"_s, u"la dispersione del Q di C2"_s},
    SpreadRow{SpreadPart::QLpar, u"Q di Lpar"_s, u"la dispersione del Q di Lpar"_s},
};

// The histograms' layers' colours, in BinLayer order.
const std::array LayerColours{QColor(0, 110, 60), QColor(90, 170, 90), QColor(200, 120, 0),
                              QColor(170, 40, 40)};

// In the combo box's order: index 0 is uniform and 1 is normal. The combo box is filled from this
// array, and the report picks an entry with a bool, so swapping the two would mislabel both.
const QString Distributions[] = {
    u"uniforme"_s,
    u"normale (± = 3σ, troncata a ±3σ)"_s,
};

// A run that ends sooner than this shows neither the bar nor the cancel button, so short runs do
// not make them flicker.
constexpr int ProgressDelayMs = 300;

const QString OutOfDate = u"Risultato non aggiornato: le dispersioni, le impostazioni, le corse o "
                          u"il progetto sono cambiati dopo il calcolo; premi «Calcola la resa»."_s;

// The command line's words for the same states.
const QString NoDesign = QString::fromUtf8(NoYieldBoardMessage);
const QString NoTravel = QString::fromUtf8(YieldTravelMissingMessage);

// Takes a fraction, not a percentage: 0.973 with one decimal gives "97.3 %". A value such as
// -0.00001 with two decimals formats as "-0.00", which without its sign equals the formatted zero,
// and so becomes "0 %".
QString Percent(double fraction, int decimals) {
    const QString text = QString::number(100 * fraction, 'f', decimals);
    // A share that rounds to nothing is 0, never "-0.00".
    return (QString::number(0.0, 'f', decimals) == QString(text).remove(u'-') ? u"0"_s : text) +
           u" %"_s;
}

// Two significant digits of an error in percent: its decimals, none above 10 %.
int ErrorDecimals(double percent) {
    // The floor of log10 is the place of the first significant digit: 0.16 gives -1 and so 2
    // decimals, 2.3 gives 0 and so 1, 12 gives 1 and so 0. Tiny errors stop at 6 decimals; zero,
    // which has no logarithm, takes 1.
    return percent > 0 ? std::clamp(1 - int(std::floor(std::log10(percent))), 0, 6) : 1;
}

// As many decimals as one board in N moves a share.
int ShareDecimals(std::int64_t boards) {
    // With 10000 boards one board is 0.01 %, and 4 - 2 gives 2 decimals; with 1000 it is 0.1 % and
    // gives 1. Up to 100 boards there are none, and the lower limit of 1 keeps the logarithm
    // defined for an empty run.
    return std::clamp(int(std::ceil(std::log10(double(std::max<std::int64_t>(boards, 1))))) - 2, 0,
                      4);
}

// What a run shares with its worker thread, kept alive by both.
struct Job {
    // A copy owned by the job, so the worker can write to it while the GUI thread goes on reading
    // the window's own. The GUI thread reads it back only after joining the worker.
    DesignRecord record; // the window's, which the run fills in
    YieldInput input;
    int generation = 0; // the design's
    // Set by the GUI thread and read by the calculation through a pointer; setting it asks for an
    // end and does not wait for one.
    std::atomic<bool> cancel{false};
    // Boards finished so far, written by the worker's progress callback and read by poll().
    std::atomic<std::int64_t> done{0};
};

// Converts the signed counts of the calculation to the plot's unsigned ones, so the counts must
// not be negative. Boards off either end of the axis are carried over separately in below and
// above.
plot::Bins BinsOf(const YieldHistogram& h) {
    plot::Bins b;
    b.low = h.low;
    b.high = h.high;
    b.below = static_cast<std::uint64_t>(h.below);
    b.above = static_cast<std::uint64_t>(h.above);
    b.counts.reserve(h.counts.size());
    for (const std::int64_t c : h.counts) {
        b.counts.push_back(static_cast<std::uint64_t>(c));
    }
    return b;
}

} // namespace

struct YieldPanel::Parts {
    explicit Parts(AnalysisWindow& w)
        : window(w) {}
    AnalysisWindow& window;
    std::optional<YieldResult> result;
    // Means something only while there is a result; a new design and a newly accepted result both
    // clear it.
    bool stale = false;    // the result's inputs have changed since
    // Kept apart from the boxes, which may be edited after the run: the texts, the shaded travel
    // and the report must describe what was calculated, not what is typed now.
    YieldInput shownInput; // the input of the result shown
    // Copied into each job at its start; a difference at the end means the design was replaced
    // during the run.
    int generation = 0;    // one more for every design

    std::array<QLineEdit*, SpreadRows.size()> spreads{};
    QComboBox* distribution = nullptr;
    QLineEdit* boards = nullptr;
    QLineEdit* seed = nullptr;
    QLineEdit* target = nullptr;
    QPushButton* runButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* status = nullptr;
    QLabel* fraction = nullptr;
    QLabel* classes = nullptr;
    QLabel* ranking = nullptr;
    std::array<plot::Histogram*, 2> histograms{};
    // Active only from run() to finish().
    QTimer poll;
    QElapsedTimer clock;

    // Set before the worker starts and moved out once it is joined, so it may be dereferenced
    // whenever running() is true.
    std::shared_ptr<Job> job;
    // Stays joinable after its function has returned, until finish() joins it; running() rests on
    // this.
    std::thread worker;

    // The board the boards spread around, of the window's record; none before a design.
    std::optional<Design> nominal() const {
        const std::shared_ptr<const DesignRecord> record = window.evaluation();
        return record ? YieldNominal(*record) : std::nullopt;
    }
    // The travel as its boxes hold it now, applied or not: what a run reads and the status
    // line speaks of.
    Checked<TravelSetting> typedTravel() const {
        DesignTexts texts;
        PutAnalysisInputs(window.inputs(), texts);
        return CheckTravel(texts);
    }
    // Both travels typed and readable.
    bool hasTravel() const {
        // Text that cannot be read counts as no travel here; its own message comes from the check
        // in run().
        const Checked<TravelSetting> travel = typedTravel();
        return travel.ok() && travel->c1 && travel->c2;
    }
};

// Fills the boxes with their defaults before connecting their change signals, and calls
// showActive() last, as that reads and sets widgets which must all exist by then.
YieldPanel::YieldPanel(QWidget* parent, AnalysisWindow& window)
    : QWidget(parent)
    , parts_(std::make_unique<Parts>(window)) {
    Parts& p = *parts_;
    setObjectName(u"yieldPanel"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(u"Resa"_s, this);
    title->setFont(FaceFont(Face::Bold));
    outer->addWidget(title);

    // The spreads in rows of four.
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(u"Dispersione dei componenti (± %):"_s, this), 0, 0, 1, 8);
    for (std::size_t i = 0; i < SpreadRows.size(); ++i) {
        const SpreadRow& row = SpreadRows[i];
        auto* box = new QLineEdit(this);
        box->setObjectName(u"spread_"_s + QString::fromLatin1(SpreadPartKey(row.part)));
        box->setAccessibleName(u"± % di "_s + row.caption);
        box->setPlaceholderText(u"0"_s);
        box->setMaximumWidth(70);
        // Each spread takes two columns, caption and box, and row 0 is the heading. Index 5, for
        // instance, lands in row 2 with its caption in column 2 and its box in column 3.
        const int r = 1 + static_cast<int>(i) / 4, c = 2 * (static_cast<int>(i) % 4);
        grid->addWidget(new QLabel(row.caption, this), r, c);
        grid->addWidget(box, r, c + 1);
        p.spreads[i] = box;
    }
    // The empty ninth column takes the spare width, so captions and boxes stay together at the
    // left.
    grid->setColumnStretch(8, 1);
    outer->addLayout(grid);

    auto* options = new QHBoxLayout;
    options->addWidget(new QLabel(u"Distribuzione"_s, this));
    p.distribution = new QComboBox(this);
    p.distribution->setObjectName(u"distribution"_s);
    p.distribution->setAccessibleName(u"Distribuzione"_s);
    for (const QString& name : Distributions) {
        p.distribution->addItem(name);
    }
    options->addWidget(p.distribution);
    auto addBox = [&](const QString& caption, const QString& name, const QString& text) {
        options->addWidget(new QLabel(caption, this));
        auto* box = new QLineEdit(text, this);
        box->setObjectName(name);
        box->setAccessibleName(caption);
        box->setMaximumWidth(150);
        options->addWidget(box);
        // Enter in one of these boxes starts a run without the button, so run() has to check for
        // itself whether one is allowed.
        connect(box, &QLineEdit::returnPressed, this, &YieldPanel::run);
        return box;
    };
    p.boards = addBox(u"Schede N"_s, u"boards"_s, u"10000"_s);
    p.seed = addBox(u"Seme"_s, u"seed"_s, u"1"_s);
    p.target = addBox(u"Obiettivo (dB)"_s, u"target"_s, u"20"_s);
    options->addStretch(1);
    outer->addLayout(options);

    auto* commands = new QHBoxLayout;
    p.runButton = new QPushButton(u"Calcola la resa"_s, this);
    p.runButton->setObjectName(u"runYield"_s);
    p.runButton->setFont(FaceFont(Face::Bold));
    // In a dialog, an auto-default button could also be pressed by Enter, on top of the box's own
    // returnPressed.
    p.runButton->setAutoDefault(false);
    connect(p.runButton, &QPushButton::clicked, this, &YieldPanel::run);
    commands->addWidget(p.runButton);
    p.progress = new QProgressBar(this);
    p.progress->setObjectName(u"yieldProgress"_s);
    // Progress is shown in thousandths of the run, whatever the number of boards; poll() scales to
    // this range.
    p.progress->setRange(0, 1000);
    p.progress->setTextVisible(false);
    p.progress->hide();
    commands->addWidget(p.progress, 1);
    p.cancelButton = new QPushButton(u"Annulla"_s, this);
    p.cancelButton->setObjectName(u"cancelYield"_s);
    p.cancelButton->setAutoDefault(false);
    p.cancelButton->hide();
    connect(p.cancelButton, &QPushButton::clicked, this, &YieldPanel::cancel);
    commands->addWidget(p.cancelButton);
    commands->addStretch(1);
    outer->addLayout(commands);

    p.status = CopyableValue(u"Stato della resa"_s, this);
    p.fraction = CopyableValue(u"Resa"_s, this);
    p.classes = CopyableValue(u"Classi delle schede"_s, this);
    for (QLabel* label : {p.status, p.fraction, p.classes}) {
        outer->addWidget(label);
    }
    p.fraction->setFont(FaceFont(Face::Bold));
    auto* figures = new QHBoxLayout;
    for (std::size_t t = 0; t < 2; ++t) {
        auto* h = new plot::Histogram(this);
        h->setObjectName(t == 0 ? u"histogramC1"_s : u"histogramC2"_s);
        h->setAccessibleName(t == 0 ? u"C1 necessario alle schede"_s
                                    : u"C2 necessario alle schede"_s);
        h->setLabels(t == 0 ? u"C1 necessario (pF)"_s : u"C2 necessario (pF)"_s, u"schede"_s);
        figures->addWidget(h);
        p.histograms[t] = h;
    }
    outer->addLayout(figures);
    p.ranking = CopyableValue(u"Componenti per resa persa"_s, this);
    outer->addWidget(p.ranking);

    // A result stays on show after its inputs change, said to be out of date until the next run.
    for (QLineEdit* box : p.spreads) {
        // textChanged also fires when a text is set by code, so setTexts() marks a result out of
        // date just as typing does.
        connect(box, &QLineEdit::textChanged, this, &YieldPanel::markOutOfDate);
    }
    for (QLineEdit* box : {p.boards, p.seed, p.target}) {
        connect(box, &QLineEdit::textChanged, this, &YieldPanel::markOutOfDate);
    }
    connect(p.distribution, &QComboBox::currentIndexChanged, this, &YieldPanel::markOutOfDate);

    // The losses and resonances come with a new design shown, as the record has them.
    connect(&window, &AnalysisWindow::designShown, this, &YieldPanel::designChanged);
    connect(&window, &AnalysisWindow::travelEdited, this, &YieldPanel::markOutOfDate);
    connect(&window, &AnalysisWindow::outOfDate, this, &YieldPanel::markOutOfDate);
    // Only the status and the enabled boxes are refreshed here; this signal by itself does not
    // mark the result out of date.
    connect(&window, &AnalysisWindow::rangesApplied, this, &YieldPanel::showActive);

    p.poll.setInterval(50);
    connect(&p.poll, &QTimer::timeout, this, &YieldPanel::poll);
    showActive();
}

// The worker uses this object to queue finish(), and destroying a joinable std::thread ends the
// program, so the wait must come before the members go. A finish() already queued is discarded by
// Qt with the object.
YieldPanel::~YieldPanel() {
    Parts& p = *parts_;
    if (p.worker.joinable()) {
        p.job->cancel = true;
        p.worker.join();
    }
}

QWidget* BuildYieldPanel(QWidget* parent, AnalysisWindow& window) {
    return new YieldPanel(parent, window);
}

// Does not wait for a run in progress: it raises the cancel flag and changes the generation, so
// that even a run which completes anyway is rejected by finish(). Until then the run button stays
// disabled.
void YieldPanel::designChanged() {
    Parts& p = *parts_;
    if (running()) {
        p.job->cancel = true;
    }
    ++p.generation;
    p.result.reset();
    p.stale = false;
    showResult();
    showActive();
}

void YieldPanel::markOutOfDate() {
    Parts& p = *parts_;
    if (p.result) {
        p.stale = true;
    }
    showActive(); // the status line follows what changed, the travel's boxes among them
}

bool YieldPanel::isOutOfDate() const {
    return parts_->result && parts_->stale;
}

const std::optional<YieldResult>& YieldPanel::result() const {
    return parts_->result;
}

// Also true in the short time between the worker's end and the queued finish(). A new run must
// wait for that, since assigning to a joinable std::thread terminates the program.
bool YieldPanel::running() const {
    return parts_->worker.joinable();
}

YieldPanel::Texts YieldPanel::texts() const {
    const Parts& p = *parts_;
    Texts t;
    for (std::size_t i = 0; i < SpreadRows.size(); ++i) {
        // Stored by the part's enum value, so reordering the rows on screen does not change which
        // text belongs to which part.
        t.spread[static_cast<std::size_t>(SpreadRows[i].part)] = p.spreads[i]->text();
    }
    t.distribution = QString::fromLatin1(DistributionKey(
        p.distribution->currentIndex() == 1 ? Distribution::Normal : Distribution::Uniform));
    t.boards = p.boards->text();
    t.seed = p.seed->text();
    t.targetDb = p.target->text();
    return t;
}

void YieldPanel::setTexts(const Texts& t) {
    Parts& p = *parts_;
    for (std::size_t i = 0; i < SpreadRows.size(); ++i) {
        p.spreads[i]->setText(t.spread[static_cast<std::size_t>(SpreadRows[i].part)]);
    }
    // The starting value before the key is read; the combo index is then derived from the enum, 1
    // for normal and 0 otherwise.
    Distribution d = Distribution::Uniform;
    DistributionOfKey(t.distribution.toStdString(), d);
    p.distribution->setCurrentIndex(d == Distribution::Normal ? 1 : 0);
    p.boards->setText(t.boards);
    p.seed->setText(t.seed);
    p.target->setText(t.targetDb);
}

ReportPart YieldPanel::reportPart() const {
    const Parts& p = *parts_;
    ReportPart part;
    // Without a design the part stays without sections, so not even the heading is contributed.
    if (!p.nominal()) {
        return part;
    }
    ReportSection section{u"Resa"_s};
    if (p.result) {
        const YieldInput& in = p.shownInput;
        QStringList spreads;
        // Only parts with a spread above zero are listed, taken from the input of the result shown
        // rather than from the boxes.
        for (const SpreadRow& row : SpreadRows) {
            const double percent = SpreadPercent(in, row.part);
            if (percent > 0) {
                spreads << u"%1 ±%2 %"_s.arg(row.caption, NumberText(percent));
            }
        }
        section.lines << u"Dispersioni: %1; distribuzione %2; corsa di C1 %3–%4 pF, di C2 "
                         u"%5–%6 pF."_s.arg(spreads.isEmpty() ? u"nessuna"_s
                                                              : spreads.join(u", "_s),
                                            Distributions[in.distribution == Distribution::Normal],
                                            NumberText(in.c1.min), NumberText(in.c1.max),
                                            NumberText(in.c2.min), NumberText(in.c2.max));
    }
    // Uses the labels' present texts, so a warning that the result is out of date reaches the
    // report too. The ranking is split so that each of its entries becomes a line of its own.
    section.lines << p.status->text() << p.fraction->text() << p.classes->text()
                  << p.ranking->text().split(u'\n');
    if (p.result) {
        section.figures = {PlotFigure(*p.histograms[0]), PlotFigure(*p.histograms[1])};
        section.columns = 2;
    }
    part.sections.push_back(std::move(section));
    return part;
}

// Boxes of parts that do not act in this design stay, greyed, so the rows never move.
void YieldPanel::showActive() {
    Parts& p = *parts_;
    const std::optional<Design> nominal = p.nominal();
    for (std::size_t i = 0; i < SpreadRows.size(); ++i) {
        // With no design every box is enabled, so spreads can be typed in advance.
        p.spreads[i]->setEnabled(!nominal || SpreadActs(*nominal, SpreadRows[i].part));
    }
    p.runButton->setEnabled(nominal.has_value() && !running());
    // During a run the status line belongs to the run, and edits to the boxes must not overwrite
    // it.
    if (!running()) {
        // The first case that holds wins: a missing design, then a missing travel, even with a
        // result on show. After those, a stale result gets its warning, a current one an empty
        // line, and no result the prompt to calculate.
        SetValueText(p.status, !nominal               ? NoDesign
                               : !p.hasTravel()       ? NoTravel
                               : p.result.has_value() ? (p.stale ? OutOfDate : QString())
                                                      : u"Premi «Calcola la resa»."_s);
    }
}

void YieldPanel::run() {
    Parts& p = *parts_;
    const std::shared_ptr<const DesignRecord> record = p.window.evaluation();
    // The disabled button does not cover Enter in a box, which arrives here directly.
    if (running() || !record || !YieldNominal(*record)) {
        return;
    }
    // The boxes and the travel as typed now, read as the command line reads them.
    DesignTexts texts;
    PutYieldTexts(this->texts(), texts);
    const Checked<YieldInput> checked = YieldInputOf(*record, CheckYield(texts, p.typedTravel()));
    // A refused input leaves the earlier result and the status untouched, and runEnded is not
    // emitted, as no run began.
    if (!checked.ok()) {
        ShowMessage(FromUtf8(checked.message()));
        return;
    }

    auto job = std::make_shared<Job>();
    // Copies the record itself, not the shared pointer, because the calculation writes its yield
    // into it.
    job->record = *record;
    job->input = checked.value();
    job->generation = p.generation;
    p.job = job;
    p.clock.start();
    p.progress->setValue(0);
    p.poll.start();
    SetValueText(p.status, u"Calcolo della resa…"_s);
    p.runButton->setEnabled(false);
    // The lambda holds its own reference to the job, which keeps the cancel flag and the progress
    // counter alive for as long as the calculation points to them.
    p.worker = std::thread([this, job] {
        YieldOptions options;
        options.cancel = &job->cancel;
        options.progress = [&job](std::int64_t done, std::int64_t) {
            // Relaxed order is enough for a number that is only displayed; the result itself is
            // handed over by the join in finish().
            job->done.store(done, std::memory_order_relaxed);
        };
        EvaluateYield(job->record, job->input, options);
        // Queued, so that finish() runs on the GUI thread, where widgets may be touched; called
        // directly it would have the worker join itself.
        QMetaObject::invokeMethod(this, &YieldPanel::finish, Qt::QueuedConnection);
    });
}

// Returns at once; the buttons, the bar and the status change when the worker has stopped and
// finish() runs.
void YieldPanel::cancel() {
    if (running()) {
        parts_->job->cancel = true;
    }
}

void YieldPanel::poll() {
    Parts& p = *parts_;
    if (!running()) {
        return;
    }
    if (p.clock.elapsed() >= ProgressDelayMs) {
        p.progress->show();
        p.cancelButton->show();
    }
    const double done = static_cast<double>(p.job->done.load(std::memory_order_relaxed));
    // With 2500 of 10000 boards done the bar is set to 250 of its 1000.
    p.progress->setValue(static_cast<int>(1000 * done / static_cast<double>(p.job->input.boards)));
}

void YieldPanel::finish() {
    Parts& p = *parts_;
    if (!p.worker.joinable()) {
        return;
    }
    // The wait is short, since queuing this call was the worker's last step. It must precede any
    // reading of the job's record, and it makes running() false for the calls below.
    p.worker.join();
    p.poll.stop();
    p.progress->hide();
    p.cancelButton->hide();
    const std::shared_ptr<Job> job = std::move(p.job);
    // A run for a design since replaced tells nothing about the one shown.
    const bool current = job->generation == p.generation;
    // Both conditions are needed to replace what is shown: a yield in the job's record and an
    // unchanged generation.
    if (job->record.yield && current) {
        p.result = job->record.yield;
        p.stale = false;
        // Must be set before showResult(), which draws the texts and the travel from it.
        p.shownInput = job->input;
        showResult();
        showActive();
    } else {
        showActive();
        // After showActive(), which writes the status line too and would otherwise replace this
        // message.
        SetValueText(p.status, p.result ? u"Calcolo annullato: resta il risultato precedente."_s
                                        : u"Calcolo annullato."_s);
    }
    // Last, so that listeners find running() false and the texts and histograms already settled.
    // It is emitted for a cancelled run as well.
    emit runEnded();
}

void YieldPanel::showResult() {
    Parts& p = *parts_;
    if (!p.result) {
        // Clears the three result labels and the plots but not the status line, which showActive()
        // looks after.
        for (QLabel* label : {p.fraction, p.classes, p.ranking}) {
            SetValueText(label, {});
        }
        for (plot::Histogram* h : p.histograms) {
            h->clear();
        }
        return;
    }
    const YieldResult& r = *p.result;
    const YieldInput& in = p.shownInput;
    const YieldResultTexts texts = YieldTextsOf(r, in);
    SetValueText(p.fraction, texts.fraction);
    SetValueText(p.classes, texts.classes);
    SetValueText(p.ranking, texts.ranking);
    const std::array<const YieldHistogram*, 2> hs{&r.c1, &r.c2};
    const std::array<Travel, 2> travel{in.c1, in.c2};
    for (std::size_t t = 0; t < 2; ++t) {
        p.histograms[t]->setBins(BinsOf(*hs[t]), LayerColours[0]);
        std::vector<plot::Histogram::Layer> layers;
        for (std::size_t l = 0; l < BinLayerCount; ++l) {
            std::vector<std::uint64_t> counts(hs[t]->layers[l].begin(), hs[t]->layers[l].end());
            // One index serves the counts, the colours and the names, so all three must keep the
            // BinLayer order.
            layers.push_back({std::move(counts), LayerColours[l], BinLayerNames[l]});
        }
        p.histograms[t]->setLayers(std::move(layers));
        // The shaded band is the travel the run used, which may differ from the one now in the
        // window's boxes.
        p.histograms[t]->setInterval(
            plot::ShadedBand{travel[t].min, travel[t].max, QColor(0, 150, 60, 40)}, u"corsa"_s);
    }
}

// Defined outside the unnamed namespace, as the header declares it extern. YieldTextsOf() also
// takes its first two names for the tunable classes, so the list of classes and the plots use the
// same words.
const std::array<QString, BinLayerCount> BinLayerNames{u"adattabile dentro la corsa"_s,
                                                       u"a fine corsa, ≥ obiettivo"_s,
                                                       u"fuori corsa"_s, u"sotto l'obiettivo"_s};

QString ShareWithError(double fraction, double standardError, std::int64_t boards) {
    // Written as a negation so that a NaN error takes this branch as well.
    if (!(standardError > 0)) {
        // Every board or none: what N boards say of the share at 95 % (3 / N).
        const double bound = boards > 0 ? 3.0 / double(boards) : 1;
        // For 10000 boards the bound is 0.0003, that is 0.03 %, which gives 3 decimals: "almeno
        // 99.970 %" when every board passes, "al più 0.030 %" when none does. With one or two
        // boards the bound exceeds 1, and the limits below keep the share between 0 and 100 %.
        const int decimals = ErrorDecimals(100 * bound);
        return fraction >= 0.5 ? u"%1 (%2 su %2 schede: al 95 % almeno %3)"_s.arg(
                                     Percent(fraction, 0), QString::number(boards),
                                     Percent(std::max(0.0, 1 - bound), decimals))
                               : u"%1 (nessuna su %2 schede: al 95 % al più %3)"_s.arg(
                                     Percent(fraction, 0), QString::number(boards),
                                     Percent(std::min(1.0, bound), decimals));
    }
    // A share of 0.973 with an error of 0.0016 gives 2 decimals and reads "97.30 ± 0.16 %". The
    // sign that Percent() adds is removed so that it appears once, after the error.
    const int decimals = ErrorDecimals(100 * standardError);
    return u"%1 ± %2 %"_s.arg(QString(Percent(fraction, decimals)).remove(u" %"_s),
                              QString::number(100 * standardError, 'f', decimals));
}

YieldResultTexts YieldTextsOf(const YieldResult& r, const YieldInput& in) {
    YieldResultTexts t;
    t.fraction = u"Resa: %1 (%2 schede, seme %3, obiettivo %4 dB)"_s.arg(
        ShareWithError(r.fraction, r.standardError, r.boards), QString::number(r.boards),
        QString::number(in.seed), NumberText(in.targetDb));
    // Keeps the shares below at zero instead of dividing by zero when there are no boards.
    const double n = double(std::max<std::int64_t>(r.boards, 1));
    const int decimals = ShareDecimals(r.boards);
    // The tunable boards are split in two by subtraction, so the first two classes add up to this
    // count and no board is counted twice between them.
    const std::int64_t tunable = r.classCounts[std::size_t(BoardClass::Tunable)];
    const std::array<std::pair<QString, std::int64_t>, 5> classes{{
        {BinLayerNames[0], tunable - r.tunableByBestSetting},
        {BinLayerNames[1], r.tunableByBestSetting},
        {u"senza adattamento"_s, r.classCounts[std::size_t(BoardClass::NoMatch)]},
        {u"fuori corsa"_s, r.classCounts[std::size_t(BoardClass::OutsideTravel)]},
        {u"sotto l'obiettivo"_s, r.classCounts[std::size_t(BoardClass::BelowTarget)]},
    }};
    QStringList parts;
    for (const auto& [name, count] : classes) {
        // Share and count together: 150 of 10000 boards reads "1.50 % (150)".
        parts << u"%1 %2 (%3)"_s.arg(name, Percent(double(count) / n, decimals),
                                     QString::number(count));
    }
    t.classes = u"Schede: "_s + parts.join(u", "_s) + u"."_s;
    // An empty ranking is stated in words, so the label is not left with a heading and nothing
    // under it.
    if (r.ranking.empty()) {
        t.ranking = u"Nessun componente disperso: nessuna classifica."_s;
        return t;
    }
    t.ranking = u"Resa persa per la dispersione di ciascun componente (tra parentesi, la resa con "
                u"quella dispersione a zero):"_s;
    for (std::size_t k = 0; k < r.ranking.size(); ++k) {
        const RankEntry& e = r.ranking[k];
        // Relies on SpreadRows holding every part the ranking can name, as the row found is used
        // directly for its caption.
        const auto row = std::find_if(SpreadRows.begin(), SpreadRows.end(),
                                      [&](const SpreadRow& s) { return s.part == e.part; });
        // A cost without an error is worded as no board lost, in place of the 95 % bound that
        // ShareWithError() would state.
        const QString cost = e.costStandardError > 0
                                 ? ShareWithError(e.cost, e.costStandardError, r.boards)
                                 : u"nessuna su %1 schede"_s.arg(r.boards);
        // Entries keep the order of the result and are numbered from 1. The yield in brackets uses
        // the decimals of the main yield's error, so the two can be compared digit by digit; when
        // that error is zero it gets one decimal.
        t.ranking += u"\n%1. %2: %3 (resa %4)"_s.arg(
            QString::number(k + 1), row->caption, cost,
            Percent(e.fractionWithout, ErrorDecimals(100 * r.standardError)));
    }
    return t;
}

} // namespace tarvosel
