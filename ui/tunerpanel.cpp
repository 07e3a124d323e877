/*
 * Lets the user turn the parts and trimmers of a matched design by hand and redraws its analysis
 * as they move. Sliders, boxes, the map's cross and the chart's point at f feed one working copy
 * of the design; ask() sends that copy, with a growing sequence number, to a worker thread. The
 * worker computes the newest request and posts back to the GUI thread, where takeResult() stores
 * the answer and showResult() paints it. The worker shares nothing with the widgets but its own
 * guarded slots and the read-only chain data. A design must be set before anything is asked, and
 * the tuner is built at the first press of its button.
 */
#include "ui/tunerpanel.h"

#include "calc/eseries.h"
#include "calc/tuning.h"
#include "fieldtext/fieldtext.h"
#include "plot/figures.h"
#include "ui/analysis.h"
#include "ui/analysisreport.h"
#include "ui/chainpanel.h"
#include "ui/controls.h"
#include "ui/filedialogs.h"
#include "ui/partspanel.h"
#include "ui/tuning.h"
#include "ui/valuelabel.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace tarvosel {

using namespace Qt::StringLiterals;

namespace {

// Slider positions over a part's range: fine enough for the narrowest match at +-20 %.
constexpr int Steps = 100000;
// An arrow key moves a slider by 100 positions, a thousandth of its range: 0.004 on a range from 8
// to 12.
constexpr int KeyStep = Steps / 1000;
constexpr int PageStep = Steps / 20;
constexpr double DefaultSpread = 0.20; // a part's range, each side
constexpr double TrimmerReach = 0.50;  // a trimmer without travel, each side of the design's
constexpr double MapKeyStep = 0.01;    // of the map's width, per arrow key
constexpr double SmithKeyStep = 0.005; // in Gamma, per arrow key
constexpr double SmithGrabPixels = 12;
// The figures' greatest height in pixels; build() sets their least to 220.
constexpr int FigureHeight = 300; // how near the point at f a press takes hold of it

const QColor ReturnLossColour(0, 70, 170);
// Indexed like TunedAnalysis::roots when showResult() marks the map, so the order here has to
// follow that of the roots.
const std::array<QString, 2> RootMarks{u"1° adattamento"_s, u"2° adattamento"_s};
const QColor GammaColour(0, 110, 60);

// The newest request is computed, the others are dropped; the newest result waits for the GUI
// thread, which is told once until it takes it.
class TuneWorker {
public:
    // The callback runs on the worker's thread, so it must do no more than hand the news to the
    // GUI thread.
    explicit TuneWorker(std::function<void()> ready)
        : ready_(std::move(ready))
        , thread_([this] { run(); }) {}

    // Waits for an analysis already running to end, then joins; a request still waiting is
    // dropped. The flag is set under the lock so that the worker cannot miss it between testing
    // its condition and going to sleep.
    ~TuneWorker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    // Overwrites a request not yet begun. If 5, 6 and 7 arrive while 4 is being computed, 5 and 6
    // vanish and 7 is next.
    void ask(TuneRequest request) {
        {
            std::lock_guard lock(mutex_);
            pending_ = std::move(request);
        }
        wake_.notify_one();
    }

    std::optional<TunedAnalysis> take() {
        std::lock_guard lock(mutex_);
        // Cleared under the same lock that empties the slot: a result finished after this point
        // tells the GUI thread again, so none is left lying unannounced.
        told_ = false;
        std::optional<TunedAnalysis> result = std::move(finished_);
        // A moved-from optional still counts as filled; without the reset idle() would stay false
        // and the next take() would return an emptied result.
        finished_.reset();
        return result;
    }

    // Work is in one of three places: waiting, being computed, or finished and not taken. Testing
    // fewer of them would report idle while a result is still on its way.
    bool idle() const {
        std::lock_guard lock(mutex_);
        return !pending_ && !busy_ && !finished_;
    }

private:
    void run() {
        for (;;) {
            TuneRequest request;
            {
                std::unique_lock lock(mutex_);
                // The predicate covers a wake-up without cause and a request that arrived before
                // the wait began.
                wake_.wait(lock, [this] { return stop_ || pending_; });
                // Tested before the request is taken, so that closing does not start one more
                // analysis.
                if (stop_) {
                    return;
                }
                request = std::move(*pending_);
                pending_.reset();
                busy_ = true;
            }
            // Computed without the lock: ask() and take() on the GUI thread never wait for an
            // analysis.
            TunedAnalysis result = AnalyseTuned(request);
            bool tell = false;
            {
                std::lock_guard lock(mutex_);
                // Replaces a finished result that the GUI thread has not fetched yet.
                finished_ = std::move(result);
                busy_ = false;
                // With two results finished before one take(), the first sets told_ and calls
                // ready_; the second finds told_ set and just replaces the result, so one queued
                // call serves both.
                tell = !told_;
                told_ = true;
            }
            // Called after the lock is released, so the callback cannot hold up or deadlock a
            // thread that needs the mutex.
            if (tell) {
                ready_();
            }
        }
    }

    std::function<void()> ready_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<TuneRequest> pending_;
    std::optional<TunedAnalysis> finished_;
    bool busy_ = false, told_ = false, stop_ = false;
    // Declared last because members are built in this order: run() starts at once and uses the
    // mutex, the condition and the flags, which must exist by then.
    std::thread thread_;
};

QString Six(double v) {
    return PartText(v);
}

// NaN where the response has none: equal there too.
bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
    // The four-iterator form also makes vectors of different length unequal. NaN == NaN is false,
    // so without the second test a map with a NaN cell would be handed to the figure again at each
    // result.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](double x, double y) {
        return x == y || (std::isnan(x) && std::isnan(y));
    });
}

