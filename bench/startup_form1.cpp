// The real window, started the way app/main.cpp starts it, up to its first frame.
#include "artwork.h"
#include "form1.h"
#include "startup_probe.h"

#include <QApplication>
#include <QString>

int main(int argc, char* argv[]) {
    const auto mainNs = startup::MonotonicNs();
    QApplication app(argc, argv);
    // Keep in step with app/main.cpp: everything it does before show() counts.
    QApplication::setApplicationName(QStringLiteral("Tarvosel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarvosel"));
    QApplication::setWindowIcon(tarvosel::WindowIcon());
    tarvosel::Form1 form;
    return startup::RunUntilFirstFrame(form, mainNs);
}
