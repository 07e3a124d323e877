#include "application.h"

#include "artwork.h"

#include <QApplication>
#include <QString>

namespace tarvosel {

void SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Tarvosel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarvosel"));
    // Ties the window to the installed desktop entry and its icon (Wayland, docks).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Tarvosel"));
    // Message boxes take the window's icon from here too.
    QApplication::setWindowIcon(WindowIcon());
}

} // namespace tarvosel
