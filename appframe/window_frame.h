#pragma once

#include "appframe/identity.h"

#include <QRect>
#include <QStringView>

// The window's own caption and place, apart from its controls so that the bare start-up
// windows can take the same ones without linking the window.

namespace tarvosel {

// Positions and sizes are in 1/1440 inch; 15 units make one logical pixel.
inline constexpr int UnitsPerPixel = 15;

struct Frame {
    int left, top, width, height;
};

inline constexpr QStringView WindowTitle = ApplicationCaption;

// The client area, from the screen's top-left corner.
inline constexpr Frame WindowFrame{1140, 1740, 13665, 7845};

constexpr QRect InPixels(const Frame& frame) {
    return {frame.left / UnitsPerPixel, frame.top / UnitsPerPixel, frame.width / UnitsPerPixel,
            frame.height / UnitsPerPixel};
}

constexpr bool OnPixelGrid(const Frame& frame) {
    return frame.left % UnitsPerPixel == 0 && frame.top % UnitsPerPixel == 0 &&
           frame.width % UnitsPerPixel == 0 && frame.height % UnitsPerPixel == 0;
}
static_assert(OnPixelGrid(WindowFrame), "a window that is not a whole pixel would blur at 96 dpi");

} // namespace tarvosel
