// The live tuner under a drag: every slider of the example design and the cross on the trimmer
// map, each through 200 positions, one input event every 8 ms (a mouse's rate), on the
// offscreen platform at 100 % and at 200 % (each scale in a process of its own). For every
// input event: the time until each of the tuner's figures has finished a paint showing that
// position or a later one (a dropped position counts with the paint that overtook it), and the
// slowest of the figures is the event's latency. The copy is analysed on one worker thread.
// Prints the median and the 99th percentile per control and over all, in ms and as fractions
// of a 60 Hz frame.
//   bench_tuner [--positions N]      (ctest's --benchmark_min_time runs a few positions)

#include "plot/figure.h"
#include "ui/analysis.h"
#include "ui/commands.h"
#include "ui/controls.h"
#include "ui/form1.h"
#include "ui/tunerpanel.h"
#include "ui/tuning.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QScrollArea>
#include <QSlider>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace tarvosel;
using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

// Drives the real tuner window with synthetic drags and measures how long each figure takes to
// catch up. RunScale builds the form, opens the analysis window and its tuner, then replays every
// control through the same loop: record an InputEvent, move, note the sequence number the panel
// asked for, pump the event loop. PaintClock, an event filter on the three figures, shares that
// event vector and fills in the paint times while the loop is being pumped. Percentile then
// condenses the samples. main runs as a parent that starts itself once per scale, and an
// environment variable tells the child to measure.
constexpr double FrameMs = 1000.0 / 60;
constexpr auto InputInterval = std::chrono::milliseconds(8);
// Entry i goes into the box of Input(i), so the order must follow Input and there must be at least
// InputCount entries.
const QStringList Example{u"20.3"_s, u"12.9"_s, u"1"_s, u"12.7"_s, u"-6.87"_s, u"1.6"_s,
                          u"5.2"_s,  u"470"_s,  u"6"_s, u"50"_s,   u"9.4"_s,   u"30"_s};
// The position in this array is the index k used for figures, perFigure and InputEvent::painted
// alike. RunScale drags the cross on entry 2, so the map has to stay last.
const std::array<QString, 3> FigureNames{u"tunerReturnLoss"_s, u"tunerSmith"_s, u"tunerMap"_s};

struct InputEvent {
    Clock::time_point at;
    std::uint64_t sequence = 0;
    std::array<double, 3> painted{}; // ms after `at`, per figure; NaN until painted
};

// Paints each figure itself, so as to know when the paint has finished, and stamps every
// input event whose position (or a later one) the finished paint shows.
class PaintClock : public QObject {
public:
    // Both references are kept: RunScale refills the same vector for each control, and the filter
    // sees the new records without being told.
    PaintClock(const TunerPanel& panel, std::vector<InputEvent>& events)
        : panel_(panel)
        , events_(events) {}
    std::array<plot::Figure*, 3> figures{};
    // Neither this nor perFigure is cleared between controls, so they gather the paints of the
    // whole run.
    std::vector<double> paintMs;
    std::array<std::vector<double>, 3> perFigure;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) {
            return QObject::eventFilter(watched, event);
        }
        // Read before painting, so that the paint is credited only with what the panel was showing
        // when it began.
        const std::uint64_t shown = panel_.shown().sequence;
        auto* widget = static_cast<QWidget*>(watched);
        // The event is sent again to the same widget, so the filter has to be off meanwhile or it
        // would call itself without end.
        widget->removeEventFilter(this);
        const Clock::time_point start = Clock::now();
        QCoreApplication::sendEvent(widget, event);
        widget->installEventFilter(this);
        const Clock::time_point done = Clock::now();
        paintMs.push_back(std::chrono::duration<double, std::milli>(done - start).count());
        // Equals figures.size() for a widget that is not one of the three; such a paint counts in
        // paintMs only.
        const std::size_t k =
            std::size_t(std::find(figures.begin(), figures.end(), widget) - figures.begin());
        if (k < figures.size()) {
            perFigure[k].push_back(paintMs.back());
        }
        // A paint showing sequence 7 also stamps 5 and 6 if they are still NaN, each measured from
        // its own time of input. A value already set is left alone, so the first sufficient paint
        // wins.
        for (InputEvent& e : events_) {
            if (k < 3 && e.sequence <= shown && std::isnan(e.painted[k])) {
                e.painted[k] = std::chrono::duration<double, std::milli>(done - e.at).count();
            }
        }
        // The widget has already painted, so the original event is stopped here; passing it on
        // would paint twice.
        return true;
    }