// One entry of the list of standard series; no series means that values stay continuous.
struct SeriesRow {
    std::optional<ESeries> series;
    QStringView choice;
};
// The combo box is filled in this order and eSeries() looks its index up here, so a row's place is
// its meaning.
constexpr std::array SeriesRows{
    SeriesRow{std::nullopt, u"nessuna"}, SeriesRow{ESeries::E6, u"E6"},
    SeriesRow{ESeries::E12, u"E12"},     SeriesRow{ESeries::E24, u"E24"},
    SeriesRow{ESeries::E48, u"E48"},     SeriesRow{ESeries::E96, u"E96"},
    SeriesRow{ESeries::E192, u"E192"},
};

} // namespace

// What the panel keeps, touched by the GUI thread alone. The sliders, boxes and map write their
// values into tuned, while design stays as the window gave it, for restore() and apply() to go
// back to or compare with.
struct TunerPanel::Parts {
    explicit Parts(AnalysisWindow& w)
        : window(w) {}

    // One slider: a part of the design, or a trimmer (0: C1, 1: C2).
    struct Row {
        std::optional<TunedPart> part;
        // Stays -1 on a part's row. Some methods test part and others trimmer >= 0 to tell the two
        // kinds apart, so exactly one of them must be set.
        int trimmer = -1;
        // signedValue lets a part be zero or negative when typed and goes into the making of its
        // range; standard marks the rows that are rounded to the chosen series.
        bool signedValue = false, standard = false;
        std::vector<QWidget*> widgets;
        QSlider* slider = nullptr;
        QLineEdit* value = nullptr;
        QLineEdit* spread = nullptr; // parts only
        QLabel* range = nullptr;
        // The values at slider positions 0 and Steps; partMoved() and showRowValue() convert
        // between position and value with them.
        double low = 0, high = 0;
        // Half the width of a part's range relative to its value, as typed in the ± box: 0.20 for
        // 20 %. It outlives restore().
        double fraction = DefaultSpread;
    };

    AnalysisWindow& window;
    // The design as handed over; empty while there is no match, and then ask(), restore() and
    // apply() do nothing.
    std::optional<Design> design;
    Design tuned;
    // The trimmers' travels; where one is empty, resetRows() makes a range around the design's
    // capacitor.
    std::array<std::optional<TrimmerRange>, 2> ranges;
    std::vector<Row> rows;
    TunedAnalysis shown;
    // The number of the last request. A result carrying a smaller one is older than what the
    // controls now say.
    std::uint64_t asked = 0;
    // The design's C1 and C2 as of the last restore(), sent with each request so that the map's
    // centre does not follow the cross being dragged.
    std::array<double, 2> mapCentre{};
    TrimmerGrid mapShown; // what the map was last given
    std::shared_ptr<const ChainInputs> chain;
    QLabel* chainLines = nullptr;
    // True from a left press near the chart's point at f until the button's release; movements in
    // between count as a drag.
    bool smithHeld = false;
    std::unique_ptr<TuneWorker> worker;

    QWidget* body = nullptr;
    QLabel* none = nullptr;
    QLabel* header = nullptr;
    QLabel* alert = nullptr;
    QLabel* roots = nullptr;
    QLabel* presented = nullptr;
    QLabel* atF = nullptr;
    std::array<QLabel*, BandRows.size()> bands{};
    std::array<QLabel*, 2> tolerances{};
    QComboBox* mode = nullptr;
    QComboBox* series = nullptr;
    plot::XYPlot* returnLoss = nullptr;
    plot::SmithChart* smith = nullptr;
    plot::ColourMap* map = nullptr;

    double value(const Row& row) const {
        return row.part ? PartValue(tuned, *row.part) : row.trimmer == 0 ? tuned.C1 : tuned.C2;
    }
    void setValue(const Row& row, double v) {
        if (row.part) {
            SetPartValue(tuned, *row.part, v);
        } else {
            (row.trimmer == 0 ? tuned.C1 : tuned.C2) = v;
        }
    }
    // Looks the list's index up in the rows it was filled from. Elsewhere the index is set from
    // int(TrimmerMode::Held), so the enumerators' values must equal the rows' positions.
    TrimmerMode trimmerMode() const {
        return TrimmerModeRows[std::size_t(mode->currentIndex())].mode;
    }
    std::optional<ESeries> eSeries() const {
        return SeriesRows[std::size_t(series->currentIndex())].series;
    }
};

TunerPanel::TunerPanel(QWidget* parent, AnalysisWindow& window)
    : QWidget(parent)
    , p_(std::make_unique<Parts>(window)) {
    setObjectName(u"tunerPanel"_s);
    build();
    // Made after build(): nothing can be asked before, because ask() returns while there is no
    // design.
    p_->worker = std::make_unique<TuneWorker>([this] {
        // The worker's thread must not touch widgets. The queued call runs takeResult() in this
        // object's thread, and Qt discards it if the panel is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { takeResult(); }, Qt::QueuedConnection);
    });
}

TunerPanel::~TunerPanel() {
    p_->worker.reset(); // joins: no result arrives for a panel that is gone
}

