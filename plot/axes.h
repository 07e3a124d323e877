#pragma once

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QPalette>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QFont;
class QPaintDevice;
class QPainter;
class QPainterPath;
class QWidget;

namespace tarvosel::plot {
struct ShadedBand;
}

// The frame shared by the rectangular figures: ranges, ticks, the area they are drawn in, and
// the mapping between data and widget coordinates.
namespace tarvosel::plot::detail {

struct Range {
    double low = 0, high = 0;
    bool valid() const;
};

// The colour `share` of the way from a to b, channel by channel.
QColor Blend(const QColor& a, const QColor& b, double share);

// Colours taken from the palette, so the figures follow the window's scheme.
struct FigureColours {
    QColor background; // around the area
    QColor base;       // the area itself
    QColor text;
    QColor grid;
    QColor frame;
};
FigureColours ColoursOf(const QPalette& palette);

// The widget's font, sized for `device` so that its text keeps the size it has on screen in
// logical pixels (an SVG or PDF device counts other dots per inch).
QFont FontFor(const QWidget& widget, const QPaintDevice* device);

// Distance between neighbouring ticks, or `fallback` when there are fewer than two.
double TickStep(const std::vector<double>& ticks, double fallback);

struct Axes {
    Range x, y;
    std::vector<double> xTicks, yTicks;
    double xStep = 1, yStep = 1;
    QRectF area;

    double toX(double value) const;
    double toY(double value) const;
    QPointF to(double xValue, double yValue) const { return {toX(xValue), toY(yValue)}; }
    double fromX(double px) const;
    double fromY(double py) const;
    QTransform transform() const; // data to widget coordinates
    QLineF verticalAt(double px) const { return {px, area.top(), px, area.bottom()}; }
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
void PaintAxesUnder(QPainter& p, const Axes& axes, const FigureColours& colours);
void PaintAxesOver(QPainter& p, const Axes& axes, const FigureColours& colours,
                   const QString& xLabel, const QString& yLabel);

// Fills `band` the area's height; returns its left and right edges in pixels, or nothing
// (and fills nothing) where either end does not map to a finite pixel.
std::optional<std::pair<double, double>> PaintBand(QPainter& p, const Axes& axes,
                                                   const ShadedBand& band);

// Where PaintAxesOver writes the tick texts, for figures that keep their own labels off them.
std::vector<QRectF> TickTextRects(const Axes& axes, const QFontMetricsF& fm);

// Text on a translucent patch of the base colour, readable over lines and colours.
void HaloText(QPainter& p, const QRectF& box, int flags, const QString& text,
              const FigureColours& colours);

// Whether the painter sits on whole device pixels of a raster device at a whole pixel ratio,
// `bounds` at its corner: there a picture painted at that ratio and copied is what painting
// directly would give, pixel for pixel (not on an SVG or PDF, nor scaled or at 150 %).
bool OnWholePixels(QPainter& p, const QRectF& bounds);

// What a figure draws the same at every paint (a chart's grid), kept as device pixels and
// copied while nothing it depends on changes. `paint` fills `bounds` with `background`, then
// draws `draw` into the picture when `key` differs from the last one, and copies the picture
// on; the copy is pixel for pixel what `draw` would put there. It returns false, drawing
// nothing, where the painter does not sit on whole device pixels (a scaled painter, an SVG or
// PDF, a fractional pixel ratio): the caller draws directly then.
class StaticLayer {
public:
    bool paint(QPainter& p, const QRectF& bounds, const QColor& background, std::vector<double> key,
               const std::function<void(QPainter&)>& draw);

private:
    QImage image_;
    std::vector<double> key_;
};

// The tightest range of finite values, widened when empty or of zero width.
Range UsableRange(double low, double high);

} // namespace tarvosel::plot::detail