private:
    const TunerPanel& panel_;
    std::vector<InputEvent>& events_;
};

// Nearest rank, without interpolation, on a copy that can be sorted freely. For 200 values, p =
// 0.99 gives ceil(198) - 1 = index 197 and p = 0.5 gives index 99, the lower of the two middle
// values. With no values the result is NaN, which is printed as such.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    std::sort(values.begin(), values.end());
    const std::size_t at =
        std::min(values.size() - 1, std::size_t(std::ceil(p * values.size())) - 1);
    return values[at];
}

void Pump(Clock::time_point until) {
    while (Clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

// Gives up waiting after 10 s and returns normally, so a caller cannot tell a timeout from a
// settled panel. The extra 50 ms let events still queued, such as repaints, be handled.
void Settle(const TunerPanel& panel) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (!panel.settled() && Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    Pump(Clock::now() + std::chrono::milliseconds(50));
}

int RunScale(int positions) {
    Form1 form;
    form.findChild<QAbstractButton*>(u"Option1"_s)->click();
    for (std::size_t i = 0; i < InputCount; ++i) {
        form.setBoxText(BoxOf(Input(i)), Example[qsizetype(i)]);
    }
    form.findChild<QAbstractButton*>(u"Command2"_s)->click();
    form.findChild<QAbstractButton*>(u"Command5"_s)->click();
    AnalysisWindow* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Keeps the first analysis window found; the cast gives null for the other top-level
        // widgets.
        window = window ? window : qobject_cast<AnalysisWindow*>(top);
    }
    if (!window) {
        std::fprintf(stderr, "no analysis window\n");
        return 1;
    }
    window->resize(1500, 1100);
    window->findChild<QAbstractButton*>(u"tunerOpen"_s)->click();
    auto* panel = window->findChild<TunerPanel*>();
    auto* scroll = window->findChild<QScrollArea*>(u"analysisScroll"_s);
    if (!panel || !scroll || !QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "no tuner\n");
        return 1;
    }
    // Done before the filter is installed, so the paints of opening the tuner stay out of the
    // samples.
    Settle(*panel);

    std::vector<InputEvent> events;
    PaintClock clock(*panel, events);
    for (std::size_t k = 0; k < FigureNames.size(); ++k) {
        clock.figures[k] = panel->findChild<plot::Figure*>(FigureNames[k]);
        clock.figures[k]->installEventFilter(&clock);
    }
    auto* mode = panel->findChild<QComboBox*>(u"tunerMode"_s);

    struct Control {
        QString name;
        std::function<void()> begin, end;
        std::function<void(int i)> move;
    };
    std::vector<Control> controls;
    for (QSlider* s : panel->findChildren<QSlider*>()) {
        // Visibility is asked relative to the panel, so a slider merely scrolled out of view still
        // counts and only hidden ones are skipped.
        if (!s->isVisibleTo(panel)) {
            continue;
        }
        // Position i maps linearly from 0 to the slider's maximum, reached at i = positions - 1.
        // What is left of the name after its first 12 characters is also what the trimmer test
        // below compares with C1 and C2.
        controls.push_back(
            {s->objectName().mid(12), [s] { s->setSliderDown(true); },
             [s] { s->setSliderDown(false); },
             [s, positions](int i) { s->setSliderPosition(s->maximum() * i / (positions - 1)); }});
    }
    auto* map = clock.figures[2];
    // Captured by reference: begin sets both from the plot area as it is at that moment, and move
    // and end read them, so begin must run first.
    QPointF from, to;
    controls.push_back({u"croce sulla mappa"_s,
                        [&] {
                            const QRectF area = static_cast<plot::AxesFigure*>(map)->plotArea();
                            // Since y grows downwards, the drag runs from lower left to upper
                            // right: in a 300 by 300 area centred on (150, 150), from (50, 250) to
                            // (250, 50).
                            from = area.center() - QPointF(area.width() / 3, -area.height() / 3);
                            to = area.center() + QPointF(area.width() / 3, -area.height() / 3);
                            QTest::mousePress(map, Qt::LeftButton, {}, from.toPoint());
                        },
                        [&] { QTest::mouseRelease(map, Qt::LeftButton, {}, to.toPoint()); },
                        [&, positions](int i) {
                            const QPointF at = from + (to - from) * (double(i) / (positions - 1));
                            // A move carries no button of its own, only the left one as held down.
                            // Building the event by hand also keeps the fractional position.
                            QMouseEvent move(QEvent::MouseMove, at, map->mapToGlobal(at),
                                             Qt::NoButton, Qt::LeftButton, {});
                            QApplication::sendEvent(map, &move);
                        }});

    std::vector<double> all;
    int missing = 0;
    std::printf("%-28s %10s %10s %8s\n", "control", "median ms", "p99 ms", "p99/frame");
    for (const Control& c : controls) {
        // Parts drag with the trimmers re-solved at each step, the trimmers themselves held.
        const bool trimmer = c.name == u"C1"_s || c.name == u"C2"_s || c.name.startsWith(u"croce");
        mode->setCurrentIndex(int(trimmer ? TrimmerMode::Held : TrimmerMode::Following));
        QTest::mouseClick(panel->findChild<QWidget*>(u"tunerRestore"_s), Qt::LeftButton);
        // A widget outside the viewport gets no paint events, and without those the map's times
        // would stay NaN.
        scroll->ensureWidgetVisible(map, 0, 0);
        Settle(*panel);
        // New records hold 0 in painted, not NaN, so the filter passes over those whose turn has
        // not come; the loop sets NaN just before each move.
        events.assign(std::size_t(positions), {});
        c.begin();
        for (int i = 0; i < positions; ++i) {
            InputEvent& e = events[std::size_t(i)];
            e.painted.fill(std::numeric_limits<double>::quiet_NaN());
            e.at = Clock::now();
            c.move(i);
            // Asked after the move, so that it includes whatever request the move has caused.
            e.sequence = panel->lastAsked();
            // Counted from the input time, so the time spent in the move is part of the 8 ms.
            Pump(e.at + InputInterval);
        }
        c.end();
        // Gives the last positions time to reach the figures before their records are read.
        Settle(*panel);
        std::vector<double> latency;
        for (const InputEvent& e : events) {
            const double slowest = *std::max_element(e.painted.begin(), e.painted.end());
            // An event that some figure never showed has no latency: it is counted as missing,
            // which makes the run return 1, and its slowest value is dropped.
            if (std::any_of(e.painted.begin(), e.painted.end(),
                            [](double v) { return std::isnan(v); })) {
                ++missing;
                continue;
            }
            latency.push_back(slowest);
        }
        all.insert(all.end(), latency.begin(), latency.end());
        const double p99 = Percentile(latency, 0.99);
        std::printf("%-28s %10.2f %10.2f %8.2f\n", qPrintable(c.name), Percentile(latency, 0.5),
                    p99, p99 / FrameMs);
    }
    // From here on no paint is added to the samples, so the paint figures printed below come from
    // the drags alone.
    for (plot::Figure* figure : clock.figures) {
        figure->removeEventFilter(&clock);
    }
    const double p99 = Percentile(all, 0.99);
    std::printf("%-28s %10.2f %10.2f %8.2f\n", "all", Percentile(all, 0.5), p99, p99 / FrameMs);
    // What one position costs each side: the worker's analysis, the figures' pictures painted
    // ahead (the three side by side, as each step paints them, and each alone), and each
    // figure's paint, which copies its picture.
    std::vector<double> together;
    std::array<std::vector<double>, 3> alone;
    const auto msOf = [](const std::function<void()>& work) {
        const Clock::time_point start = Clock::now();
        work();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    plot::Figure* const* figures = clock.figures.data();
    // With 40 samples the 99th percentile is index ceil(39.6) - 1 = 39, the slowest one.
    for (int i = 0; i < 40; ++i) {
        together.push_back(msOf([&] { plot::Figure::PaintAhead({figures, 3}); }));
        for (std::size_t k = 0; k < 3; ++k) {
            alone[k].push_back(msOf([&] { plot::Figure::PaintAhead({figures + k, 1}); }));
        }
    }
    std::printf("%-28s %10.2f %10.2f\n", "figures painted ahead", Percentile(together, 0.5),
                Percentile(together, 0.99));
    for (std::size_t k = 0; k < FigureNames.size(); ++k) {
        std::printf("  %-26s %10.2f %10.2f\n", qPrintable(FigureNames[k] + u" alone"_s),
                    Percentile(alone[k], 0.5), Percentile(alone[k], 0.99));
    }
    std::printf("%-28s %10.2f %10.2f\n", "paint of one figure", Percentile(clock.paintMs, 0.5),
                Percentile(clock.paintMs, 0.99));
    for (std::size_t k = 0; k < FigureNames.size(); ++k) {
        std::printf("  %-26s %10.2f %10.2f\n", qPrintable(FigureNames[k]),
                    Percentile(clock.perFigure[k], 0.5), Percentile(clock.perFigure[k], 0.99));
    }
    TuneRequest request;
    request.parts = panel->tuned();
    request.mode = TrimmerMode::Following;
    request.mapCentreC1 = request.parts.C1;
    request.mapCentreC2 = request.parts.C2;
    std::vector<double> analysis;
    for (int i = 0; i < 50; ++i) {
        // Each call gets a slightly different inductance, so no request repeats the one before;
        // over 50 steps L grows by about 0.5 % in all.
        request.parts.L *= 1.0001;
        const Clock::time_point start = Clock::now();
        AnalyseTuned(request);
        analysis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::printf("%-28s %10.2f %10.2f\n", "analysis of one position", Percentile(analysis, 0.5),
                Percentile(analysis, 0.99));
    if (missing > 0) {
        std::printf("%d input events never shown by every figure\n", missing);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int positions = 200;
    for (int i = 1; i < argc; ++i) {
        // Compares the first 20 characters only, so the form with "=value" matches too; the value
        // itself is ignored.
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) {
            positions = 12;
        } else if (std::strcmp(argv[i], "--positions") == 0 && i + 1 < argc) {
            // At least 2, because the moves divide by positions - 1. Text that is not a number
            // reads as 0 and becomes 2 as well.
            positions = std::max(2, std::atoi(argv[++i]));
        }
    }
    // Set only in the child's command line below. The Qt variables must be in place before
    // QApplication is constructed, and a platform chosen by the caller is kept.
    if (const char* scale = std::getenv("TARVOSEL_BENCH_SCALE")) {
        qputenv("QT_SCALE_FACTOR", scale);
        if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        QApplication app(argc, argv);
        std::printf("== %s %%\n", std::string(scale) == "2" ? "200" : "100");
        return RunScale(positions);
    }
    // Each scale in a process of its own: the toolkit takes its scale once.
    int status = 0;
    for (const char* scale : {"1", "2"}) {
        std::string command = "TARVOSEL_BENCH_SCALE=" + std::string(scale) + " '" + argv[0] +
                              "' --positions " + std::to_string(positions);
        std::fflush(stdout);
        // Combined with OR, so the second scale runs even if the first failed and neither failure
        // is lost.
        status |= std::system(command.c_str());
    }
    // On POSIX, system returns a wait status, not an exit code: a child's exit 1 arrives as 256,
    // whose low byte is 0, so returning it directly would look like success.
    return status == 0 ? 0 : 1;
}
