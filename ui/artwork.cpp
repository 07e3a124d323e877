#include "ui/artwork.h"

#include "ui/controls.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPainter>
#include <QPixmap>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <cmath>

namespace tarvosel {
namespace {

constexpr QRgb Yellow = qRgb(255, 255, 0);
constexpr QRgb DarkYellow = qRgb(128, 128, 0);
constexpr QRgb Black = qRgb(0, 0, 0);

// The two small sizes are 16-colour images: each pixel is transparent, black, yellow or (16
// only) the dark yellow that softens the yellow's edges. Antialiased painting tells how much
// of a pixel is yellow; this snaps that share to the palette.
void SnapToPalette(QImage& image, bool soften) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha < 128) {
                line[x] = 0;
                continue;
            }
            const double yellow = double(qRed(line[x])) / alpha; // black adds no red
            if (yellow >= (soften ? 0.75 : 0.5)) {
                line[x] = Yellow;
            } else if (soften && yellow >= 0.25) {
                line[x] = DarkYellow;
            } else {
                line[x] = Black;
            }
        }
    }
}

// Lines run along pixel centres, so a one-pixel pen covers whole pixels at 100% and whole
// device pixels at 200%.
QPointF At(double x, double y) {
    return {x + 0.5, y + 0.5};
}

void Line(QPainter& p, double x1, double y1, double x2, double y2) {
    p.drawLine(At(x1, y1), At(x2, y2));
}

void ArrowHead(QPainter& p, QPointF from, QPointF tip) {
    const QLineF shaft(tip, from);
    const double length = shaft.length();
    if (length == 0) {
        return;
    }
    const QPointF back = (from - tip) / length;
    const QPointF side(-back.y(), back.x());
    const QPointF base = tip + back * 6.0;
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF{tip, base + side * 2.5, base - side * 2.5});
    p.setBrush(Qt::NoBrush);
}

void Arrow(QPainter& p, double x1, double y1, double x2, double y2) {
    Line(p, x1, y1, x2, y2);
    ArrowHead(p, At(x1, y1), At(x2, y2));
}

void Dot(QPainter& p, double x, double y) {
    p.setBrush(Qt::black);
    p.drawEllipse(At(x, y), 2.0, 2.0);
    p.setBrush(Qt::NoBrush);
}

void Label(QPainter& p, double x, double baseline, const QString& text) {
    p.drawText(QPointF(x, baseline), text);
}

void Ground(QPainter& p, double x, double y) {
    Line(p, x - 8, y, x + 8, y);
    Line(p, x - 5, y + 3, x + 5, y + 3);
    Line(p, x - 2, y + 6, x + 2, y + 6);
    Label(p, x + 11, y + 5, QStringLiteral("0"));
}

// Plates across a vertical lead, the upper one at y.
void ShuntCapacitor(QPainter& p, double x, double y) {
    Line(p, x - 10, y, x + 10, y);
    Line(p, x - 10, y + 6, x + 10, y + 6);
}

// Turns bulging right of a lead going down from top.
void VerticalCoil(QPainter& p, double x, double top, int turns) {
    for (int i = 0; i < turns; ++i) {
        p.drawArc(QRectF(x + 0.5 - 5, top + 0.5 + 8 * i, 10, 8), 90 * 16, -180 * 16);
    }
}

// Turns bulging up from a line going right from left.
void HorizontalCoil(QPainter& p, double left, double y, int turns) {
    for (int i = 0; i < turns; ++i) {
        p.drawArc(QRectF(left + 0.5 + 12 * i, y + 0.5 - 6, 12, 12), 180 * 16, -180 * 16);
    }
}

// NPN with its base bar at x, centred on y; collector up and emitter down to the right,
// both ending at x + 12.
void Transistor(QPainter& p, double x, double y) {
    p.drawEllipse(At(x + 6, y), 16.0, 16.0);
    Line(p, x, y - 8, x, y + 8);
    Line(p, x, y - 5, x + 12, y - 14);
    Line(p, x, y + 5, x + 12, y + 14);
    ArrowHead(p, At(x, y + 5), At(x + 9.6, y + 12.2));
}

} // namespace

QImage IconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(Black));
        p.drawEllipse(QRectF(0, 0, size, size));
        // The black sectors and the rim are what is left of the black disc.
        p.setBrush(QColor(Yellow));
        const QRectF inside(1, 1, size - 2, size - 2);
        for (const int start : {60, 180, 300}) { // top, lower left, lower right
            p.drawPie(inside, start * 16, 60 * 16);
        }
    }
    if (size == 16 || size == 32) {
        SnapToPalette(image, size == 16);
    }
    return image;
}

QIcon WindowIcon() {
    QIcon icon;
    for (const int size : {16, 32, 64}) {
        icon.addPixmap(QPixmap::fromImage(IconImage(size)));
    }
    return icon;
}

