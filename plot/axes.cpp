/*
 * Chooses ticks, margins and the plot rectangle for a rectangular figure, and paints its frame,
 * grid and texts. LayOut comes first: it picks ticks with NiceTicks, measures their texts with
 * TickText and returns an Axes, which then maps between data and widget coordinates.
 * AxesFigure::paintFigure drives a paint: ground and grid, the figure's own paintInside clipped to
 * the area, then frame and texts on top. BrokenLine cuts curves to the visible part, and
 * StaticLayer keeps a picture that is copied until its key changes.
 */
#include "plot/axes.h"
#include "plot/figures.h"

#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

namespace tarvosel::plot {

// Divides the range into about target steps and rounds the step to 1, 2 or 5 times a power of ten;
// the ticks are its multiples inside the range. For 0 to 10 with target 5 the raw step is 2,
// giving 0, 2, 4, 6, 8, 10. Reversed ends are swapped, equal ends give one tick, and an end that
// is not finite gives an empty list.
std::vector<double> NiceTicks(double low, double high, int target) {
    if (!std::isfinite(low) || !std::isfinite(high)) {
        return {};
    }
    if (low > high) {
        std::swap(low, high);
    }
    if (low == high) {
        return {low};
    }
    target = std::max(target, 1);
    // Halves first, so that the widest ranges of doubles do not overflow.
    const double raw = (high / 2 - low / 2) / target * 2;
    if (!std::isfinite(raw) || raw <= 0) {
        return {low, high};
    }
    // A raw step of 0.8 has magnitude 0.1 and fraction 8, which is past 7.5, so the step becomes
    // 10 times 0.1, that is 1.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    const double step = magnitude * (fraction < 1.5   ? 1
                                     : fraction < 3.5 ? 2
                                     : fraction < 7.5 ? 5
                                                      : 10);
    // Near the limits of double the power of ten can underflow to 0 or the product overflow, and
    // no ticks can be counted in such a step.
    if (!std::isfinite(step) || step <= 0) {
        return {low, high};
    }
    const double first = std::ceil(low / step);
    const double slack = step * 1e-9;
    std::vector<double> ticks;
    // Counting in whole steps from the first tick cannot stall where adding a step to a large
    // value would round back to it; the cap is only there for steps below the doubles' grain.
    for (int i = 0; i <= 4 * target + 4; ++i) {
        double tick = (first + i) * step;
        // The slack admits a last tick that rounding has pushed just past high; the clamp below
        // brings it back onto the end.
        if (tick > high + slack) {
            break;
        }
        // Rounding may put a tick a hair outside an end that is itself round.
        tick = std::clamp(tick, low, high);
        if (std::abs(tick) < slack) {
            tick = 0; // no "-0" from rounding
        }
        if (ticks.empty() || tick > ticks.back()) {
            ticks.push_back(tick);
        }
    }
    // A step wider than the range may have no multiple in it: 0.1 to 0.9 with target 1 gets step
    // 1, whose first tick lies past the end.
    if (ticks.empty()) {
        ticks.push_back(low);
    }
    return ticks;
}

