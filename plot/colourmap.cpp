/*
 * Draws a grid of numbers as coloured cells with contour lines, an outline, labelled points, a
 * cross and a colour bar, and reports the cell under the mouse. The setters store into a shared
 * State and drop the cached cell image or contour lines that their change outdates; the next paint
 * rebuilds what is missing. layOut widens the axes by half a cell and reserves the bar's room, and
 * painting and mouse readout both go through it, so they agree on where a cell lies. Colours, bar
 * and bar ticks take their range from ScaleOf.
 */
#include "fieldtext/fieldtext.h"
#include "plot/axes.h"
#include "plot/figures.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvosel::plot {

using detail::Axes;
using detail::FigureColours;
using detail::Range;

QColor RampColour(double t) {
    // Dark violet through blue and green to yellow: lightness rises all the way, so the order
    // reads in grey too and for the colour-blind.
    struct Stop {
        double t;
        int r, g, b;
    };
    static constexpr Stop Stops[] = {{0.00, 68, 1, 84},
                                     {0.25, 58, 82, 139},
                                     {0.50, 32, 144, 140},
                                     {0.75, 94, 201, 97},
                                     {1.00, 250, 230, 35}};
    if (std::isnan(t)) {
        return {};
    }
    t = std::clamp(t, 0.0, 1.0);
    // Finds the pair of stops around t, ending at the last pair. For t = 0.6 these are 0.50 and
    // 0.75, so s is 0.4 and the colour is 57, 167, 123: red, for one, is 32 + 62 * 0.4 = 56.8,
    // rounded.
    std::size_t i = 1;
    while (i + 1 < std::size(Stops) && t > Stops[i].t) {
        ++i;
    }
    const Stop& a = Stops[i - 1];
    const Stop& b = Stops[i];
    const double s = (t - a.t) / (b.t - a.t);
    const auto mix = [s](int x, int y) { return int(std::lround(x + (y - x) * s)); };
    return QColor(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
}

// values holds the grid row by row, the cell at (column, row) being values[row * columns +
// column], with row 0 at the low end of y. x and y are the coordinates of the first and last cell
// centres, not of the map's edges.
struct ColourMap::State {
    std::vector<double> values;
    int columns = 0, rows = 0;
    Range x{0, 1}, y{0, 1};
    Range scale{0, 0}; // invalid: follow the grid
    QString valueLabel;
    std::vector<double> levels;
    std::vector<double> contourValues; // empty: the contours follow values
    QString contourUnit;               // of contourValues
    // Per level, its lines in grid coordinates: found once per grid, not at every paint (the
    // cross moves over a map that stays).
    std::optional<std::vector<std::vector<std::vector<QPointF>>>> contourLines;
    std::optional<QPointF> marker;
    std::optional<QRectF> outline;
    QString outlineLabel;
    std::vector<LabelledPoint> points;
    // One pixel per cell, built by paintInside; null after a change of values or scale asks for a
    // new one.
    QImage image;
    bool inside = false; // the last readout was inside the grid
};

ColourMap::ColourMap(QWidget* parent)
    : AxesFigure(parent, false) // the cells cover the area
    , d(std::make_shared<State>()) {
    setTextSizeHints({56, 24}, {34, 13});
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Without tracking, move events arrive only while a button is held, and hovered would stay
    // silent.
    setMouseTracking(true);
}

// Too few values for the stated size, or a size below 1, leave an empty grid, which paints no
// cells and reads out nothing. The product is taken in size_t, as two large ints could overflow.
// Contour values set earlier stay, and are used if their count matches the new grid's.
void ColourMap::setGrid(std::vector<double> values, int columns, int rows, double xLow,
                        double xHigh, double yLow, double yHigh) {
    if (columns < 1 || rows < 1 || values.size() < std::size_t(columns) * std::size_t(rows)) {
        values.clear();
        columns = rows = 0;
    }
    d->values = std::move(values);
    d->columns = columns;
    d->rows = rows;
    d->x = {xLow, xHigh};
    d->y = {yLow, yHigh};
    d->image = QImage();
    d->contourLines.reset();
    changed();
}

// A range that is not valid, such as 0 to 0, returns the colours to following the grid's own
// values. The contour lines do not depend on the scale and are kept.
void ColourMap::setValueRange(double low, double high) {
    d->scale = {low, high};
    d->image = QImage();
    changed();
}

// The value label is stored first because AxesFigure::setLabels ends with the call to changed().
void ColourMap::setLabels(const QString& xLabel, const QString& yLabel, const QString& valueLabel) {
    d->valueLabel = valueLabel;
    AxesFigure::setLabels(xLabel, yLabel);
}

void ColourMap::setContours(std::vector<double> levels) {
    d->levels = std::move(levels);
    d->contourLines.reset();
    changed();
}

// The values share the map's columns and rows. Their count is compared with the grid's only at
// painting, so this and setGrid may be called in either order; with a different count the contours
// follow the map's own values.
void ColourMap::setContourGrid(std::vector<double> values, const QString& unit) {
    d->contourValues = std::move(values);
    d->contourUnit = unit;
    d->contourLines.reset();
    changed();
}

void ColourMap::setMarker(std::optional<QPointF> xy) {
    d->marker = xy;
    changed();
}

void ColourMap::setOutline(std::optional<QRectF> xy, const QString& label) {
    d->outline = xy;
    d->outlineLabel = DisplayedText(label);
    changed();
}

void ColourMap::setPoints(std::vector<LabelledPoint> points) {
    d->points = std::move(points);
    for (LabelledPoint& point : d->points) {
        point.label = DisplayedText(point.label);
    }
    changed();
}

std::optional<QRectF> ColourMap::outline() const {
    return d->outline;
}

const std::vector<LabelledPoint>& ColourMap::points() const {
    return d->points;
}

// Axis ranges, a fixed value range and the labels of axes and values stay, ready for the next
// grid.
void ColourMap::clear() {
    d->values.clear();
    d->outline.reset();
    d->points.clear();
    d->columns = d->rows = 0;
    d->levels.clear();
    d->contourValues.clear();
    d->contourUnit.clear();
    d->contourLines.reset();
    d->marker.reset();
    d->image = QImage();
    changed();
}

namespace {

constexpr double BarWidth = 14;

// Cells that are not finite are passed over. With no finite cell at all, low stays above high and
// UsableRange answers 0 to 1; a grid holding only 5 gets 4.5 to 5.5, so the colours have a width
// to divide by.
Range ScaleOf(const std::vector<double>& values, Range fixed) {
    if (fixed.valid()) {
        return fixed;
    }
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const double v : values) {
        if (std::isfinite(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    return detail::UsableRange(low, high);
}

std::vector<double> ScaleTicks(Range scale) {
    return NiceTicks(scale.low, scale.high, 5);
}

// Room right of the area: a gap, the bar, its tick texts and the rotated value label.
double BarReserve(const QFontMetricsF& fm, Range scale, bool valueLabel) {
    // Must add up to what PaintColourBar uses, and measures the same ScaleTicks texts. With a line
    // height of 16, texts 24 wide and a value label, that is 16 + 14 + 4 + 24 + 6 + 20 = 84
    // pixels, of which the bar and its texts take 80.
    double widest = 0;
    const auto ticks = ScaleTicks(scale);
    const double step = detail::TickStep(ticks, 1);
    for (const double tick : ticks) {
        widest = std::max(widest, fm.horizontalAdvance(TickText(tick, step)));
    }
    return fm.height() + BarWidth + 4 + widest + 6 + (valueLabel ? fm.height() + 4 : 0);
}

// Cells are centred on the grid's points, so the axes reach half a cell beyond them.
Range CellEdges(Range range, int count) {
    // Eleven points from 0 to 10 are 1 apart, so the axis runs from -0.5 to 10.5. A single point
    // has no spacing and gets a cell of width 1.
    const double half = count > 1 ? (range.high - range.low) / (count - 1) / 2 : 0.5;
    return Range{range.low - half, range.high + half};
}

// Grid coordinates (column, row) to data coordinates.
struct GridToData {
    Range x, y;
    int columns = 0, rows = 0;

    // Fractions of a cell are welcome, as contour points lie between centres: with 5 columns over
    // 0 to 10, column 2.5 gives 2.5 * 10 / 4 = 6.25. A single column or row would divide by zero
    // and sits at the low end.
    QPointF operator()(QPointF cell) const {
        return {columns > 1 ? x.low + cell.x() * (x.high - x.low) / (columns - 1) : x.low,
                rows > 1 ? y.low + cell.y() * (y.high - y.low) / (rows - 1) : y.low};
    }
};

// One pixel a cell, the first row at the bottom; undefined cells stay transparent.
QImage CellImage(const std::vector<double>& values, int columns, int rows, Range scale) {
    // Image lines count from the top, hence the reversed row. The colours are opaque or fully
    // transparent, and for these the premultiplied form equals the plain one, so they can be
    // written straight in. Values beyond a fixed scale take the ramp's end colours.
    QImage image(columns, rows, QImage::Format_ARGB32_Premultiplied);
    for (int r = 0; r < rows; ++r) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(rows - 1 - r));
        for (int c = 0; c < columns; ++c) {
            const double v = values[std::size_t(r) * columns + c];
            line[c] = std::isfinite(v)
                          ? RampColour((v - scale.low) / (scale.high - scale.low)).rgba()
                          : qRgba(0, 0, 0, 0);
        }
    }
    return image;
}

struct LevelLabel {
    QPointF at;
    QString text;
};

// Each level is one path, so that the short segments join without beads at their ends. Its
// label goes where the line reaches furthest right: nested lines around one peak reach right
// at different places, so labels there stay apart and off the peak itself.
// Segments joined into lines where one ends where another begins (to a millionth of a cell: two
// cells reach their shared edge's crossing from either end): a line's joins are cheaper to stroke
// than each piece's own round caps, and draw the same.
std::vector<std::vector<QPointF>>
Chained(const std::vector<std::pair<QPointF, QPointF>>& segments) {
    using Key = std::pair<long long, long long>;
    const auto key = [](QPointF at) {
        return Key{std::llround(at.x() * 1e6), std::llround(at.y() * 1e6)};
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<long long>()(k.first) ^ (std::hash<long long>()(k.second) * 31);
        }
    };
    // Segment i's start as 2i, its end as 2i + 1. Only looked up, never walked in order.
    std::unordered_map<Key, std::vector<std::size_t>, KeyHash> ends;
    ends.reserve(2 * segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        ends[key(segments[i].first)].push_back(2 * i);
        ends[key(segments[i].second)].push_back(2 * i + 1);
    }
    std::vector<bool> used(segments.size(), false);
    // The next unused segment that touches `at`, and its other end.
    const auto next = [&](QPointF at) -> std::optional<QPointF> {
        for (const std::size_t end : ends[key(at)]) {
            // Entry 7 is the second point of segment 3, so the walk goes on from that segment's
            // first point. Marking it used here keeps a segment from being taken twice.
            const std::size_t i = end / 2;
            if (!used[i]) {
                used[i] = true;
                return end % 2 == 0 ? segments[i].second : segments[i].first;
            }
        }
        return std::nullopt;
    };
    std::vector<std::vector<QPointF>> lines;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (used[i]) {
            continue;
        }
        // Grows the line from one segment, first at its back, then at its front, until no unused
        // segment touches either end. Segments A-B, C-B and C-D become A, B, C, D, whichever way
        // each was stored. A closed loop is used up by the first walk and ends where it began.
        used[i] = true;
        std::deque<QPointF> line{segments[i].first, segments[i].second};
        while (const std::optional<QPointF> after = next(line.back())) {
            line.push_back(*after);
        }
        while (const std::optional<QPointF> before = next(line.front())) {
            line.push_front(*before);
        }
        lines.emplace_back(line.begin(), line.end());
    }
    return lines;
}

