#include "ui/application.h"
#include "ui/form1.h"

#include <QApplication>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// When no platform can start (a DISPLAY nobody answers on, a missing plugin) Qt prints several
// lines and aborts with a core dump. Its start-up messages are held until QApplication stands,
// so that end becomes one plain line naming the first cause.
QtMessageHandler qtHandler = nullptr;
std::vector<std::pair<QtMsgType, QString>> startupMessages;

void HoldStartupMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtFatalMsg) {
        startupMessages.emplace_back(type, text);
        return;
    }
    const QString& cause = startupMessages.empty() ? text : startupMessages.front().second;
    std::fprintf(stderr, "tarvosel: cannot open the window: %s\n", qUtf8Printable(cause));
    std::_Exit(1);
}

} // namespace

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
    qtHandler = qInstallMessageHandler(HoldStartupMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    for (const auto& [type, text] : startupMessages) {
        qtHandler(type, QMessageLogContext(), text);
    }
    tarvosel::SetUpApplication();
    tarvosel::Form1 form;
    form.show();
    // tarvosel FILE: the design opens over the shown window, so that a refusal's message sits
    // on it. QApplication has taken its own options out of argv by now.
    if (argc > 1) {
        form.openDesignFile(QFile::decodeName(argv[1]));
    }
    return app.exec();
}