// The step sets the precision, so that neighbouring ticks are written alike: with step 0.25 the
// value 1 reads 1.00. Large values, tiny steps and a step that is not finite use the general
// format, which may show an exponent. A value that is not finite gives an empty text.
QString TickText(double value, double step) {
    if (!std::isfinite(value)) {
        return {};
    }
    char buffer[64];
    std::to_chars_result result;
    step = std::abs(step);
    const double size = std::max(std::abs(value), step);
    if (size >= 1e7 || (step > 0 && step < 1e-6) || !std::isfinite(step)) {
        // Enough significant digits that neighbouring ticks still read differently.
        int digits = 6;
        if (step > 0 && std::isfinite(step)) {
            const double scale = std::floor(std::log10(step));
            int stepDigits = 1;
            for (double m = step / std::pow(10.0, scale); stepDigits < 4; ++stepDigits, m *= 10) {
                if (std::abs(m - std::round(m)) <= 1e-6 * m) {
                    break;
                }
            }
            // Digits from the value's leading place down to the step's last one. Step 2.5e6 has
            // scale 6 and two digits of its own (2.5 is not whole, 25 is), so 1.25e7 gets 7 - 6 +
            // 2 = 3 digits and reads 1.25e+07.
            digits = std::clamp(int(std::floor(std::log10(size)) - scale) + stepDigits, 1, 17);
        }
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                               digits);
    } else {
        // As many decimals as the step needs: 0.25 needs two, 5 needs none.
        int decimals = 0;
        if (step > 0) {
            // Step 0.25 is tried as 0.25, 2.5 and 25; the third is whole, so two decimals. The
            // tolerance absorbs rounding in the repeated multiplication.
            for (double scaled = step; decimals < 9; ++decimals, scaled *= 10) {
                if (std::abs(scaled - std::round(scaled)) <= 1e-6 * scaled) {
                    break;
                }
            }
        }
        if (std::abs(value) < 0.5 * std::pow(10.0, -decimals)) {
            value = 0; // no "-0.0"
        }
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                               decimals);
    }
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    return text.replace(QLatin1Char('-'), QChar(0x2212)); // the minus sign, as printed
}

namespace detail {

bool Range::valid() const {
    return std::isfinite(low) && std::isfinite(high) && low < high;
}

// Axes divides by the range's width, so equal ends are spread: 5 becomes 4.5 to 5.5, and 0 becomes
// -1 to 1. Reversed ends, or ends that are not finite, fall back to 0 to 1.
Range UsableRange(double low, double high) {
    if (!std::isfinite(low) || !std::isfinite(high) || low > high) {
        return {0, 1};
    }
    if (low == high) {
        const double pad = low == 0 ? 1 : std::abs(low) * 0.1;
        return {low - pad, high + pad};
    }
    return {low, high};
}

QColor Blend(const QColor& a, const QColor& b, double share) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share),
                            float(a.greenF() + (b.greenF() - a.greenF()) * share),
                            float(a.blueF() + (b.blueF() - a.blueF()) * share));
}

// Points turn into pixels through the device's dots per inch, so the size is scaled by the ratio:
// 12 points at 96 become 16 points at 72, both 16 pixels. A font sized in pixels reports -1 points
// and is left as it is.
QFont FontFor(const QWidget& widget, const QPaintDevice* device) {
    QFont font = widget.font();
    const int own = widget.logicalDpiY();
    const int theirs = device != nullptr ? device->logicalDpiY() : own;
    if (theirs > 0 && theirs != own && font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * own / theirs);
    }
    return font;
}

double TickStep(const std::vector<double>& ticks, double fallback) {
    return ticks.size() >= 2 ? ticks[1] - ticks[0] : fallback;
}

namespace {

constexpr double TickLength = 4;
constexpr double Gap = 3;

// PaintAxesOver and TickTextRects both take their boxes from this helper and the next, so the
// reported rectangles agree with the painted texts.
QRectF XTickTextRect(const Axes& axes, double tick, double line) {
    return QRectF(axes.toX(tick) - 50, axes.area.bottom() + TickLength, 100, line);
}

QRectF YTickTextRect(const Axes& axes, double tick, double line) {
    return QRectF(axes.area.left() - TickLength - Gap - 200, axes.toY(tick) - line / 2, 200, line);
}

} // namespace

FigureColours ColoursOf(const QPalette& palette) {
    FigureColours colours;
    colours.background = palette.color(QPalette::Window);
    colours.base = palette.color(QPalette::Base);
    colours.text = palette.color(QPalette::WindowText);
    colours.grid = Blend(colours.base, colours.text, 0.14);
    colours.frame = Blend(colours.base, colours.text, 0.55);
    return colours;
}

// With x from 0 to 10 over an area from 50 to 250, the value 2.5 gives 50 + 0.25 * 200 = 100.
// Values outside the range land outside the area. A range of zero width would divide by zero,
// which is why LayOut replaces invalid ones.
double Axes::toX(double value) const {
    return area.left() + (value - x.low) / (x.high - x.low) * area.width();
}

