// The bare window with one caption: what showing any text at all costs (fontconfig, the font
// database and one font), which no window with a single word on it avoids.
#include "bench/startup_probe.h"

#include "appframe/identity.h"

#include <QApplication>
#include <QLabel>
#include <QString>
#include <QWidget>

int main(int argc, char* argv[]) {
    const auto mainNs = startup::MonotonicNs();
    QApplication app(argc, argv);
    QWidget window;
    startup::LikeForm1(window);
    auto* caption = new QLabel(tarvosel::ApplicationCaption.toString(), &window);
    caption->move(8, 8);
    return startup::RunUntilFirstFrame(window, mainNs);
}
