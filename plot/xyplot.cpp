/*
 * Draws curves over a pair of axes, with shaded bands, a marker, a picked line, a legend and a
 * crosshair readout, and turns mouse positions into sample values. Setters store their input in
 * one shared State and call changed(); layOut then derives the axes from that State, and
 * paintInside and paintAround draw from those axes. Mouse handlers go the other way, through
 * layOutNow() and valueAt(), which snaps to the first curve's samples. Curve points must ascend in
 * x, since lookups use a binary search.
 */
#include "fieldtext/fieldtext.h"
#include "plot/axes.h"
#include "plot/figures.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvosel::plot {

using detail::Axes;
using detail::FigureColours;
using detail::Range;

struct XYPlot::State {
    Range x{0, 0}, y{0, 0}; // invalid: follow the data
    std::vector<Curve> curves;
    std::optional<double> marker;
    QString markerLabel;
    std::vector<ShadedBand> bands;
    // Written by the mouse handlers and reset by clear(); it holds an x of the first curve's
    // points, not the raw mouse position.
    std::optional<double> hoverX; // the sample under the mouse
    // Changed only by setPickedX() and clear(); a click does not touch it.
    std::optional<double> pickedX;
    QString xUnit, yUnit; // after the readout's values
};

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Index of the sample nearest in x; the points are ascending in x.
std::optional<std::size_t> Nearest(const std::vector<QPointF>& points, double x) {
    // A NaN x would make each comparison below false, so it is turned away before the search.
    if (points.empty() || !std::isfinite(x)) {
        return std::nullopt;
    }
    // Finds the first point at or right of x. The two ends are handled next, so that both
    // neighbours exist when their distances are compared.
    const auto after = std::lower_bound(points.begin(), points.end(), x,
                                        [](const QPointF& p, double v) { return p.x() < v; });
    if (after == points.begin()) {
        return 0;
    }
    if (after == points.end()) {
        return points.size() - 1;
    }
    const auto before = after - 1;
    // A tie goes to the left neighbour: with points at 1, 2 and 4 and x = 3, both distances are 1,
    // so the result is index 1.
    return std::size_t((x - before->x() <= after->x() - x ? before : after) - points.begin());
}

// The y of the curve's own nearest sample, without interpolation, so curves sampled at different
// places may answer for slightly different x. A curve without points gives NaN.
double ValueAt(const Curve& curve, double x) {
    const auto i = Nearest(curve.points, x);
    return i ? curve.points[*i].y() : NaN;
}

// A finite, ascending range over every curve's finite values, for axes left to follow them.
Range DataRange(const std::vector<Curve>& curves, bool alongX) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const Curve& curve : curves) {
        for (const QPointF& p : curve.points) {
            // A point counts only if both coordinates are finite, so a gap with a NaN y does not
            // stretch the x range either. With no such point, low stays at +infinity and high at
            // -infinity when they reach UsableRange.
            if (std::isfinite(p.x()) && std::isfinite(p.y())) {
                low = std::min(low, alongX ? p.x() : p.y());
                high = std::max(high, alongX ? p.x() : p.y());
            }
        }
    }
    return detail::UsableRange(low, high);
}

// Decides whether layOut reserves the legend row; PaintLegend skips unnamed curves by the same
// test, so the two must stay in step.
bool Named(const std::vector<Curve>& curves) {
    return std::any_of(curves.begin(), curves.end(),
                       [](const Curve& curve) { return !curve.name.isEmpty(); });
}

// One row above the area, so that it never hides a curve, the marker or its label.
void PaintLegend(QPainter& p, const std::vector<Curve>& curves, const Axes& axes,
                 const FigureColours& colours) {
    const QFontMetricsF fm(p.font(), p.device());
    const double line = fm.height();
    const double sample = 2 * line;
    // Uses the height that layOut reserves, one line plus 4: at a line height of 16 the row starts
    // 20 above the area.
    const double y = axes.area.top() - line - 4;
    double x = axes.area.left();
    for (const Curve& curve : curves) {
        if (curve.name.isEmpty()) {
            continue;
        }
        p.setPen(QPen(curve.colour, 2));
        p.drawLine(QPointF(x, y + line / 2), QPointF(x + sample, y + line / 2));
        p.setPen(colours.text);
        const double w = fm.horizontalAdvance(curve.name);
        p.drawText(QRectF(x + sample + 4, y, w + 2, line), Qt::AlignLeft | Qt::AlignVCenter,
                   curve.name);
        // Moves past the sample line, the gap and the name, plus one line height as spacing: with
        // a line height of 16 and a name 40 wide, that is 32 + 4 + 40 + 16 = 92.
        x += sample + 4 + w + line;
    }
}