double Axes::toY(double value) const {
    return area.bottom() - (value - y.low) / (y.high - y.low) * area.height();
}

double Axes::fromX(double px) const {
    return x.low + (px - area.left()) / area.width() * (x.high - x.low);
}

double Axes::fromY(double py) const {
    return y.low + (area.bottom() - py) / area.height() * (y.high - y.low);
}

// The mapping of toX and toY as a matrix: left + (value - low) * sx has scale sx and offset left -
// low * sx. sy is negative because widget y grows downwards. A change to toX or toY must be made
// here too.
QTransform Axes::transform() const {
    const double sx = area.width() / (x.high - x.low);
    const double sy = -area.height() / (y.high - y.low);
    return QTransform(sx, 0, 0, sy, area.left() - x.low * sx, area.bottom() - y.low * sy);
}

namespace {

// Where the segment from a to b crosses the line x = at (or y = at), interpolated from the
// nearer end: from a point far out, a + t (b - a) would lose every digit of the crossing.
QPointF Crossing(QPointF a, QPointF b, bool alongX, double at) {
    // The crossed coordinate is returned as given, so the cut lies exactly on the edge. From (0,
    // 0) to (10, 20) at x = 4, a is nearer and y is 0 + 4 * 2 = 8. A segment parallel to the edge
    // would divide by zero; Inside returns before calling this for one.
    if (alongX) {
        const QPointF& from = std::abs(at - a.x()) < std::abs(at - b.x()) ? a : b;
        return {at, from.y() + (at - from.x()) * ((b.y() - a.y()) / (b.x() - a.x()))};
    }
    const QPointF& from = std::abs(at - a.y()) < std::abs(at - b.y()) ? a : b;
    return {from.x() + (at - from.y()) * ((b.x() - a.x()) / (b.y() - a.y())), at};
}

struct Clipped {
    QPointF from, to;
    bool cutAtStart = false, cutAtEnd = false;
};

// The part of the segment from a to b inside `box`, if any (Liang and Barsky's clipping).
std::optional<Clipped> Inside(QPointF a, QPointF b, const QRectF& box) {
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    if (!std::isfinite(dx) || !std::isfinite(dy)) {
        return std::nullopt;
    }
    double enter = 0, leave = 1;
    Clipped part{a, b};
    // enter and leave are shares of the way from a to b. towards is the movement out through the
    // edge, room the distance from a to it. For x from -5 to 15 and a box from 0 to 10, the left
    // edge has -20 and -5, so enter becomes 0.25; the right has 20 and 15, so leave becomes 0.75.
    const auto edge = [&](double towards, double room, bool alongX, double at) {
        if (towards == 0) {
            return room >= 0;
        }
        const double t = room / towards;
        if (towards < 0 && t > enter) {
            enter = t;
            part.from = Crossing(a, b, alongX, at);
            part.cutAtStart = true;
        } else if (towards > 0 && t < leave) {
            leave = t;
            part.to = Crossing(a, b, alongX, at);
            part.cutAtEnd = true;
        }
        // An entry after the exit means the segment misses the box, and the remaining edges are
        // skipped. Equality keeps a segment that just touches a corner.
        return enter <= leave;
    };
    if (edge(-dx, a.x() - box.left(), true, box.left()) &&
        edge(dx, box.right() - a.x(), true, box.right()) &&
        edge(-dy, a.y() - box.top(), false, box.top()) &&
        edge(dy, box.bottom() - a.y(), false, box.bottom())) {
        return part;
    }
    return std::nullopt;
}

} // namespace

