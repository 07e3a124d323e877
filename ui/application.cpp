#include "application.h"

#include "artwork.h"

#include <QApplication>
#include <QString>

namespace tarvosel {

void SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Tarvosel"));
    // No display name of its own: Qt would append it to the title of every window whose title
    // does not end with it ("Tarvosel — analisi — Tarvosel"); the name serves where one is asked.
    // Ties the window to the installed desktop entry and its icon (Wayland, docks).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Tarvosel"));
    // Message boxes take the window's icon from here too.
    QApplication::setWindowIcon(WindowIcon());
}

} // namespace tarvosel
