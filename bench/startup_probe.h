#pragma once

#include "appframe/window_frame.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QWidget>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// Shared by the start-up probes (startup_bare, startup_caption, startup_form1). Each prints one
// line at its window's first frame:
//   main_ns=<CLOCK_MONOTONIC at main> frame_ns=<CLOCK_MONOTONIC at first frame>
//   cpu_us=<user + system CPU time so far> maxrss_kb=<peak resident memory so far>
// and ends there: tearing down adds nothing a user waits for, and would blur a profile. The clock
// is system-wide, so startup_compare, which reads it just before it spawns the probe, gets
// exec-to-main and main-to-frame without telling the probe anything.

namespace startup {

inline std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The top-level widget's paint event comes first in a repaint of the whole window; the
// children paint and the backing store is flushed to the window in the same call, so an
// event posted from here runs once the first frame has gone out.
class FirstFrameProbe : public QObject {
public:
    explicit FirstFrameProbe(std::int64_t mainNs)
        : mainNs_(mainNs) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QMetaObject::invokeMethod(this, &FirstFrameProbe::Report, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Report() {
        const std::int64_t frameNs = MonotonicNs();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long long cpuUs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000LL +
                                usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
        std::printf("main_ns=%lld frame_ns=%lld cpu_us=%lld maxrss_kb=%ld\n",
                    static_cast<long long>(mainNs_), static_cast<long long>(frameNs), cpuUs,
                    usage.ru_maxrss);
        std::fflush(stdout);
        std::_Exit(0);
    }

    std::int64_t mainNs_;
    bool seen_ = false;
};

// The bare windows take Form1's caption, position and client size, so only the contents differ.
inline void LikeForm1(QWidget& window) {
    window.setWindowTitle(tarvosel::WindowTitle.toString());
    window.setGeometry(tarvosel::InPixels(tarvosel::WindowFrame));
}

inline int RunUntilFirstFrame(QWidget& window, std::int64_t mainNs) {
    FirstFrameProbe probe(mainNs);
    window.installEventFilter(&probe);
    window.show();
    QApplication::exec();
    return 1; // the probe reports and exits at the first frame; getting here means no frame came
}

} // namespace startup