// Clipping is done in data coordinates, so toWidget must be invertible. A new subpath starts where
// the line does not continue from the previous point: with a box from 0 to 10 and points inside
// its height at x 1, 12 and 8, the path moves to 1, draws to 10, moves to 10 again and draws to 8.
QPainterPath BrokenLine(const std::vector<QPointF>& points, const QTransform& toWidget,
                        const QRectF& visible) {
    QPainterPath path;
    const QRectF box = toWidget.inverted().mapRect(visible);
    bool joined = false; // the path ends at the previous data point
    const QPointF* previous = nullptr;
    for (const QPointF& point : points) {
        if (!std::isfinite(point.x()) || !std::isfinite(point.y())) {
            previous = nullptr;
            joined = false;
            continue;
        }
        if (previous == nullptr) {
            previous = &point;
            joined = box.contains(point);
            if (joined) {
                path.moveTo(toWidget.map(point));
            }
            continue;
        }
        const auto part = Inside(*previous, point, box);
        previous = &point;
        if (!part) {
            joined = false;
            continue;
        }
        if (!joined || part->cutAtStart) {
            path.moveTo(toWidget.map(part->from));
        }
        path.lineTo(toWidget.map(part->to));
        joined = !part->cutAtEnd;
    }
    return path;
}

// The order matters: the left margin needs the widths of the y tick texts, so the y ticks are
// chosen first, from the full height; the area's width then sets the number of x ticks. A height
// of 400 with lines of 16 gives (400 - 48) / 48, a target of 7 y ticks.
Axes LayOut(const QRectF& bounds, const QFontMetricsF& fm, Range x, Range y, bool xLabel,
            bool yLabel, double rightReserve, double topReserve) {
    Axes axes;
    axes.x = x.valid() ? x : UsableRange(x.low, x.high);
    axes.y = y.valid() ? y : UsableRange(y.low, y.high);
    const double line = fm.height();
    // About one y tick per three lines of text and one x tick per ten characters.
    axes.yTicks = NiceTicks(axes.y.low, axes.y.high,
                            std::clamp(int((bounds.height() - 3 * line) / (3 * line)), 2, 10));
    axes.yStep = TickStep(axes.yTicks, axes.y.high - axes.y.low);
    double widest = 0;
    for (const double tick : axes.yTicks) {
        widest = std::max(widest, fm.horizontalAdvance(TickText(tick, axes.yStep)));
    }
    const double left = bounds.left() + Gap + (yLabel ? line + Gap : 0) + widest + Gap + TickLength;
    // Half a tick text may stand out right of the area's last tick.
    const double right =
        bounds.right() - std::max(rightReserve, fm.horizontalAdvance(QStringLiteral("0000")));
    const double top = bounds.top() + line / 2 + Gap + topReserve;
    const double bottom = bounds.bottom() - Gap - (xLabel ? line + Gap : 0) - line - TickLength;
    // Bounds smaller than the margins would turn the area inside out; keeping one pixel each way
    // gives fromX and fromY something to divide by.
    axes.area =
        QRectF(QPointF(left, top), QPointF(std::max(right, left + 1), std::max(bottom, top + 1)));
    const double em = fm.horizontalAdvance(QLatin1Char('0'));
    axes.xTicks =
        NiceTicks(axes.x.low, axes.x.high, std::clamp(int(axes.area.width() / (9 * em)), 2, 10));
    axes.xStep = TickStep(axes.xTicks, axes.x.high - axes.x.low);
    return axes;
}

void PaintAxesUnder(QPainter& p, const Axes& axes, const FigureColours& colours) {
    p.fillRect(axes.area, colours.base);
    p.setPen(QPen(colours.grid, 1));
    for (const double tick : axes.xTicks) {
        p.drawLine(axes.verticalAt(axes.toX(tick)));
    }
    for (const double tick : axes.yTicks) {
        const double py = axes.toY(tick);
        p.drawLine(QPointF(axes.area.left(), py), QPointF(axes.area.right(), py));
    }
}