// Makes the widgets once, for every part a design may have; resetRows() later hides the rows the
// current design lacks.
void TunerPanel::build() {
    Parts& p = *p_;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    p.none = CopyableValue(u"Regolazione"_s, this);
    SetValueText(p.none, u"Nessun adattamento da regolare."_s);
    outer->addWidget(p.none);
    p.body = new QWidget(this);
    outer->addWidget(p.body);
    auto* layout = new QVBoxLayout(p.body);
    layout->setContentsMargins(0, 0, 0, 0);

    p.header = CopyableLines(u"Progetto regolato"_s, *layout, p.body);
    p.header->setObjectName(u"tunerHeader"_s);
    p.header->setFont(FaceFont(Face::Bold));

    auto* commands = new QHBoxLayout;
    // Adds the items in the rows' order, since the index is all that is read back from the list.
    const auto addChoice = [&](const QString& caption, const QString& name,
                               const QString& accessibleName, const auto& rows) {
        commands->addWidget(new QLabel(caption, p.body));
        auto* choice = new QComboBox(p.body);
        choice->setObjectName(name);
        choice->setAccessibleName(accessibleName);
        for (const auto& row : rows) {
            choice->addItem(row.choice.toString());
        }
        commands->addWidget(choice);
        commands->addSpacing(20);
        return choice;
    };
    p.mode =
        addChoice(u"Compensatori:"_s, u"tunerMode"_s, u"Modo dei compensatori"_s, TrimmerModeRows);
    p.series = addChoice(u"Valori normalizzati:"_s, u"tunerSeries"_s,
                         u"Serie dei valori normalizzati del regolatore"_s, SeriesRows);
    commands->addStretch(1);
    for (const auto& [text, name, slot] :
         {std::tuple{u"Ripristina"_s, u"tunerRestore"_s, &TunerPanel::restore},
          std::tuple{u"Applica al progetto"_s, u"tunerApply"_s, &TunerPanel::apply}}) {
        auto* button = new QPushButton(text, p.body);
        button->setObjectName(name);
        // In a dialog, Enter in a text box would press an auto-default button; here it should just
        // finish the typed value.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        commands->addWidget(button);
    }
    layout->addLayout(commands);
    // Connected after the items are in: adding the first one moves the index from -1 to 0, which
    // would otherwise count as a choice.
    connect(p.mode, &QComboBox::currentIndexChanged, this, [this] { ask(true); });
    connect(p.series, &QComboBox::currentIndexChanged, this, [this] {
        // Rounds the affected rows again from where their sliders stand. Each call asks for an
        // analysis of its own, but the worker keeps the newest request alone.
        for (std::size_t r = 0; r < p_->rows.size(); ++r) {
            if (p_->rows[r].standard) {
                partMoved(r, true);
            }
        }
        // Covers the case where no row was standard and so nothing has been asked yet.
        ask(true);
    });

    p.alert = CopyableLines(u"Avviso del regolatore"_s, *layout, p.body);
    p.alert->setObjectName(u"tunerAlert"_s);
    p.alert->setFont(FaceFont(Face::Bold));
    p.alert->setStyleSheet(u"color: #b00000"_s);
    p.roots = CopyableLines(u"Adattamenti del progetto regolato"_s, *layout, p.body);
    p.roots->setObjectName(u"tunerRoots"_s);
    p.presented = CopyableLines(u"Impedenza scelta sulla carta di Smith"_s, *layout, p.body);
    p.presented->setObjectName(u"tunerPresented"_s);

    auto* sliders = new QGridLayout;
    const auto addRow = [&](const QString& name, const QString& unit, bool spread) {
        Parts::Row row;
        // Taken before the row is added, so the grid's line number equals the row's index in
        // p.rows.
        const int at = int(p.rows.size());
        auto* caption = new QLabel(name, p.body);
        row.slider = new QSlider(Qt::Horizontal, p.body);
        row.slider->setObjectName(u"tunerSlider_"_s + name);
        row.slider->setAccessibleName(name + u" ("_s + TunedLabel + u")"_s);
        row.slider->setRange(0, Steps);
        row.slider->setSingleStep(KeyStep);
        row.slider->setPageStep(PageStep);
        row.slider->setMinimumWidth(200);
        row.value = new QLineEdit(p.body);
        row.value->setObjectName(u"tunerValue_"_s + name);
        row.value->setAccessibleName(u"Valore di %1 [%2]"_s.arg(name, unit));
        row.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.value->setMaximumWidth(110);
        auto* unitLabel = new QLabel(unit, p.body);
        row.range = new QLabel(p.body);
        row.range->setObjectName(u"tunerRange_"_s + name);
        row.widgets = {caption, row.slider, row.value, unitLabel, row.range};
        sliders->addWidget(caption, at, 0);
        sliders->addWidget(row.slider, at, 1);
        sliders->addWidget(row.value, at, 2);
        sliders->addWidget(unitLabel, at, 3);
        if (spread) {
            auto* plusMinus = new QLabel(u"±"_s, p.body);
            row.spread = new QLineEdit(FixedText(100 * DefaultSpread, 0), p.body);
            row.spread->setObjectName(u"tunerSpread_"_s + name);
            row.spread->setAccessibleName(u"Intervallo di %1, ± %"_s.arg(name));
            row.spread->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row.spread->setMaximumWidth(50);
            auto* percent = new QLabel(u"%"_s, p.body);
            sliders->addWidget(plusMinus, at, 4);
            sliders->addWidget(row.spread, at, 5);
            sliders->addWidget(percent, at, 6);
            row.widgets.insert(row.widgets.end(), {plusMinus, row.spread, percent});
        }
        sliders->addWidget(row.range, at, 7);
        p.rows.push_back(std::move(row));
    };
    for (const TunedPartRow& part : TunedPartRows()) {
        addRow(part.name.toString(), part.unit.isEmpty() ? u"—"_s : part.unit.toString(), true);
        p.rows.back().part = part.part;
        p.rows.back().signedValue = part.signedValue;
        p.rows.back().standard = part.standard;
    }
    // The trimmers have to be the last two rows, C1 then C2: showResult() and dragMapTo() refresh
    // them by counting from the end.
    for (int t = 0; t < 2; ++t) {
        addRow(t == 0 ? u"C1"_s : u"C2"_s, u"pF"_s, false);
        p.rows.back().trimmer = t;
    }
    // Connected once the list is complete, and by index rather than by reference, since a growing
    // vector moves its rows.
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        const Parts::Row& row = p.rows[r];
        // While the handle is held, a step is provisional. Arrow keys, the wheel and clicks on the
        // groove change the value with the handle up, so they count as released at once.
        connect(row.slider, &QSlider::valueChanged, this,
                [this, r] { partMoved(r, !p_->rows[r].slider->isSliderDown()); });
        // The last valueChanged of a drag came while the handle was still down; this one repeats
        // the value as final.
        connect(row.slider, &QSlider::sliderReleased, this, [this, r] { partMoved(r, true); });
        // editingFinished also comes when the box loses the focus with its text untouched;
        // valueTyped() has to cope with that.
        connect(row.value, &QLineEdit::editingFinished, this, [this, r] { valueTyped(r); });
        if (row.spread) {
            connect(row.spread, &QLineEdit::editingFinished, this, [this, r] { spreadTyped(r); });
        }
    }
    sliders->setColumnStretch(1, 1);
    // The range texts end the row: kept off the scroll bar that runs beside them.
    sliders->setContentsMargins(0, 0, p.body->style()->pixelMetric(QStyle::PM_LayoutRightMargin),
                                0);
    layout->addLayout(sliders);

    auto* figures = new QHBoxLayout;
    p.returnLoss = new plot::XYPlot(p.body);
    p.returnLoss->setObjectName(u"tunerReturnLoss"_s);
    p.returnLoss->setAccessibleName(u"Perdita di ritorno del progetto %1"_s.arg(TunedLabel));
    p.returnLoss->setLabels(u"f [MHz]"_s, u"dB"_s);
    p.returnLoss->setUnits(u"MHz"_s, u"dB"_s);
    p.smith = new plot::SmithChart(p.body);
    p.smith->setObjectName(u"tunerSmith"_s);
    p.smith->setAccessibleName(u"Carta di Smith del progetto %1"_s.arg(TunedLabel));
    p.map = new plot::ColourMap(p.body);
    p.map->setObjectName(u"tunerMap"_s);
    p.map->setAccessibleName(u"Mappa dei compensatori del progetto %1"_s.arg(TunedLabel));
    p.map->setLabels(u"C1 [pF]"_s, u"C2 [pF]"_s, u"perdita di ritorno [dB]"_s);
    p.map->setValueRange(0, 40);
    p.map->setContours({MapContoursDb.begin(), MapContoursDb.end()});
    for (plot::Figure* figure :
         std::initializer_list<plot::Figure*>{p.returnLoss, p.smith, p.map}) {
        // Small beside the window's own: each is painted again at every step of a drag.
        figure->setMinimumSize(240, 220);
        figure->setMaximumHeight(FigureHeight);
        figures->addWidget(figure, 1);
    }
    // The cross on the map and the point at f on the chart are dragged and stepped by keys.
    for (plot::Figure* figure : std::initializer_list<plot::Figure*>{p.smith, p.map}) {
        figure->setFocusPolicy(Qt::StrongFocus);
        figure->installEventFilter(this);
    }
    layout->addLayout(figures, 1);

    p.atF = CopyableLines(u"Perdita di ritorno a f del progetto regolato"_s, *layout, p.body);
    p.atF->setObjectName(u"tunerAtF"_s);
    p.atF->setFont(FaceFont(Face::Bold));
    // Label i belongs to BandRows[i], and showResult() fills it from the report's band and text of
    // the same index.
    for (std::size_t i = 0; i < p.bands.size(); ++i) {
        p.bands[i] =
            CopyableLines(BandRows[i].accessibleName.toString() + u" regolata"_s, *layout, p.body);
        p.bands[i]->setObjectName(u"tunerBand%1"_s.arg(i));
    }
    p.chainLines = CopyableLines(u"Catena del progetto regolato"_s, *layout, p.body);
    p.chainLines->setObjectName(u"tunerChain"_s);
    for (std::size_t t = 0; t < 2; ++t) {
        p.tolerances[t] =
            CopyableLines(u"Tolleranza di C%1 regolata"_s.arg(t + 1), *layout, p.body);
        p.tolerances[t]->setObjectName(u"tunerTolerance%1"_s.arg(t + 1));
    }
    p.body->hide();
}

