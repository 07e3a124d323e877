// The real window, started the way app/main.cpp starts it, up to its first frame.
#include "bench/startup_probe.h"
#include "ui/application.h"
#include "ui/form1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    const auto mainNs = startup::MonotonicNs();
    tarvosel::StartReadingFontConfiguration();
    QApplication app(argc, argv);
    tarvosel::SetUpApplication();
    tarvosel::Form1 form;
    return startup::RunUntilFirstFrame(form, mainNs);
}