void PaintAxesOver(QPainter& p, const Axes& axes, const FigureColours& colours,
                   const QString& xLabel, const QString& yLabel) {
    const QFontMetricsF fm(p.font(), p.device());
    const double line = fm.height();
    const QRectF& a = axes.area;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colours.frame, 1));
    p.drawRect(a);
    for (const double tick : axes.xTicks) {
        const double px = axes.toX(tick);
        p.setPen(QPen(colours.frame, 1));
        p.drawLine(QPointF(px, a.bottom()), QPointF(px, a.bottom() + TickLength));
        p.setPen(colours.text);
        p.drawText(XTickTextRect(axes, tick, line), Qt::AlignHCenter | Qt::AlignTop,
                   TickText(tick, axes.xStep));
    }
    for (const double tick : axes.yTicks) {
        const double py = axes.toY(tick);
        p.setPen(QPen(colours.frame, 1));
        p.drawLine(QPointF(a.left() - TickLength, py), QPointF(a.left(), py));
        p.setPen(colours.text);
        p.drawText(YTickTextRect(axes, tick, line), Qt::AlignRight | Qt::AlignVCenter,
                   TickText(tick, axes.yStep));
    }
    p.setPen(colours.text);
    if (!xLabel.isEmpty()) {
        p.drawText(QRectF(a.left(), a.bottom() + TickLength + line + Gap, a.width(), line),
                   Qt::AlignHCenter | Qt::AlignTop, xLabel);
    }
    if (!yLabel.isEmpty()) {
        p.save();
        // After the turn by -90 degrees local x runs up the widget and local y to the right, so
        // the box fills a strip one line wide from Gap rightwards.
        p.translate(Gap, a.center().y());
        p.rotate(-90);
        p.drawText(QRectF(-a.height() / 2, 0, a.height(), line), Qt::AlignHCenter | Qt::AlignTop,
                   yLabel);
        p.restore();
    }
}

// The ends may come in either order. The rectangle is not cut to the area sideways, so a wide band
// needs a clip on the painter, as paintFigure sets around paintInside.
std::optional<std::pair<double, double>> PaintBand(QPainter& p, const Axes& axes,
                                                   const ShadedBand& band) {
    const double left = axes.toX(std::min(band.low, band.high));
    const double right = axes.toX(std::max(band.low, band.high));
    if (!std::isfinite(left) || !std::isfinite(right)) {
        return std::nullopt;
    }
    p.fillRect(QRectF(QPointF(left, axes.area.top()), QPointF(right, axes.area.bottom())),
               band.colour);
    return std::pair{left, right};
}

// Narrows the wide shared boxes to the measured texts, centred for x and flush right for y; this
// must follow the alignment PaintAxesOver uses.
std::vector<QRectF> TickTextRects(const Axes& axes, const QFontMetricsF& fm) {
    std::vector<QRectF> rects;
    const double line = fm.height();
    for (const double tick : axes.xTicks) {
        const QString text = TickText(tick, axes.xStep);
        const QRectF box = XTickTextRect(axes, tick, line);
        const double w = fm.horizontalAdvance(text);
        rects.emplace_back(box.center().x() - w / 2, box.top(), w, line);
    }
    for (const double tick : axes.yTicks) {
        const QString text = TickText(tick, axes.yStep);
        const QRectF box = YTickTextRect(axes, tick, line);
        const double w = fm.horizontalAdvance(text);
        rects.emplace_back(box.right() - w, box.top(), w, line);
    }
    return rects;
}

void HaloText(QPainter& p, const QRectF& box, int flags, const QString& text,
              const FigureColours& colours) {
    const QRectF used = p.boundingRect(box, flags, text).adjusted(-3, -1, 3, 1);
    QColor patch = colours.base;
    patch.setAlphaF(0.82f);
    p.fillRect(used, patch);
    p.setPen(colours.text);
    p.drawText(box, flags, text);
}

