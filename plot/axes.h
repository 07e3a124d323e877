#pragma once

#include <QColor>
#include <QFontMetricsF>
#include <QPalette>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <vector>

class QPainter;
class QPainterPath;

// The frame shared by the rectangular figures: ranges, ticks, the area they are drawn in, and
// the mapping between data and widget coordinates.
namespace plot::detail {

struct Range {
    double low = 0, high = 0;
    bool valid() const;
};

// Colours taken from the palette, so the figures follow the window's scheme.
struct Ink {
    QColor background; // around the area
    QColor base;       // the area itself
    QColor text;
    QColor grid;
    QColor frame;
};
Ink InkOf(const QPalette& palette);

struct Axes {
    Range x, y;
    std::vector<double> xTicks, yTicks;
    double xStep = 1, yStep = 1;
    QRectF area;

    double toX(double value) const;
    double toY(double value) const;
    QPointF to(double xValue, double yValue) const { return {toX(xValue), toY(yValue)}; }
    double fromX(double px) const;
    QTransform transform() const; // data to widget coordinates
};

// Runs of finite points as separate subpaths: an undefined point breaks the line. Segments are
// cut to `visible` (widget coordinates) first, as the paint engine drops lines that reach far
// beyond the device.
QPainterPath BrokenLine(const std::vector<QPointF>& points, const QTransform& toWidget,
                        const QRectF& visible);

// Ticks and margins for text in `fm`, leaving `rightReserve` pixels right of the area and
// `topReserve` above it free.
Axes LayOut(const QRectF& bounds, const QFontMetricsF& fm, Range x, Range y, bool xLabel,
            bool yLabel, double rightReserve = 0, double topReserve = 0);

// Background, grid, frame, tick texts and axis labels; the area's inside is left to the figure
// but filled with the base colour first.
void PaintAxesUnder(QPainter& p, const Axes& axes, const Ink& ink);
void PaintAxesOver(QPainter& p, const Axes& axes, const Ink& ink, const QString& xLabel,
                   const QString& yLabel);

// Text on a translucent patch of the base colour, readable over lines and colours.
void HaloText(QPainter& p, const QRectF& box, int flags, const QString& text, const Ink& ink);

// The tightest range of finite values, widened when empty or of zero width.
Range Span(double low, double high);

} // namespace plot::detail