using LevelLines = std::vector<std::vector<QPointF>>;

std::vector<LevelLines> ContourLines(const std::vector<double>& values, int columns, int rows,
                                     const std::vector<double>& levels) {
    // A level without lines still gets an entry, so that lines[k] belongs to levels[k] in
    // PaintContours.
    std::vector<LevelLines> lines;
    for (const double level : levels) {
        lines.push_back(Chained(Contour(values, columns, rows, level)));
    }
    return lines;
}

std::vector<LevelLabel> PaintContours(QPainter& p, const Axes& axes, const GridToData& toData,
                                      const std::vector<LevelLines>& lines,
                                      const std::vector<double>& levels, const QString& unit) {
    std::vector<LevelLabel> labels;
    p.setPen(QPen(QColor(255, 255, 255), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    for (std::size_t k = 0; k < levels.size() && k < lines.size(); ++k) {
        const double level = levels[k];
        if (lines[k].empty()) {
            continue;
        }
        QPainterPath path;
        // Left of any point on the widget, so the first point compared replaces it.
        QPointF labelAt(-1e300, 0);
        for (const std::vector<QPointF>& line : lines[k]) {
            for (std::size_t i = 0; i < line.size(); ++i) {
                const QPointF at = axes.to(toData(line[i]).x(), toData(line[i]).y());
                if (i == 0) {
                    path.moveTo(at);
                } else {
                    path.lineTo(at);
                }
                if (at.x() > labelAt.x()) {
                    labelAt = at;
                }
            }
        }
        p.drawPath(path);
        const QString value = QString::number(level, 'g', 4);
        labels.push_back({labelAt, DisplayedText(unit.isEmpty() ? value : value + u' ' + unit)});
    }
    return labels;
}

void PaintLevelLabels(QPainter& p, const Axes& axes, const std::vector<LevelLabel>& labels,
                      const FigureColours& colours) {
    const QFontMetricsF fm(p.font(), p.device());
    std::vector<QRectF> placed;
    const double top = axes.area.top() + 2;
    for (const auto& [at, text] : labels) {
        const double w = fm.horizontalAdvance(text) + 2;
        QRectF box(at.x() - w / 2, at.y() - fm.height() / 2, w, fm.height());
        box.moveRight(std::min(box.right(), axes.area.right() - 3));
        box.moveTop(std::clamp(box.top(), top, axes.area.bottom() - box.height() - 2));
        // Lines that end close together: each label above the one it would cover.
        const auto covers = [&placed](const QRectF& b) {
            return std::any_of(placed.begin(), placed.end(),
                               [&b](const QRectF& other) { return other.intersects(b); });
        };
        // Lifts the label by its own height until it is free. With height 16 and a label placed at
        // 100 to 116, one wanted at 108 tries 92, which still overlaps, and settles at 76. Where
        // the next lift would pass the area's top it stays, even if it covers another.
        while (covers(box) && box.top() - box.height() >= top) {
            box.translate(0, -box.height());
        }
        placed.push_back(box);
        detail::HaloText(p, box, Qt::AlignCenter, text, colours);
    }
}

// A cross, white on black, readable on every colour of the ramp.
void PaintCross(QPainter& p, QPointF at) {
    p.setBrush(Qt::NoBrush);
    // The wider black stroke goes first and shows as a rim of one pixel around the white one.
    for (const auto& [colour, width] :
         {std::pair{QColor(Qt::black), 4.0}, std::pair{QColor(Qt::white), 2.0}}) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at - QPointF(7, 0), at + QPointF(7, 0));
        p.drawLine(at - QPointF(0, 7), at + QPointF(0, 7));
    }
}