// A new design discards the tuning in progress through restore(). Without one the panel shows its
// notice, and results of earlier requests still arrive but stay hidden with the body.
void TunerPanel::setDesign(const std::optional<Design>& design) {
    Parts& p = *p_;
    p.design = design;
    p.none->setVisible(!design);
    p.body->setVisible(design.has_value());
    if (design) {
        restore();
    }
}

void TunerPanel::setRanges(const std::optional<TrimmerRange>& c1,
                           const std::optional<TrimmerRange>& c2) {
    p_->ranges = {c1, c2};
    if (p_->design) {
        // The tuned values stay: the parts' ranges are laid anew around them, and the trimmers'
        // sliders take the new travels.
        resetRows();
        ask(true);
    }
}

const Design& TunerPanel::tuned() const {
    return p_->tuned;
}

// An idle worker is not enough: the result on show must also answer the last request. Both are
// read on the GUI thread, where takeResult() takes and stores a result in one go.
bool TunerPanel::settled() const {
    return p_->worker->idle() && p_->shown.sequence == p_->asked;
}

std::uint64_t TunerPanel::lastAsked() const {
    return p_->asked;
}

const TunedAnalysis& TunerPanel::shown() const {
    return p_->shown;
}

// Every slider back around the design's values, at them.
void TunerPanel::resetRows() {
    Parts& p = *p_;
    if (!p.design) {
        return;
    }
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        Parts::Row& row = p.rows[r];
        // Trimmer rows are always shown; a part's row just where the design has that part.
        const bool has = !row.part || HasPart(*p.design, *row.part);
        for (QWidget* w : row.widgets) {
            w->setVisible(has);
        }
        // Read from the working copy, so restore() must copy the design into it before it calls
        // this.
        const double v = p.value(row);
        if (row.part) {
            const PartRange range = RangeAround(v, row.fraction, row.signedValue);
            row.low = range.low;
            row.high = range.high;
        } else if (const std::optional<TrimmerRange>& travel = p.ranges[std::size_t(row.trimmer)]) {
            row.low = travel->min;
            row.high = travel->max;
        } else {
            // Centred on the design's capacitor, not the tuned one, so the range does not wander
            // when the rows are laid out again after a trimmer was moved.
            const double centre = row.trimmer == 0 ? p.design->C1 : p.design->C2;
            const PartRange range = RangeAround(centre, TrimmerReach, false);
            row.low = range.low;
            row.high = range.high;
        }
        SetValueText(row.range, SliderRangeText(row.part, {row.low, row.high},
                                                !row.part && p.ranges[std::size_t(row.trimmer)]));
        showRowValue(r);
    }
}

