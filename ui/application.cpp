#include "application.h"

#include "artwork.h"
#include "controls.h"

#include <QApplication>
#include <QFont>
#include <QObject>
#include <QString>
#include <QTimer>

#if TARVOSEL_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#endif

namespace tarvosel {
namespace {

#if TARVOSEL_HAVE_FONTCONFIG
// What fontconfig's own start does, less its parse-only pass over the templates in conf.avail,
// which only a configuration tool reads (about a millisecond). The same files are read, so the
// system's and the user's fonts.conf, FONTCONFIG_FILE and FONTCONFIG_PATH all count. Wherever
// fontconfig would have to repair or explain the configuration (no cache directory, a file it
// cannot read, FC_DEBUG), the toolkit's FcInit is left to do all of it as before.
void LoadFontConfiguration() {
    if (const char* debug = std::getenv("FC_DEBUG"); debug && *debug) {
        return;
    }
    FcConfig* config = FcConfigCreate();
    if (!config) {
        return;
    }
    bool usable = FcConfigParseAndLoad(config, nullptr, FcTrue);
    if (usable) {
        FcStrList* cacheDirs = FcConfigGetCacheDirs(config);
        usable = cacheDirs && FcStrListNext(cacheDirs);
        if (cacheDirs) {
            FcStrListDone(cacheDirs);
        }
    }
    usable = usable && FcConfigBuildFonts(config);
    if (!usable) {
        FcConfigDestroy(config);
        return;
    }
    // From here on the library owns it, as it would own the one FcInit makes; it is never freed.
    FcConfigSetCurrent(config);
}
#endif

// A text box lays out its (empty) text in the application's font before it takes its own; with
// the platform's "Sans Serif" there, that costs a fallback search and a face the window never
// shows. So the window is built under its own face, and dialogs get the platform's back after.
// The face is complete, so the window's fonts resolve the same under either.
void BuildUnderWindowFace() {
    const QFont platform = QApplication::font();
    QApplication::setFont(FaceFont(Face::Default).resolve(platform));
    QTimer::singleShot(0, qApp, [platform] { QApplication::setFont(platform); });
}

} // namespace

void SetUpApplication() {
#if TARVOSEL_HAVE_FONTCONFIG
    LoadFontConfiguration();
#endif
    QApplication::setApplicationName(QStringLiteral("Tarvosel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarvosel"));
    // Ties the window to the installed desktop entry and its icon (Wayland, docks).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Tarvosel"));
    // Message boxes take the window's icon from here too.
    QApplication::setWindowIcon(WindowIcon());
    BuildUnderWindowFace();
}

} // namespace tarvosel