void PaintSchematic(QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(QPointF(0, 0), SchematicSize), Qt::white);
    QPen pen(Qt::black, 1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QFont font = FaceFont(Face::Bold);
    font.setWeight(QFont::Normal);
    p.setFont(font);

    constexpr double Wire = 36;    // from Q1's collector to Q2's base
    constexpr double Earth = 146;  // where every branch to ground ends
    constexpr double Q1Base = 38;  // Q1's base bar
    constexpr double Q1Y = 100;    // Q1's centre
    constexpr double Rfc = 90;     // junction of the choke
    constexpr double C1 = 136;     // centre of C1's plates
    constexpr double C2 = 180;     // junction of C2
    constexpr double Look = 204;   // the two impedance arrows start here
    constexpr double LLeft = 270;  // the coil L
    constexpr double CShunt = 340; // junction of C
    constexpr double Q2Base = 376; // Q2's base bar, the end of the line

    // Q1
    Transistor(p, Q1Base, Q1Y);
    Line(p, 6, Q1Y, Q1Base, Q1Y);
    Line(p, Q1Base + 12, Q1Y - 14, Q1Base + 12, Wire);
    Line(p, Q1Base + 12, Q1Y + 14, Q1Base + 12, Earth);
    Ground(p, Q1Base + 12, Earth);
    Label(p, 8, Q1Y - 22, QStringLiteral("Q1"));

    // The line, broken by C1 and by L
    Line(p, Q1Base + 12, Wire, C1 - 3, Wire);
    Line(p, C1 + 3, Wire, LLeft, Wire);
    Line(p, LLeft + 48, Wire, Q2Base, Wire);

    // rfc down to the supply
    Dot(p, Rfc, Wire);
    Line(p, Rfc, Wire, Rfc, 60);
    VerticalCoil(p, Rfc, 60, 4);
    Line(p, Rfc, 92, Rfc, 120);
    Label(p, Rfc + 10, 80, QStringLiteral("rfc"));
    p.drawText(QRectF(Rfc - 20, 122, 41, 16), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("Vcc"));

    // C1, variable, in series
    Line(p, C1 - 3, Wire - 10, C1 - 3, Wire + 10);
    Line(p, C1 + 3, Wire - 10, C1 + 3, Wire + 10);
    Arrow(p, C1 - 13, Wire + 14, C1 + 13, Wire - 14);
    Label(p, C1 - 22, Wire - 16, QStringLiteral("C1"));

    // C2, variable, to ground
    Dot(p, C2, Wire);
    Line(p, C2, Wire, C2, 82);
    ShuntCapacitor(p, C2, 82);
    Line(p, C2, 88, C2, Earth);
    Arrow(p, C2 - 13, 99, C2 + 13, 71);
    Label(p, C2 + 14, 98, QStringLiteral("C2"));
    Ground(p, C2, Earth);

    // What node B sees: back towards Q1 above the line, on towards Q2 below it
    Label(p, Look - 2, 13, QStringLiteral("Req+j Xeq"));
    Line(p, Look + 20, 16, Look + 20, Wire - 8);
    Arrow(p, Look + 46, Wire - 8, Look, Wire - 8);
    Arrow(p, Look, Wire + 8, Look + 46, Wire + 8);
    Line(p, Look + 20, Wire + 8, Look + 20, Wire + 20);
    Label(p, Look + 6, Wire + 33, QStringLiteral("R+j X"));

    // L in series
    HorizontalCoil(p, LLeft, Wire, 4);
    Label(p, LLeft + 21, Wire - 12, QStringLiteral("L"));

    // C, fixed, to ground
    Dot(p, CShunt, Wire);
    Line(p, CShunt, Wire, CShunt, 82);
    ShuntCapacitor(p, CShunt, 82);
    Line(p, CShunt, 88, CShunt, Earth);
    Label(p, CShunt + 14, 90, QStringLiteral("C"));
    Ground(p, CShunt, Earth);

    // Q2: its base ends the line, its collector is left open
    Transistor(p, Q2Base, Wire);
    Line(p, Q2Base + 12, Wire - 14, Q2Base + 12, 4);
    Line(p, Q2Base + 12, Wire + 14, Q2Base + 12, Earth);
    Ground(p, Q2Base + 12, Earth);
    Label(p, Q2Base + 26, Wire + 28, QStringLiteral("Q2"));

    p.restore();
}

void PaintSchematic(QPainter& p, const SchematicValues& values) {
    constexpr double Top = 14; // room for the values above the line
    p.save();
    p.fillRect(QRectF(QPointF(0, 0), LabelledSchematicSize), Qt::white);
    p.translate(0, Top);
    PaintSchematic(p);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = FaceFont(Face::Default);
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(QColor(0, 60, 150));
    // Beside each name where the drawing leaves room: C to the left, clear of Q2's emitter.
    Label(p, 100, 94, values.rfc);
    Label(p, 100, 6, values.C1);
    Label(p, 194, 112, values.C2);
    Label(p, 280, 10, values.L);
    p.drawText(QRectF(230, 94, 100, 14), Qt::AlignRight | Qt::AlignVCenter, values.C);
    const double below = SchematicSize.height() + 4;
    p.drawText(QRectF(4, below, 209, 18), Qt::AlignLeft | Qt::AlignVCenter, values.q1);
    p.drawText(QRectF(213, below, 209, 18), Qt::AlignRight | Qt::AlignVCenter, values.q2);
    p.restore();
}

} // namespace tarvosel
