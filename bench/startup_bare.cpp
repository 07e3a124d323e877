// The floor for start-up: a plain QWidget with Form1's caption, position and client size.
#include "startup_probe.h"

#include <QApplication>
#include <QString>
#include <QWidget>

int main(int argc, char* argv[]) {
    const auto mainNs = startup::MonotonicNs();
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tarvosel"));
    window.setGeometry(1140 / 15, 1740 / 15, 13665 / 15, 7845 / 15);
    return startup::RunUntilFirstFrame(window, mainNs);
}
