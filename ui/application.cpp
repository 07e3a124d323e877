#include "ui/application.h"

#include "appframe/identity.h"
#include "ui/artwork.h"
#include "ui/controls.h"
#include "ui/filedialogs.h"

#include <QApplication>
#include <QFont>
#include <QObject>
#include <QString>
#include <QTimer>

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

#include <cstdlib>
#include <initializer_list>
#include <system_error>
#include <thread>

namespace tarvosel {
namespace {

bool FontDebugging() {
    const char* debug = std::getenv("FC_DEBUG");
    return debug && *debug;
}

// What fontconfig's own start does, less its parse-only pass over the templates in conf.avail,
// which only a configuration tool reads (about a millisecond). The same files are read, so the
// system's and the user's fonts.conf, FONTCONFIG_FILE and FONTCONFIG_PATH all count. Wherever
// fontconfig would have to repair or explain the configuration (no cache directory, a file it
// cannot read, FC_DEBUG), nothing is returned and the toolkit's FcInit does all of it as before.
FcConfig* ReadFontConfiguration() {
    FcConfig* config = FcConfigCreate();
    if (!config) {
        return nullptr;
    }
    bool usable = FcConfigParseAndLoad(config, nullptr, FcTrue);
    if (usable) {
        FcStrList* cacheDirs = FcConfigGetCacheDirs(config);
        usable = cacheDirs && FcStrListNext(cacheDirs);
        if (cacheDirs) {
            FcStrListDone(cacheDirs);
        }
    }
    if (!usable || !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

// A platform theme that brings GTK, cairo or pango may have started fontconfig already; its
// configuration is then left as it is.
bool OthersMayUseFontconfig() {
    for (const char* library : {"libgtk-3.so.0", "libcairo.so.2", "libpangoft2-1.0.so.0"}) {
        if (void* loaded = dlopen(library, RTLD_LAZY | RTLD_NOLOAD)) {
            dlclose(loaded);
            return true;
        }
    }
    return false;
}

// The configuration read on a thread of its own while the toolkit connects to the display.
struct EarlyFontConfiguration {
    std::thread reader;
    FcConfig* config = nullptr;
    ~EarlyFontConfiguration() {
        if (reader.joinable()) {
            reader.join();
        }
    }
};

EarlyFontConfiguration& Early() {
    static EarlyFontConfiguration early;
    return early;
}

void UseFontConfiguration() {
    EarlyFontConfiguration& early = Early();
    FcConfig* config = nullptr;
    if (early.reader.joinable()) {
        early.reader.join();
        config = early.config;
    } else if (!FontDebugging()) {
        config = ReadFontConfiguration();
    }
    if (!config) {
        return;
    }
    if (OthersMayUseFontconfig()) {
        FcConfigDestroy(config); // never made current, so nobody else holds it
        return;
    }
    // From here on the library owns it, as it would own the one FcInit makes; it is never freed.
    FcConfigSetCurrent(config);
}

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

void StartReadingFontConfiguration() {
    EarlyFontConfiguration& early = Early();
    if (early.reader.joinable() || FontDebugging()) {
        return;
    }
    try {
        early.reader = std::thread([&early] { early.config = ReadFontConfiguration(); });
    } catch (const std::system_error&) {
        // No thread to spare: SetUpApplication reads it in its turn.
    }
}

void SetUpApplication() {
    UseFontConfiguration();
    QApplication::setApplicationName(ApplicationName.toString());
    // No display name of its own: Qt would append it to the title of every window whose title
    // does not end with it ("Tarvosel — analisi — Tarvosel"); the name serves where one is asked.
    // Ties the window to the installed desktop entry and its icon (Wayland, docks).
    QGuiApplication::setDesktopFileName(ApplicationId.toString());
    // Message boxes take the window's icon from here too.
    QApplication::setWindowIcon(WindowIcon());
    BuildUnderWindowFace();
    // The toolkit's Italian texts wait for the first dialog or context menu.
    PrepareStandardTextsOnFirstContextMenu();
}

} // namespace tarvosel
