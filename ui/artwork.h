#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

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

// The same network with each part's value beside its name, and Q1's and Q2's in a line below,
// in a box of LabelledSchematicSize.
struct SchematicValues {
    QString rfc, C1, C2, L, C; // "470 nH"
    QString q1, q2;            // "Q1: RL 50 Ω, CL 3 pF, Ls 1 nH"
};
inline constexpr QSize LabelledSchematicSize{426, 169 + 14 + 22};
void PaintSchematic(QPainter& painter, const SchematicValues& values);

} // namespace tarvosel
