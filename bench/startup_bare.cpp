// The floor for start-up: a plain QWidget with Form1's caption, position and client size.
#include "bench/startup_probe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    const auto mainNs = startup::MonotonicNs();
    QApplication app(argc, argv);
    QWidget window;
    startup::LikeForm1(window);
    return startup::RunUntilFirstFrame(window, mainNs);
}