// The transform may only move, and scale by exactly the pixel ratio, and the corner and size of
// bounds must be whole in device pixels. A corner at 10.5 passes at ratio 2, where it maps to 21,
// and fails at ratio 1. Without a device the ratio is 0 and the answer false.
bool OnWholePixels(QPainter& p, const QRectF& bounds) {
    // The pixels painted into: a widget's are its window's, or those of the image it renders to.
    const QPaintEngine* engine = p.paintEngine();
    const QPaintDevice* device =
        engine != nullptr && engine->paintDevice() != nullptr ? engine->paintDevice() : p.device();
    const double ratio = device != nullptr ? device->devicePixelRatio() : 0;
    const QTransform t = p.deviceTransform();
    const QPointF corner = t.map(bounds.topLeft());
    const auto whole = [](double v) { return v == std::round(v); };
    return device != nullptr && device->devType() != QInternal::Printer &&
           device->devType() != QInternal::Picture && whole(ratio) && ratio >= 1 &&
           t.type() <= QTransform::TxScale && t.m11() == ratio && t.m22() == ratio &&
           whole(corner.x()) && whole(corner.y()) && whole(bounds.width() * ratio) &&
           whole(bounds.height() * ratio) && engine != nullptr &&
           engine->type() == QPaintEngine::Raster;
}

// The caller's key must hold whatever draw depends on besides bounds, ratio and background. That
// includes font and render hints, which are copied to the layer but not compared; a change missing
// from the key leaves the old picture in place. A NaN in the key equals nothing, so the picture is
// then redrawn at each call.
bool StaticLayer::paint(QPainter& p, const QRectF& bounds, const QColor& background,
                        std::vector<double> key, const std::function<void(QPainter&)>& draw) {
    if (!OnWholePixels(p, bounds)) {
        return false;
    }
    const double ratio = p.deviceTransform().m11();
    key.insert(key.end(), {bounds.x(), bounds.y(), bounds.width(), bounds.height(), ratio,
                           double(background.rgba())});
    if (key != key_ || image_.isNull()) {
        // Sized in device pixels: 300 by 200 at ratio 2 is 600 by 400. With the ratio set on the
        // image, the layer's painter still works in logical units.
        image_ = QImage((bounds.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(ratio);
        QPainter layer(&image_);
        layer.setRenderHints(p.renderHints());
        layer.setFont(p.font());
        layer.translate(-bounds.topLeft());
        layer.fillRect(bounds, background);
        draw(layer);
        key_ = std::move(key);
    }
    p.drawImage(bounds.topLeft(), image_);
    return true;
}

} // namespace detail

AxesFigure::AxesFigure(QWidget* parent, bool gridLines)
    : Figure(parent)
    , gridLines_(gridLines) {}

void AxesFigure::setLabels(const QString& xLabel, const QString& yLabel) {
    xLabel_ = xLabel;
    yLabel_ = yLabel;
    changed();
}

QRectF AxesFigure::plotArea() const {
    return layOutNow().area;
}

detail::Axes AxesFigure::layOutNow() const {
    return layOut(QRectF(rect()), QFontMetricsF(font(), this));
}

detail::Axes AxesFigure::layOutAxes(const QRectF& bounds, const QFontMetricsF& fm, detail::Range x,
                                    detail::Range y, double rightReserve, double topReserve) const {
    return detail::LayOut(bounds, fm, x, y, !xLabel_.isEmpty(), !yLabel_.isEmpty(), rightReserve,
                          topReserve);
}

void AxesFigure::paintAround(QPainter&, const detail::Axes&, const detail::FigureColours&) const {}

void AxesFigure::paintFigure(QPainter& p, const QRectF& bounds, const QFontMetricsF& fm,
                             const detail::FigureColours& colours) const {
    const detail::Axes axes = layOut(bounds, fm);
    if (gridLines_) {
        detail::PaintAxesUnder(p, axes, colours);
    } else {
        p.fillRect(axes.area, colours.base);
    }
    // The clip must be lifted before PaintAxesOver, whose tick marks and texts lie outside the
    // area. The restore also undoes pens and render hints that paintInside left set.
    p.save();
    p.setClipRect(axes.area);
    paintInside(p, axes, colours);
    p.restore();
    detail::PaintAxesOver(p, axes, colours, xLabel_, yLabel_);
    paintAround(p, axes, colours);
}

} // namespace tarvosel::plot
