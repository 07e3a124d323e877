// Writes the window's own icon as the PNG files of the installed icon theme, so the desktop
// shows the same pixels as the title bar.
//   render_icon SIZE FILE [SIZE FILE ...]

#include "artwork.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

int main(int argc, char* argv[]) {
    if (argc < 3 || argc % 2 == 0) {
        std::fputs("usage: render_icon SIZE FILE [SIZE FILE ...]\n", stderr);
        return 2;
    }
    std::vector<std::pair<int, QString>> icons;
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* text = argv[i];
        const char* end = text + std::strlen(text);
        int size = 0;
        const auto [next, error] = std::from_chars(text, end, size);
        if (error != std::errc() || next != end || size <= 0) {
            std::fprintf(stderr, "render_icon: bad size '%s'\n", text);
            return 2;
        }
        icons.emplace_back(size, QString::fromLocal8Bit(argv[i + 1]));
    }

    QGuiApplication app(argc, argv);
    for (const auto& [size, file] : icons) {
        const QImage image = tarvosel::IconImage(size);
        if (image.width() != size || image.height() != size || !image.hasAlphaChannel()) {
            std::fprintf(stderr, "render_icon: IconImage(%d) is %dx%d%s\n", size, image.width(),
                         image.height(), image.hasAlphaChannel() ? "" : " without alpha");
            return 1;
        }
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