// A line's text right of it unless that runs out of the area, then left of it.
void PaintLineLabel(QPainter& p, const Axes& axes, double px, double top, const QString& text,
                    const FigureColours& colours) {
    const QFontMetricsF fm(p.font(), p.device());
    const double w = fm.horizontalAdvance(text) + 2;
    // With the area's right edge at 300, px = 250 and w = 60, the text would end at 314, past 298,
    // so it starts at 250 - 4 - 60 = 186 instead.
    const double left = px + 4 + w > axes.area.right() - 2 ? px - 4 - w : px + 4;
    detail::HaloText(p, QRectF(left, top, w, fm.height()), Qt::AlignLeft | Qt::AlignTop, text,
                     colours);
}

// A dashed line the area's height, its label at the top.
void PaintMarker(QPainter& p, const Axes& axes, double x, const QString& label,
                 const FigureColours& colours) {
    const double px = axes.toX(x);
    p.setPen(QPen(colours.text, 1, Qt::DashLine));
    p.drawLine(axes.verticalAt(px));
    if (!label.isEmpty()) {
        PaintLineLabel(p, axes, px, axes.area.top() + 4, label, colours);
    }
}

// A solid line, its value on a patch at the foot so that it stays clear of the marker's label
// and of the readout at the top.
QString WithUnit(const QString& value, const QString& unit) {
    // An empty value stays empty, so a unit never appears on its own.
    return unit.isEmpty() || value.isEmpty() ? value : value + QChar(u' ') + unit;
}

void PaintPicked(QPainter& p, const Axes& axes, double x, const QString& unit,
                 const FigureColours& colours) {
    const double px = axes.toX(x);
    p.setPen(QPen(colours.text, 1.5));
    p.drawLine(axes.verticalAt(px));
    const double line = QFontMetricsF(p.font(), p.device()).height();
    // The label ends 4 above the area's bottom: with the bottom at 200 and a line height of 16 it
    // spans 180 to 196.
    PaintLineLabel(p, axes, px, axes.area.bottom() - 4 - line,
                   WithUnit(TickText(x, axes.xStep / 100), unit), colours);
}

void PaintHover(QPainter& p, const Axes& axes, const std::vector<Curve>& curves, double x,
                const QString& xUnit, const QString& yUnit, const FigureColours& colours) {
    const double px = axes.toX(x);
    QColor hair = colours.text;
    hair.setAlphaF(0.55f);
    p.setPen(QPen(hair, 1, Qt::DotLine));
    p.drawLine(axes.verticalAt(px));
    QString readout = WithUnit(TickText(x, axes.xStep / 100), xUnit);
    for (const Curve& curve : curves) {
        const double value = ValueAt(curve, x);
        // Each curve gets a row even without a finite value, shown as a dash, so the rows keep the
        // order of the curves.
        readout += QStringLiteral("\n") +
                   (curve.name.isEmpty() ? QString() : curve.name + QStringLiteral(": ")) +
                   (std::isfinite(value) ? WithUnit(TickText(value, axes.yStep / 100), yUnit)
                                         : QStringLiteral("—"));
        // The dot is left out when the value lies beyond the y range, as it would land outside the
        // area; the readout still gives the number.
        if (std::isfinite(value) && value >= axes.y.low && value <= axes.y.high) {
            p.setPen(QPen(curve.colour, 1.5));
            p.setBrush(colours.base);
            p.drawEllipse(axes.to(x, value), 3.5, 3.5);
        }
    }
    p.setBrush(Qt::NoBrush);
    // Beside the crosshair, on whichever side has room, under the marker's label.
    const QFontMetricsF fm(p.font(), p.device());
    // The large rectangle only gives the text room to be measured with its line breaks; the size
    // that comes back is what counts.
    const QRectF size = fm.boundingRect(QRectF(0, 0, 1000, 1000), Qt::AlignLeft, readout);
    // The marker's label starts 4 below the area's top and is one line high. At a line height of
    // 16 it ends at 20 and the readout starts at 28.
    const double top = axes.area.top() + 1.5 * fm.height() + 4;
    QRectF box(QPointF(px + 8, top), size.size());
    if (box.right() > axes.area.right() - 4) {
        box.moveRight(px - 8);
    }
    detail::HaloText(p, box, Qt::AlignLeft | Qt::AlignTop, readout, colours);
}

} // namespace