// Brings slider and box in line with the working copy, without asking for an analysis.
void TunerPanel::showRowValue(std::size_t r) {
    Parts& p = *p_;
    Parts::Row& row = p.rows[r];
    const double v = p.value(row);
    // Otherwise setValue() would run partMoved(), which would replace the exact value with the one
    // at the nearest slider position and ask again.
    const QSignalBlocker quiet(row.slider);
    // The inverse of partMoved(): 9 on a range from 8 to 12 gives 0.25 * 100000 = 25000.
    const double at = (v - row.low) / (row.high - row.low) * Steps;
    // A value outside the range rests the slider at the nearer end while the box shows the true
    // number. An empty range divides by zero; the result is not finite and the slider goes to 0.
    row.slider->setValue(std::isfinite(at) ? int(std::lround(std::clamp(at, 0.0, double(Steps))))
                                           : 0);
    row.value->setText(Six(v));
}

void TunerPanel::partMoved(std::size_t r, bool released) {
    Parts& p = *p_;
    Parts::Row& row = p.rows[r];
    // Position 75000 on a range from 8 to 12 gives 8 + 4 * 0.75 = 11.
    double v = row.low + (row.high - row.low) * row.slider->value() / Steps;
    if (row.standard) {
        if (const std::optional<ESeries> series = p.eSeries()) {
            // The handle stays where the user put it while the box shows the standard value; where
            // no standard value is found, the continuous one is kept.
            if (const StandardValue s = NearestStandard(v, *series); s.found()) {
                v = s.value;
            }
        }
    }
    if (released) {
        v = SnappedValue(v); // what "Applica al progetto" writes and the command line reads
    }
    p.setValue(row, v);
    row.value->setText(Six(v));
    // Left on Following, the next result would put the trimmer back on the root and undo the
    // user's move.
    if (row.trimmer >= 0 && p.trimmerMode() == TrimmerMode::Following) {
        // Without this the change of mode would send a request of its own ahead of the one below.
        const QSignalBlocker quiet(p.mode);
        p.mode->setCurrentIndex(int(TrimmerMode::Held)); // a trimmer turned by hand is held
    }
    ask(released);
}

void TunerPanel::valueTyped(std::size_t r) {
    Parts& p = *p_;
    Parts::Row& row = p.rows[r];
    const std::optional<double> typed = WholeNumber(row.value->text());
    // The comparison is written as a negation so that zero and negative numbers are refused alike
    // for a part whose value has no sign.
    if (!typed || !std::isfinite(*typed) || (!row.signedValue && !(*typed > 0) && row.part)) {
        row.value->setText(Six(p.value(row))); // nothing changes on a text that is no value
        return;
    }
    // Held to the text "Applica al progetto" would write, as a released slider is.
    const double value = SnappedValue(*typed);
    // Leaving the box unchanged ends here, without a new analysis. A typed value is not rounded to
    // the chosen series, unlike one set by the slider.
    if (value == p.value(row)) {
        row.value->setText(Six(value));
        return;
    }
    p.setValue(row, value);
    // A part typed beyond its range gets a new range around the value: with 8 to 12, typing 15
    // lays it around 15, while 11 leaves it alone. A trimmer keeps its range, and its slider stops
    // at the end.
    if (row.part && !(value >= row.low && value <= row.high)) {
        const PartRange range = RangeAround(value, row.fraction, row.signedValue);
        row.low = range.low;
        row.high = range.high;
        SetValueText(row.range, SliderRangeText(row.part, {row.low, row.high}, false));
    }
    if (row.trimmer >= 0) {
        const QSignalBlocker quiet(p.mode);
        p.mode->setCurrentIndex(int(TrimmerMode::Held));
    }
    showRowValue(r);
    ask(true);
}

