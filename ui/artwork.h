#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>

class QPainter;

// The program's two drawings, painted from vectors so they stay sharp at any scale.

namespace tarvosel {

// The disc of six sectors on a transparent square of size x size pixels. 16 and 32 are the
// window icon's own sizes; other sizes draw the same figure smoothly.
QImage IconImage(int size);

// IconImage at 16, 32 and their double sizes for high-density screens.
QIcon WindowIcon();

// The interstage network, black on white, in a box of SchematicSize logical pixels whose
// top-left corner is the painter's origin.
inline constexpr QSize SchematicSize{426, 169};
void PaintSchematic(QPainter& painter);

} // namespace tarvosel
