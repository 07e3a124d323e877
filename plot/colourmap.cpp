#include "axes.h"
#include "figures.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace plot {

using detail::Axes;
using detail::Ink;
using detail::Range;

std::vector<std::pair<QPointF, QPointF>> Contour(const std::vector<double>& values, int columns,
                                                 int rows, double level) {
    std::vector<std::pair<QPointF, QPointF>> segments;
    if (columns < 2 || rows < 2 || values.size() < std::size_t(columns) * std::size_t(rows) ||
        !std::isfinite(level)) {
        return segments;
    }
    const auto at = [&](int c, int r) { return values[std::size_t(r) * columns + c]; };
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            // Corners counter-clockwise from (c, r); edge i runs from corner i to corner i + 1.
            const std::array<QPointF, 4> corner{QPointF(c, r), QPointF(c + 1, r),
                                                QPointF(c + 1, r + 1), QPointF(c, r + 1)};
            const std::array<double, 4> v{at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)};
            if (!std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); })) {
                continue;
            }
            std::array<bool, 4> above{};
            for (int i = 0; i < 4; ++i) {
                above[i] = v[i] >= level;
            }
            std::array<QPointF, 4> cross{};
            std::array<bool, 4> crossed{};
            int count = 0;
            for (int i = 0; i < 4; ++i) {
                const int j = (i + 1) % 4;
                if (above[i] != above[j]) {
                    const double t = (level - v[i]) / (v[j] - v[i]);
                    cross[i] = corner[i] + (corner[j] - corner[i]) * t;
                    crossed[i] = true;
                    ++count;
                }
            }
            const auto add = [&](int a, int b) {
                if (cross[a] != cross[b]) {
                    segments.emplace_back(cross[a], cross[b]);
                }
            };
            if (count == 2) {
                const int a =
                    int(std::find(crossed.begin(), crossed.end(), true) - crossed.begin());
                const int b =
                    int(std::find(crossed.begin() + a + 1, crossed.end(), true) - crossed.begin());
                add(a, b);
            } else if (count == 4) {
                // A saddle: the cell's mean says whether corners 0 and 2 join across the middle,
                // leaving 1 and 3 cut off, or the other way round.
                const bool middle = (v[0] + v[1] + v[2] + v[3]) / 4 >= level;
                if (middle == above[0]) {
                    add(0, 1);
                    add(2, 3);
                } else {
                    add(3, 0);
                    add(1, 2);
                }
            }
        }
    }
    return segments;
}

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

struct ColourMap::State {
    std::vector<double> values;
    int columns = 0, rows = 0;
    Range x{0, 1}, y{0, 1};
    Range scale{0, 0}; // invalid: follow the grid
    QString xLabel, yLabel, valueLabel;
    std::vector<double> levels;
    std::optional<QPointF> marker;
    QImage image;
};

ColourMap::ColourMap(QWidget* parent)
    : QWidget(parent)
    , d(std::make_shared<State>()) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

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
    update();
}

void ColourMap::setValueRange(double low, double high) {
    d->scale = {low, high};
    d->image = QImage();
    update();
}

void ColourMap::setLabels(const QString& xLabel, const QString& yLabel, const QString& valueLabel) {
    d->xLabel = xLabel;
    d->yLabel = yLabel;
    d->valueLabel = valueLabel;
    update();
}

void ColourMap::setContours(std::vector<double> levels) {
    d->levels = std::move(levels);
    update();
}

void ColourMap::setMarker(std::optional<QPointF> xy) {
    d->marker = xy;
    update();
}

void ColourMap::clear() {
    d->values.clear();
    d->columns = d->rows = 0;
    d->levels.clear();
    d->marker.reset();
    d->image = QImage();
    update();
}

QSize ColourMap::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(QLatin1Char('0')) * 56, fm.height() * 24};
}

QSize ColourMap::minimumSizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(QLatin1Char('0')) * 34, fm.height() * 13};
}

namespace {

constexpr double BarWidth = 14;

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
    return detail::Span(low, high);
}

// Room right of the area: a gap, the bar, its tick texts and the rotated value label.
double BarReserve(const QFontMetricsF& fm, Range scale, bool valueLabel) {
    double widest = 0;
    const auto ticks = NiceTicks(scale.low, scale.high, 5);
    const double step = ticks.size() >= 2 ? ticks[1] - ticks[0] : 1;
    for (const double tick : ticks) {
        widest = std::max(widest, fm.horizontalAdvance(TickText(tick, step)));
    }
    return fm.height() + BarWidth + 4 + widest + 6 + (valueLabel ? fm.height() + 4 : 0);
}

// Cells are centred on the grid's points, so the axes reach half a cell beyond them.
Range Widen(Range range, int count) {
    const double half = count > 1 ? (range.high - range.low) / (count - 1) / 2 : 0.5;
    return Range{range.low - half, range.high + half};
}

} // namespace

Axes ColourMap::layOut() const {
    const QFontMetricsF fm(font());
    return detail::LayOut(QRectF(rect()), fm, Widen(d->x, d->columns), Widen(d->y, d->rows),
                          !d->xLabel.isEmpty(), !d->yLabel.isEmpty(),
                          BarReserve(fm, ScaleOf(d->values, d->scale), !d->valueLabel.isEmpty()));
}

QRectF ColourMap::plotArea() const {
    return layOut().area;
}