void TunerPanel::spreadTyped(std::size_t r) {
    Parts& p = *p_;
    Parts::Row& row = p.rows[r];
    const std::optional<double> percent = WholeNumber(row.spread->text());
    // Accepts more than 0 and up to 1000 %. Anything else, NaN included, puts the spread in force
    // back into the box.
    if (!percent || !(*percent > 0) || !(*percent <= 1000)) {
        row.spread->setText(FixedText(100 * row.fraction, 0));
        return;
    }
    row.fraction = *percent / 100;
    const PartRange range = RangeAround(p.value(row), row.fraction, row.signedValue);
    row.low = range.low;
    row.high = range.high;
    SetValueText(row.range, SliderRangeText(row.part, {row.low, row.high}, false));
    // The part's value has not changed, just the slider's scale, so no analysis is asked for.
    showRowValue(r);
}

// Gathers everything the analysis needs into one request, so that the worker never reads the
// panel. An impedance in presented asks for trimmers that give it; the slider paths leave it
// empty.
void TunerPanel::ask(bool released, std::optional<Impedance> presented) {
    Parts& p = *p_;
    if (!p.design) {
        return;
    }
    TuneRequest request;
    request.parts = p.tuned;
    request.mode = p.trimmerMode();
    // The roots and the choices the window's analysis is made with, as the window hands them.
    request.choices = p.window.reportChoices();
    request.root = request.choices.root;
    for (const Root root : {Root::First, Root::Second}) {
        request.rootsInDesign[std::size_t(root)] = p.window.offersRoot(root);
    }
    request.choices.root = request.root;
    request.mapCentreC1 = p.mapCentre[0];
    request.mapCentreC2 = p.mapCentre[1];
    request.ranges = p.ranges;
    request.presented = presented;
    request.chain = p.chain;
    // Numbered here, in the GUI thread, so the numbers follow the order of the user's actions.
    request.sequence = ++p.asked;
    request.released = released;
    p.worker->ask(std::move(request));
}

void TunerPanel::takeResult() {
    if (std::optional<TunedAnalysis> result = p_->worker->take()) {
        p_->shown = std::move(*result);
        showResult();
    }
}

// Paints the result last stored, even one older than the last request, so the figures keep moving
// during a drag.
void TunerPanel::showResult() {
    Parts& p = *p_;
    const TunedAnalysis& a = p.shown;
    SetValueText(p.header, a.header);
    SetValueText(p.alert, a.alert);
    p.alert->setVisible(!a.alert.isEmpty());
    SetValueText(p.roots, a.rootLines.join(u"\n"_s));
    SetValueText(p.presented, a.presentedText);
    p.presented->setVisible(!a.presentedText.isEmpty());
    // The trimmers go where the copy's analysis put them: the followed root, the chart's drag.
    if (a.design && a.sequence == p.asked &&
        (p.trimmerMode() == TrimmerMode::Following || !a.presentedText.isEmpty())) {
        p.tuned.C1 = a.design->C1;
        p.tuned.C2 = a.design->C2;
        for (std::size_t r = p.rows.size() - 2; r < p.rows.size(); ++r) {
            showRowValue(r);
        }
    }
    SetValueText(p.chainLines, a.chainLines.join(u"\n"_s));
    p.chainLines->setVisible(!a.chainLines.isEmpty());
    const AnalysisReport& r = a.report;
    if (!a.design || !r.defined) {
        p.returnLoss->clear();
        p.smith->clear();
        p.map->clear();
        // Forgotten along with the cleared picture; otherwise an identical map in the next result
        // would be taken for already drawn and the figure would stay empty.
        p.mapShown = {};
        SetValueText(p.atF, a.design ? r.hint : u"Nessuna rete da analizzare per questi valori."_s);
        for (QLabel* label : p.bands) {
            SetValueText(label, {});
        }
        for (QLabel* label : p.tolerances) {
            SetValueText(label, {});
        }
        return;
    }
    const QString tuned = TunedLabel.toString();
    p.returnLoss->setXRange(r.record.fLow, r.record.fHigh);
    p.returnLoss->setYRange(0, 50);
    p.returnLoss->setCurves({{r.returnLoss, ReturnLossColour, u"perdita di ritorno, "_s + tuned}});
    p.returnLoss->setMarker(a.design->f, u"f"_s);
    std::vector<plot::ShadedBand> shades;
    for (std::size_t i = 0; i < BandRows.size(); ++i) {
        const Band& band = r.record.bands[i];
        if (band.found) {
            shades.push_back(
                {band.lowMHz, band.highMHz, QColor(0, 160, 0, BandRows[i].shadeAlpha)});
        }
        SetValueText(p.bands[i], BandRows[i].caption.toString() + u" "_s + r.bandTexts[i]);
    }
    p.returnLoss->setBands(std::move(shades));
    p.smith->setCaption(r.smithCaption + u" — "_s + tuned);
    p.smith->setTrace(r.gammas, GammaColour);
    std::vector<plot::LabelledPoint> marks;
    if (r.gammaAtF) {
        marks.push_back({*r.gammaAtF, u"f"_s, Qt::red});
    }
    p.smith->setPoints(std::move(marks));
    if (r.sourceConjugateAtF) {
        p.smith->setReference(plot::LabelledPoint{*r.sourceConjugateAtF, u"Zs* a f"_s, Qt::red});
    }
    const TrimmerGrid& map = r.record.map;
    if (map.c1Pf.empty() || map.c2Pf.empty()) {
        p.map->clear();
        p.mapShown = {};
    } else if (map.c1Pf != p.mapShown.c1Pf || map.c2Pf != p.mapShown.c2Pf ||
               !SameValues(map.returnLossDb, p.mapShown.returnLossDb)) {
        // The trimmers alone moved: the map is the same, its picture is kept.
        p.mapShown = map;
        p.map->setGrid(map.returnLossDb, int(map.c1Pf.size()), int(map.c2Pf.size()),
                       map.c1Pf.front(), map.c1Pf.back(), map.c2Pf.front(), map.c2Pf.back());
    }
    p.map->setMarker(QPointF(a.design->C1, a.design->C2));
    // Where each root of the copy's parts would put the trimmers.
    std::vector<plot::LabelledPoint> roots;
    for (std::size_t k = 0; k < a.roots.size(); ++k) {
        if (a.roots[k]) {
            roots.push_back({QPointF(a.roots[k]->C1, a.roots[k]->C2), RootMarks[k], Qt::red});
        }
    }
    p.map->setPoints(std::move(roots));
    SetValueText(p.atF, u"A f, %1: perdita di ritorno %2, perdita di disadattamento %3 dB"_s.arg(
                            tuned, DbText(r.record.atF.returnLossDb),
                            FixedText(r.record.atF.mismatchLossDb, 3)));
    SetValueText(p.tolerances[0], r.c1ToleranceText);
    SetValueText(p.tolerances[1], r.c2ToleranceText);
    // All three change at every step: painted side by side, they take as long as the slowest.
    const std::array<plot::Figure*, 3> figures{p.returnLoss, p.smith, p.map};
    plot::Figure::PaintAhead(figures);
}