// The colour scale: a vector gradient, so it stays sharp at any scale, with its ticks, the
// contour levels and the value label.
void PaintColourBar(QPainter& p, const Axes& axes, Range scale, const std::vector<double>& levels,
                    const QString& valueLabel, const FigureColours& colours) {
    const QFontMetricsF fm(p.font(), p.device());
    const QRectF bar(axes.area.right() + fm.height(), axes.area.top(), BarWidth,
                     axes.area.height());
    QLinearGradient gradient(bar.bottomLeft(), bar.topLeft());
    // Sixteenths include the ramp's own stops at 0.25, 0.5 and 0.75, and both blend linearly
    // between stops, so the bar shows the colours the cells get. The gradient runs from the bottom
    // up, low values below.
    for (int i = 0; i <= 16; ++i) {
        gradient.setColorAt(i / 16.0, RampColour(i / 16.0));
    }
    p.fillRect(bar, gradient);
    p.setPen(QPen(colours.frame, 1));
    p.drawRect(bar);
    const auto ticks = ScaleTicks(scale);
    const double step = detail::TickStep(ticks, 1);
    const auto barY = [&](double v) {
        return bar.bottom() - (v - scale.low) / (scale.high - scale.low) * bar.height();
    };
    double textRight = bar.right();
    for (const double tick : ticks) {
        const double py = barY(tick);
        p.setPen(QPen(colours.frame, 1));
        p.drawLine(QPointF(bar.right(), py), QPointF(bar.right() + 4, py));
        p.setPen(colours.text);
        const QString text = TickText(tick, step);
        p.drawText(QRectF(bar.right() + 6, py - fm.height() / 2, 200, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
        textRight = std::max(textRight, bar.right() + 6 + fm.horizontalAdvance(text));
    }
    for (const double level : levels) {
        // A level outside the scale would be drawn above or below the bar.
        if (level >= scale.low && level <= scale.high) {
            p.setPen(QPen(Qt::white, 1.5));
            p.drawLine(QPointF(bar.left(), barY(level)), QPointF(bar.right(), barY(level)));
        }
    }
    if (!valueLabel.isEmpty()) {
        p.save();
        p.setPen(colours.text);
        // Turned by -90 degrees, the box from -height to 0 lies left of this point, so the label
        // starts 4 pixels after the widest tick text.
        p.translate(textRight + 4 + fm.height(), bar.center().y());
        p.rotate(-90);
        p.drawText(QRectF(-bar.height() / 2, -fm.height(), bar.height(), fm.height()),
                   Qt::AlignHCenter | Qt::AlignBottom, valueLabel);
        p.restore();
    }
}

} // namespace

// The bar's room depends on the widths of the scale's tick texts, so a new grid or value range can
// change the area's width.
Axes ColourMap::layOut(const QRectF& bounds, const QFontMetricsF& fm) const {
    return layOutAxes(bounds, fm, CellEdges(d->x, d->columns), CellEdges(d->y, d->rows),
                      BarReserve(fm, ScaleOf(d->values, d->scale), !d->valueLabel.isEmpty()));
}

MapReadout ColourMap::readoutAt(QPointF widgetPos) const {
    MapReadout readout;
    const Axes axes = layOutNow();
    if (d->columns < 1 || d->rows < 1 || !axes.area.contains(widgetPos)) {
        return readout;
    }
    const double u = (widgetPos.x() - axes.area.left()) / axes.area.width();
    const double v = (axes.area.bottom() - widgetPos.y()) / axes.area.height();
    readout.inside = true;
    readout.column = std::clamp(int(u * d->columns), 0, d->columns - 1);
    readout.row = std::clamp(int(v * d->rows), 0, d->rows - 1);
    readout.xy = GridToData{d->x, d->y, d->columns, d->rows}(QPointF(readout.column, readout.row));
    readout.value = d->values[std::size_t(readout.row) * d->columns + readout.column];
    return readout;
}

void ColourMap::mouseMoveEvent(QMouseEvent* event) {
    const MapReadout readout = readoutAt(event->position());
    // Outside the grid one last readout is sent, with inside false, so that a listener can clear
    // its display; further moves out there send nothing.
    if (readout.inside || d->inside) {
        d->inside = readout.inside;
        emit hovered(readout);
    }
}

void ColourMap::leaveEvent(QEvent*) {
    // The mouse can leave the widget straight from the grid, with no move event outside it in
    // between.
    if (d->inside) {
        d->inside = false;
        emit hovered(MapReadout{});
    }
}

void ColourMap::paintInside(QPainter& p, const Axes& axes, const FigureColours& colours) const {
    if (d->columns > 0 && d->rows > 0) {
        // Built at the first paint after a change and kept in State, which this const method can
        // write to through d. A moved marker or outline reuses it.
        if (d->image.isNull()) {
            d->image = CellImage(d->values, d->columns, d->rows, ScaleOf(d->values, d->scale));
        }
        // Cells scaled without smoothing: their edges stay where the values change.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Nor compressed with losses where the device would (a PDF).
        p.setRenderHint(QPainter::LosslessImageRendering);
        p.drawImage(axes.area, d->image);
    }
    const GridToData toData{d->x, d->y, d->columns, d->rows};
    // Contour values count only if there are as many as the map has cells; otherwise the lines are
    // drawn from the map's values and carry no unit. Both setters of these vectors reset
    // contourLines, so the cached lines match this choice.
    const bool own = d->contourValues.size() != d->values.size();
    if (!d->contourLines) {
        d->contourLines =
            ContourLines(own ? d->values : d->contourValues, d->columns, d->rows, d->levels);
    }
    const auto labels = PaintContours(p, axes, toData, *d->contourLines, d->levels,
                                      own ? QString() : d->contourUnit);
    PaintLevelLabels(p, axes, labels, colours);
    const QFontMetricsF fm(p.font(), p.device());
    if (d->outline) {
        // Black under white dashes, readable on every colour; its label inside its top left.
        const QRectF r(axes.to(d->outline->left(), d->outline->bottom()),
                       axes.to(d->outline->right(), d->outline->top()));
        // Data y grows upwards, so the outline's bottom(), its larger y, is the upper edge on the
        // widget. Normalizing also covers an outline with negative width or height.
        const QRectF box = r.normalized();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 3));
        p.drawRect(box);
        p.setPen(QPen(Qt::white, 1.5, Qt::DashLine));
        p.drawRect(box);
        if (!d->outlineLabel.isEmpty()) {
            const double w = fm.horizontalAdvance(d->outlineLabel) + 2;
            // Where the outline begins left of or above the area, the label starts from the area's
            // edge instead, so the clip does not cut it off.
            const QRectF text(std::max(box.left(), axes.area.left()) + 4,
                              std::max(box.top(), axes.area.top()) + 3, w, fm.height());
            detail::HaloText(p, text, Qt::AlignCenter, d->outlineLabel, colours);
        }
    }
    for (const LabelledPoint& point : d->points) {
        if (!std::isfinite(point.point.x()) || !std::isfinite(point.point.y())) {
            continue;
        }
        const QPointF at = axes.to(point.point.x(), point.point.y());
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(point.colour);
        p.drawEllipse(at, 4.5, 4.5);
        if (!point.label.isEmpty()) {
            const double w = fm.horizontalAdvance(point.label) + 2;
            // The label goes above and to the right of its point, then to the left if it would
            // cross the right edge, and below if it would cross the top. With a line height of 16,
            // a point 5 pixels below the top would put it 13 pixels above, so it moves under the
            // point.
            QRectF text(at.x() + 8, at.y() - fm.height() - 2, w, fm.height());
            if (text.right() > axes.area.right() - 2) {
                text.moveRight(at.x() - 8);
            }
            if (text.top() < axes.area.top() + 2) {
                text.moveTop(at.y() + 4);
            }
            detail::HaloText(p, text, Qt::AlignCenter, point.label, colours);
        }
    }
    if (d->marker && std::isfinite(d->marker->x()) && std::isfinite(d->marker->y())) {
        PaintCross(p, axes.to(d->marker->x(), d->marker->y()));
    }
}

// Runs after the clip is lifted, so the bar can be drawn in the room that layOut reserved right of
// the area.
void ColourMap::paintAround(QPainter& p, const Axes& axes, const FigureColours& colours) const {
    // Levels of another quantity have no place on the colours' scale.
    const bool own = d->contourValues.size() != d->values.size();
    PaintColourBar(p, axes, ScaleOf(d->values, d->scale), own ? d->levels : std::vector<double>{},
                   d->valueLabel, colours);
}

} // namespace tarvosel::plot