void ColourMap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Ink ink = detail::InkOf(palette());
    const QFontMetricsF fm(font());
    const Range scale = ScaleOf(d->values, d->scale);
    const Axes axes = layOut();
    p.fillRect(rect(), ink.background);
    p.fillRect(axes.area, ink.base);

    const bool hasGrid = d->columns > 0 && d->rows > 0;
    if (hasGrid && d->image.isNull()) {
        // One pixel a cell, the first row at the bottom; undefined cells stay transparent.
        d->image = QImage(d->columns, d->rows, QImage::Format_ARGB32_Premultiplied);
        for (int r = 0; r < d->rows; ++r) {
            auto* line = reinterpret_cast<QRgb*>(d->image.scanLine(d->rows - 1 - r));
            for (int c = 0; c < d->columns; ++c) {
                const double v = d->values[std::size_t(r) * d->columns + c];
                line[c] = std::isfinite(v)
                              ? RampColour((v - scale.low) / (scale.high - scale.low)).rgba()
                              : qRgba(0, 0, 0, 0);
            }
        }
    }
    const auto cellX = [&](double column) {
        return d->columns > 1 ? d->x.low + column * (d->x.high - d->x.low) / (d->columns - 1)
                              : d->x.low;
    };
    const auto cellY = [&](double row) {
        return d->rows > 1 ? d->y.low + row * (d->y.high - d->y.low) / (d->rows - 1) : d->y.low;
    };
    std::vector<std::pair<QPointF, QString>> labels;
    p.save();
    p.setClipRect(axes.area);
    if (hasGrid) {
        // Cells scaled without smoothing: their edges stay where the values change.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(axes.area, d->image);
    }
    // Each level is one path, so that the short segments join without beads at their ends.
    p.setPen(QPen(QColor(255, 255, 255), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    for (const double level : d->levels) {
        const auto segments = Contour(d->values, d->columns, d->rows, level);
        if (segments.empty()) {
            continue;
        }
        QPainterPath path;
        QPointF labelAt(-1e300, 0);
        for (const auto& [a, b] : segments) {
            const QPointF from = axes.to(cellX(a.x()), cellY(a.y()));
            const QPointF to = axes.to(cellX(b.x()), cellY(b.y()));
            path.moveTo(from);
            path.lineTo(to);
            // Nested lines around one peak reach right at different places: labels there
            // stay apart and off the peak itself.
            for (const QPointF& end : {from, to}) {
                if (end.x() > labelAt.x()) {
                    labelAt = end;
                }
            }
        }
        p.drawPath(path);
        labels.push_back({labelAt, QString::number(level, 'g', 4)});
    }
    for (const auto& [at, text] : labels) {
        const double w = fm.horizontalAdvance(text) + 2;
        QRectF box(at.x() - w / 2, at.y() - fm.height() / 2, w, fm.height());
        box.moveRight(std::min(box.right(), axes.area.right() - 3));
        box.moveTop(
            std::clamp(box.top(), axes.area.top() + 2, axes.area.bottom() - box.height() - 2));
        detail::HaloText(p, box, Qt::AlignCenter, text, ink);
    }
    if (d->marker && std::isfinite(d->marker->x()) && std::isfinite(d->marker->y())) {
        const QPointF at = axes.to(d->marker->x(), d->marker->y());
        p.setBrush(Qt::NoBrush);
        for (const auto& [colour, width] :
             {std::pair{QColor(Qt::black), 4.0}, std::pair{QColor(Qt::white), 2.0}}) {
            p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(at - QPointF(7, 0), at + QPointF(7, 0));
            p.drawLine(at - QPointF(0, 7), at + QPointF(0, 7));
        }
    }
    p.restore();
    detail::PaintAxesOver(p, axes, ink, d->xLabel, d->yLabel);

    // The colour scale: a vector gradient, so it stays sharp at any scale.
    const QRectF bar(axes.area.right() + fm.height(), axes.area.top(), BarWidth,
                     axes.area.height());
    QLinearGradient gradient(bar.bottomLeft(), bar.topLeft());
    for (int i = 0; i <= 16; ++i) {
        gradient.setColorAt(i / 16.0, RampColour(i / 16.0));
    }
    p.fillRect(bar, gradient);
    p.setPen(QPen(ink.frame, 1));
    p.drawRect(bar);
    const auto ticks = NiceTicks(scale.low, scale.high, 5);
    const double step = ticks.size() >= 2 ? ticks[1] - ticks[0] : 1;
    const auto barY = [&](double v) {
        return bar.bottom() - (v - scale.low) / (scale.high - scale.low) * bar.height();
    };
    double textRight = bar.right();
    for (const double tick : ticks) {
        const double py = barY(tick);
        p.setPen(QPen(ink.frame, 1));
        p.drawLine(QPointF(bar.right(), py), QPointF(bar.right() + 4, py));
        p.setPen(ink.text);
        const QString text = TickText(tick, step);
        p.drawText(QRectF(bar.right() + 6, py - fm.height() / 2, 200, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
        textRight = std::max(textRight, bar.right() + 6 + fm.horizontalAdvance(text));
    }
    for (const double level : d->levels) {
        if (level >= scale.low && level <= scale.high) {
            p.setPen(QPen(Qt::white, 1.5));
            p.drawLine(QPointF(bar.left(), barY(level)), QPointF(bar.right(), barY(level)));
        }
    }
    if (!d->valueLabel.isEmpty()) {
        p.save();
        p.setPen(ink.text);
        p.translate(textRight + 4 + fm.height(), bar.center().y());
        p.rotate(-90);
        p.drawText(QRectF(-bar.height() / 2, -fm.height(), bar.height(), fm.height()),
                   Qt::AlignHCenter | Qt::AlignBottom, d->valueLabel);
        p.restore();
    }
}

} // namespace plot