// Drops the tuned values but keeps the typed spreads, the trimmers' mode and the chosen series.
void TunerPanel::restore() {
    Parts& p = *p_;
    if (!p.design) {
        return;
    }
    // Has to come before resetRows(), which lays the sliders around the working copy.
    p.tuned = *p.design;
    p.mapCentre = {p.design->C1, p.design->C2};
    // The files in force now; the worker shares their data, which no one changes.
    p.chain = std::make_shared<const ChainInputs>(p.window.chainInputs());
    resetRows();
    ask(true);
}

void TunerPanel::apply() {
    Parts& p = *p_;
    if (!p.design) {
        return;
    }
    const AppliedTexts texts = TextsToApply(*p.design, p.tuned);
    if (!texts.qBoxes.empty()) {
        // The inputs are read, changed in the Q boxes concerned and written back whole, so that
        // the other entries survive.
        AnalysisInputs inputs = p.window.inputs();
        for (const auto& [box, text] : texts.qBoxes) {
            inputs.parts.q[std::size_t(box)] = text;
        }
        p.window.setInputs(inputs);
    }
    // The remaining texts leave through the window's own signal, after the Q boxes are set.
    emit p.window.boxTextsApplied(texts.boxes);
}

void TunerPanel::dragMapTo(double c1, double c2, bool released) {
    Parts& p = *p_;
    // A drag beyond the left or lower edge can reach zero or less, which no capacitor has; NaN
    // fails the test as well.
    if (!p.design || !(c1 > 0) || !(c2 > 0)) {
        return;
    }
    p.tuned.C1 = released ? SnappedValue(c1) : c1;
    p.tuned.C2 = released ? SnappedValue(c2) : c2;
    {
        const QSignalBlocker quiet(p.mode);
        // The cross was placed by hand, so the trimmers stop following a root, as with their
        // sliders.
        p.mode->setCurrentIndex(int(TrimmerMode::Held));
    }
    for (std::size_t r = p.rows.size() - 2; r < p.rows.size(); ++r) {
        showRowValue(r);
    }
    ask(released);
}

// Sets no trimmer itself: it asks for the impedance at that point, and showResult() takes over the
// C1 and C2 that the analysis returns.
void TunerPanel::dragSmithTo(double gammaRe, double gammaIm, bool released) {
    Parts& p = *p_;
    // The reference that turns Gamma into an impedance comes from the report on show, so there
    // must be a defined one.
    if (!p.design || !p.shown.report.defined) {
        return;
    }
    {
        const QSignalBlocker quiet(p.mode);
        p.mode->setCurrentIndex(int(TrimmerMode::Held));
    }
    ask(released, ImpedanceOfGamma(gammaRe, gammaIm, p.shown.report.reference));
}

