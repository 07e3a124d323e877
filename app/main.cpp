#include "application.h"
#include "form1.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    // Qt aborts with a core dump when there is no display; a user deserves one plain line.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs(
            "tarvosel: no display found; on a machine without one run: xvfb-run -a tarvosel\n",
            stderr);
        return 1;
    }
    tarvosel::StartReadingFontConfiguration();
    QApplication app(argc, argv);
    tarvosel::SetUpApplication();
    tarvosel::Form1 form;
    form.show();
    return app.exec();
}