XYPlot::XYPlot(QWidget* parent)
    : AxesFigure(parent)
    , d(std::make_shared<State>()) {
    setTextSizeHints({60, 18}, {30, 10});
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void XYPlot::setXRange(double low, double high) {
    d->x = {low, high};
    changed();
}

void XYPlot::setYRange(double low, double high) {
    d->y = {low, high};
    changed();
}

void XYPlot::setUnits(const QString& xUnit, const QString& yUnit) {
    d->xUnit = xUnit;
    d->yUnit = yUnit;
    changed();
}

// Names are converted before they are stored, so the layout, the legend and the readout all work
// on the same text. The hovered and picked x stay, and are read against the new curves at the next
// paint.
void XYPlot::setCurves(std::vector<Curve> curves) {
    d->curves = std::move(curves);
    for (Curve& curve : d->curves) {
        curve.name = DisplayedText(curve.name);
    }
    changed();
}

void XYPlot::setMarker(std::optional<double> x, const QString& label) {
    d->marker = x;
    d->markerLabel = DisplayedText(label);
    changed();
}

void XYPlot::setBands(std::vector<ShadedBand> bands) {
    d->bands = std::move(bands);
    changed();
}

// Drops the data and what refers to it, but keeps the axis ranges and units, which therefore apply
// to the next curves too.
void XYPlot::clear() {
    d->curves.clear();
    d->marker.reset();
    d->markerLabel.clear();
    d->bands.clear();
    d->hoverX.reset();
    d->pickedX.reset();
    changed();
}

void XYPlot::setPickedX(std::optional<double> x) {
    d->pickedX = x;
    changed();
}

Axes XYPlot::layOut(const QRectF& bounds, const QFontMetricsF& fm) const {
    // Each axis is decided separately, so one may be fixed while the other follows the data. A
    // followed y range covers all points, including those outside a fixed x range.
    const Range x = d->x.valid() ? d->x : DataRange(d->curves, true);
    const Range y = d->y.valid() ? d->y : DataRange(d->curves, false);
    return layOutAxes(bounds, fm, x, y, 0, Named(d->curves) ? fm.height() + 4 : 0);
}

// Snaps to the first curve's nearest sample in x, however far the mouse is from it in y. Gives
// nothing outside the area, without curves, or when the first curve has no points.
std::optional<QPointF> XYPlot::valueAt(QPointF widgetPos) const {
    const Axes axes = layOutNow();
    if (d->curves.empty() || !axes.area.contains(widgetPos)) {
        return std::nullopt;
    }
    const auto& points = d->curves.front().points;
    const auto i = Nearest(points, axes.fromX(widgetPos.x()));
    return i ? std::optional<QPointF>(points[*i]) : std::nullopt;
}

void XYPlot::paintInside(QPainter& p, const Axes& axes, const FigureColours& colours) const {
    // Painting order is stacking order: bands lie beneath the curves, and the marker and picked
    // line go on top.
    for (const ShadedBand& band : d->bands) {
        detail::PaintBand(p, axes, band);
    }
    for (const Curve& curve : d->curves) {
        p.setPen(QPen(curve.colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(
            detail::BrokenLine(curve.points, axes.transform(), axes.area.adjusted(-4, -4, 4, 4)));
    }
    if (d->marker && std::isfinite(*d->marker)) {
        PaintMarker(p, axes, *d->marker, d->markerLabel, colours);
    }
    if (d->pickedX && std::isfinite(*d->pickedX)) {
        PaintPicked(p, axes, *d->pickedX, d->xUnit, colours);
    }
}

void XYPlot::paintAround(QPainter& p, const Axes& axes, const FigureColours& colours) const {
    PaintLegend(p, d->curves, axes, colours);
    // The crosshair belongs to the live view, so other paints leave it out even while hoverX is
    // set.
    if (d->hoverX && paintingOnScreen()) {
        PaintHover(p, axes, d->curves, *d->hoverX, d->xUnit, d->yUnit, colours);
    }
}

void XYPlot::mouseMoveEvent(QMouseEvent* event) {
    const auto sample = valueAt(event->position());
    if (!sample) {
        // Moving off the area within the widget counts as leaving, so the crosshair goes and
        // listeners are told.
        leaveEvent(event);
        return;
    }
    const double x = sample->x();
    std::vector<double> values;
    values.reserve(d->curves.size());
    for (const Curve& curve : d->curves) {
        values.push_back(ValueAt(curve, x));
    }
    // Many mouse positions snap to the same sample, so changed() is called only when the sample
    // differs, while hovered is emitted on every move over the area. Its values follow the order
    // of the curves, with NaN for one without points.
    if (d->hoverX != x) {
        d->hoverX = x;
        changed();
    }
    emit hovered(x, values);
}

std::optional<double> XYPlot::xAt(QPointF widgetPos) const {
    if (const auto sample = valueAt(widgetPos)) {
        return sample->x();
    }
    const Axes axes = layOutNow();
    // The unsnapped position is used only when there are no curves at all, so an empty plot can
    // still be clicked; if curves exist but the first has no points, there is no x.
    if (!d->curves.empty() || !axes.area.contains(widgetPos)) {
        return std::nullopt;
    }
    return axes.fromX(widgetPos.x());
}

void XYPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        Figure::mouseReleaseEvent(event);
        return;
    }
    if (const auto x = xAt(event->position())) {
        // Only reports the x; the picked line moves when setPickedX() is called.
        emit clicked(*x);
    }
}

void XYPlot::leaveEvent(QEvent*) {
    // The check makes the NaN and empty list, which mean that nothing is hovered, go out once per
    // exit rather than on each move outside the area.
    if (d->hoverX) {
        d->hoverX.reset();
        changed();
        emit hovered(NaN, {});
    }
}

} // namespace tarvosel::plot