// Mouse events are acted on and still passed to the figure, hence the false; arrow keys end here
// with true.
bool TunerPanel::eventFilter(QObject* watched, QEvent* event) {
    Parts& p = *p_;
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                       type == QEvent::MouseButtonRelease;
    if (watched == p.map && mouse) {
        const auto* m = static_cast<QMouseEvent*>(event);
        const TrimmerGrid& map = p.shown.report.record.map;
        // A move carries no button of its own, so buttons() tells whether the left one is held;
        // press and release name theirs in button(). Fewer than two points on an axis would divide
        // by zero in the spacing below.
        if ((type == QEvent::MouseMove && !(m->buttons() & Qt::LeftButton)) ||
            (type != QEvent::MouseMove && m->button() != Qt::LeftButton) || map.c1Pf.size() < 2 ||
            map.c2Pf.size() < 2) {
            return false;
        }
        // Cells are centred on the grid's points: the area reaches half a cell beyond them.
        const QRectF area = p.map->plotArea();
        const double cx = (map.c1Pf.back() - map.c1Pf.front()) / double(map.c1Pf.size() - 1);
        const double cy = (map.c2Pf.back() - map.c2Pf.front()) / double(map.c2Pf.size() - 1);
        const double u = (m->position().x() - area.left()) / area.width();
        // Screen y grows downwards and C2 upwards, so the height is measured from the lower edge.
        const double v = (area.bottom() - m->position().y()) / area.height();
        // With 11 points from 10 to 20 pF a cell is 1 pF wide and the area spans 9.5 to 20.5; its
        // middle, u = 0.5, gives 9.5 + 0.5 * 11 = 15 pF.
        dragMapTo(map.c1Pf.front() - cx / 2 + u * (map.c1Pf.back() - map.c1Pf.front() + cx),
                  map.c2Pf.front() - cy / 2 + v * (map.c2Pf.back() - map.c2Pf.front() + cy),
                  type == QEvent::MouseButtonRelease);
        return false;
    }
    if (watched == p.smith && mouse) {
        const auto* m = static_cast<QMouseEvent*>(event);
        const std::optional<QPointF>& atF = p.shown.report.gammaAtF;
        if (type == QEvent::MouseButtonPress && m->button() == Qt::LeftButton && atF) {
            // The imaginary part is negated because it points up on the chart and down on the
            // screen.
            const QPointF dot =
                p.smith->chartCentre() + p.smith->chartRadius() * QPointF(atF->x(), -atF->y());
            // A press elsewhere on the chart leaves this false, so that it does not drag the
            // point.
            p.smithHeld = std::hypot(m->position().x() - dot.x(), m->position().y() - dot.y()) <=
                          SmithGrabPixels;
            return false;
        }
        if (!p.smithHeld) {
            return false;
        }
        const plot::SmithReadout readout = p.smith->readoutAt(m->position());
        const bool released = type == QEvent::MouseButtonRelease;
        // Outside the chart the position is ignored and the last point inside stands.
        if (readout.inside) {
            dragSmithTo(readout.gamma.x(), readout.gamma.y(), released);
        }
        if (released) {
            p.smithHeld = false;
        }
        return false;
    }
    if (type == QEvent::KeyPress && (watched == p.map || watched == p.smith)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int dx = key == Qt::Key_Right ? 1 : key == Qt::Key_Left ? -1 : 0;
        const int dy = key == Qt::Key_Up ? 1 : key == Qt::Key_Down ? -1 : 0;
        if (dx == 0 && dy == 0) {
            return false;
        }
        if (watched == p.map) {
            const TrimmerGrid& map = p.shown.report.record.map;
            if (map.c1Pf.size() < 2) {
                // The key is still consumed, though there is no grid to take a step from.
                return true;
            }
            const double wx = map.c1Pf.back() - map.c1Pf.front();
            const double wy = map.c2Pf.back() - map.c2Pf.front();
            // On a map from 10 to 20 pF one press moves C1 by 0.1 pF. Each press counts as
            // released, so its values are snapped at once.
            dragMapTo(p.tuned.C1 + dx * MapKeyStep * wx, p.tuned.C2 + dy * MapKeyStep * wy, true);
        } else if (const std::optional<QPointF>& atF = p.shown.report.gammaAtF) {
            dragSmithTo(atF->x() + dx * SmithKeyStep, atF->y() + dy * SmithKeyStep, true);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Makes just a button at first; the panel and its worker thread come with the first click, so a
// window whose tuner stays closed does not pay for them.
QWidget* BuildTunerPanel(QWidget* parent, AnalysisWindow& window) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(u"tunerHolder"_s);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout;
    auto* open = new QPushButton(TunerOpenText.toString(), holder);
    open->setObjectName(u"tunerOpen"_s);
    open->setAutoDefault(false);
    open->setFont(FaceFont(Face::Bold));
    line->addWidget(open);
    line->addStretch(1);
    layout->addLayout(line);
    // What the tuner starts from once it is built; until then only kept.
    struct Held {
        std::optional<Design> design;
        std::optional<TrimmerRange> c1, c2;
        // Owned by holder as its parent widget; the pointer also tells whether the tuner has been
        // built.
        TunerPanel* panel = nullptr;
    };
    // Shared by the three handlers below and kept alive by them. With holder as their context
    // object, they are disconnected when it is destroyed.
    auto held = std::make_shared<Held>();
    QObject::connect(&window, &AnalysisWindow::designShown, holder,
                     [held](const std::optional<Design>& design) {
                         held->design = design;
                         if (held->panel) {
                             held->panel->setDesign(design);
                         }
                     });
    QObject::connect(
        &window, &AnalysisWindow::rangesApplied, holder,
        [held](const std::optional<TrimmerRange>& c1, const std::optional<TrimmerRange>& c2) {
            held->c1 = c1;
            held->c2 = c2;
            if (held->panel) {
                held->panel->setRanges(c1, c2);
            }
        });
    QObject::connect(open, &QPushButton::clicked, holder, [held, holder, layout, open, &window] {
        // Later clicks show or hide the panel; its values and its worker stay as they are.
        if (held->panel) {
            held->panel->setVisible(!held->panel->isVisible());
            return;
        }
        open->setText(u"Regolazione dal vivo (mostra o nascondi)"_s);
        held->panel = new TunerPanel(holder, window);
        for (plot::Figure* figure : held->panel->findChildren<plot::Figure*>()) {
            figure->setSaving(AskSavePath); // as the window's own figures save
        }
        layout->addWidget(held->panel);
        // Ranges before the design: without a design setRanges() just stores them, and setDesign()
        // then lays out the rows once with the right travels and asks once.
        held->panel->setRanges(held->c1, held->c2);
        held->panel->setDesign(held->design);
    });
    return holder;
}

} // namespace tarvosel
