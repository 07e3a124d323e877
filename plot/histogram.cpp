/*
 * Counts samples into equal bins and draws the counts as bars, plain or split into stacked layers,
 * with an optional shaded interval and a legend above the area. The setters and mouse handlers
 * write one State and call changed(); layOut derives the axes from it and the paint methods draw
 * on them. readoutAt goes back through the same layout, so the bin it names is the one drawn under
 * the pointer. The legend is laid out twice, in layOut to reserve its height and in paintAround to
 * draw it.
 */
#include "fieldtext/fieldtext.h"
#include "plot/axes.h"
#include "plot/figures.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace tarvosel::plot {

using detail::Axes;
using detail::FigureColours;
using detail::Range;

// An unusable range (non-finite, empty or reversed) or a count below 1 gives default Bins, whose
// empty counts the painting and the readout take as no bars. Infinite samples pass the NaN test
// and land in `below` or `above`.
Bins CountIntoBins(const std::vector<double>& samples, double low, double high, int count) {
    Bins bins;
    if (!std::isfinite(low) || !std::isfinite(high) || !(low < high) || count < 1) {
        return bins;
    }
    bins.low = low;
    bins.high = high;
    bins.counts.assign(std::size_t(count), 0);
    // Halves, so that the widest ranges of doubles do not overflow.
    const double half = high / 2 - low / 2;
    for (const double sample : samples) {
        if (std::isnan(sample)) {
            continue;
        }
        if (sample < low) {
            ++bins.below;
        } else if (sample > high) {
            ++bins.above;
        } else {
            // With 0 to 10 in 5 bins, a sample of 4 gives 2 / 5 * 5 = 2, so bin 2. A sample of
            // exactly 10 gives 5, which the clamp brings back to the last bin, 4.
            const double at = (sample / 2 - low / 2) / half * count;
            ++bins.counts[std::size_t(std::clamp(int(at), 0, count - 1))];
        }
    }
    return bins;
}

struct Histogram::State {
    Bins bins;
    QColor colour;
    std::vector<Layer> layers;
    std::optional<ShadedBand> interval;
    QString intervalLabel;
    // Index into bins.counts, so new bins must reset it; set by the mouse handlers, read by the
    // on-screen paint.
    std::optional<std::size_t> hovered;
};

namespace {

// Needs at least one bin, or it divides by zero: callers check counts first.
double BinWidth(const Bins& bins) {
    return (bins.high - bins.low) / double(bins.counts.size());
}

Range XRange(const Bins& bins, const std::optional<ShadedBand>& interval) {
    // Without bins the reversed infinities lose to any finite interval in min and max, so the
    // interval alone sets the range. Its ends may come in either order.
    double low = bins.counts.empty() ? std::numeric_limits<double>::infinity() : bins.low;
    double high = bins.counts.empty() ? -std::numeric_limits<double>::infinity() : bins.high;
    if (interval && std::isfinite(interval->low) && std::isfinite(interval->high)) {
        low = std::min({low, interval->low, interval->high});
        high = std::max({high, interval->low, interval->high});
    }
    return detail::UsableRange(low, high);
}

// Room above the tallest bar, so that it never touches the frame.
Range YRange(const Bins& bins) {
    const std::uint64_t tallest =
        bins.counts.empty() ? 0 : *std::max_element(bins.counts.begin(), bins.counts.end());
    // A tallest bar of 50 gives an axis up to 54; with no counts the axis still runs to 1, so its
    // height is never zero.
    return {0, std::max(1.0, double(tallest) * 1.08)};
}

void PaintBars(QPainter& p, const Axes& axes, const Bins& bins, QColor colour,
               const std::vector<Histogram::Layer>& layers, std::optional<std::size_t> hovered,
               const FigureColours& colours) {
    const double width = BinWidth(bins);
    for (std::size_t i = 0; i < bins.counts.size(); ++i) {
        if (bins.counts[i] == 0) {
            continue;
        }
        // Both edges come from the bin's index, not from a running sum, so neighbouring bars share
        // exactly the same edge and rounding does not build up.
        const double left = axes.toX(bins.low + double(i) * width);
        const double right = axes.toX(bins.low + double(i + 1) * width);
        const QRectF bar(QPointF(left, axes.toY(double(bins.counts[i]))),
                         QPointF(right, axes.area.bottom()));
        if (layers.empty()) {
            p.fillRect(bar, colour);
        } else {
            // The height already stacked: layers of 3 and 2 in a bin of 5 fill 0 to 3, then 3 to
            // 5. A layer with fewer counts than there are bins adds 0 in the bins it lacks.
            std::uint64_t below = 0;
            for (const Histogram::Layer& layer : layers) {
                const std::uint64_t n = i < layer.counts.size() ? layer.counts[i] : 0;
                if (n > 0) {
                    p.fillRect(QRectF(QPointF(left, axes.toY(double(below + n))),
                                      QPointF(right, axes.toY(double(below)))),
                               layer.colour);
                }
                below += n;
            }
        }
        p.setPen(QPen(hovered == i ? colours.text : colours.base, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(bar);
    }
}

void PaintInterval(QPainter& p, const Axes& axes, const ShadedBand& interval, const QString& label,
                   const FigureColours& colours) {
    const auto edges = detail::PaintBand(p, axes, interval);
    if (!edges) {
        return;
    }
    const auto [left, right] = *edges;
    QColor edge = interval.colour;
    edge.setAlphaF(1);
    p.setPen(QPen(edge, 1.5));
    for (const double x : {left, right}) {
        p.drawLine(axes.verticalAt(x));
    }
    if (!label.isEmpty()) {
        const QFontMetricsF fm(p.font(), p.device());
        const double w = fm.horizontalAdvance(label) + 2;
        // Centred over the interval, kept inside the area.
        const double centre = std::clamp((left + right) / 2, axes.area.left() + w / 2 + 4,
                                         axes.area.right() - w / 2 - 4);
        detail::HaloText(p, QRectF(centre - w / 2, axes.area.top() + 4, w, fm.height()),
                         Qt::AlignCenter, label, colours);
    }
}

} // namespace

Histogram::Histogram(QWidget* parent)
    : AxesFigure(parent)
    , d(std::make_shared<State>()) {
    setTextSizeHints({50, 16}, {30, 10});
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMouseTracking(true);
}

void Histogram::setBins(Bins bins, QColor colour) {
    d->bins = std::move(bins);
    d->colour = colour;
    // The old index means nothing in the new bins. No signal goes out here; the next move over a
    // bin counts as a change and emits hovered.
    d->hovered.reset();
    changed();
}

void Histogram::setInterval(std::optional<ShadedBand> interval, const QString& label) {
    d->interval = interval;
    d->intervalLabel = DisplayedText(label);
    changed();
}

void Histogram::clear() {
    d->bins = {};
    d->layers.clear();
    d->interval.reset();
    d->intervalLabel.clear();
    d->hovered.reset();
    changed();
}

// The layers' legend: a swatch and a name each, wrapped onto as many lines as the width needs.
struct LegendPlace {
    QRectF swatch, text;
};
// Breaks the line when the next entry would pass `right`, but not before a line's first entry, so
// an overlong name leaves no blank line. From 0 to 200 with a font height of 15, names 60 and 90
// wide need 81 and 111: the second would run from 96 to 207, so it goes to the next line.
std::vector<LegendPlace> LegendPlaces(const std::vector<Histogram::Layer>& layers,
                                      const QFontMetricsF& fm, double left, double right,
                                      double top) {
    std::vector<LegendPlace> places;
    const double line = fm.height();
    double x = left, y = top;
    for (const Histogram::Layer& layer : layers) {
        const double w = line + 4 + fm.horizontalAdvance(layer.name) + 2;
        if (x + w > right && x > left) {
            x = left;
            y += line;
        }
        places.push_back({QRectF(x, y + line * 0.2, line * 0.8, line * 0.6),
                          QRectF(x + line + 4, y, w - line - 4, line)});
        x += w + line;
    }
    return places;
}

double LegendHeight(const std::vector<Histogram::Layer>& layers, const QFontMetricsF& fm,
                    double width) {
    if (layers.empty()) {
        return 0;
    }
    const std::vector<LegendPlace> places = LegendPlaces(layers, fm, 0, width, 0);
    return places.back().text.bottom() + 4;
}

Axes Histogram::layOut(const QRectF& bounds, const QFontMetricsF& fm) const {
    // The legend spans the area, narrower than the bounds by the y axis' ticks and label: room
    // measured on less than that never falls short of the lines the legend takes.
    const double width = bounds.width() - 10 * fm.horizontalAdvance(QLatin1Char('0'));
    Axes axes = layOutAxes(bounds, fm, XRange(d->bins, d->interval), YRange(d->bins), 0,
                           LegendHeight(d->layers, fm, width));
    // Happens with few counts: a tallest bar of 3 gives an axis to 3.24, and ticks 0.5 apart
    // become 0, 1, 2 and 3.
    if (axes.yStep < 1) {
        // Counts are whole: no tick between them. Whole ticks are never wider than the
        // fractional ones the margin was measured for.
        axes.yTicks.clear();
        for (double tick = 0; tick <= axes.y.high; ++tick) {
            axes.yTicks.push_back(tick);
        }
        axes.yStep = 1;
    }
    return axes;
}

HistogramReadout Histogram::readoutAt(QPointF widgetPos) const {
    HistogramReadout readout;
    const Axes axes = layOutNow();
    if (d->bins.counts.empty() || !axes.area.contains(widgetPos)) {
        return readout;
    }
    const double x = axes.fromX(widgetPos.x());
    const double width = BinWidth(d->bins);
    // Bins from 0 to 10 in 5: x = 4.5 gives 2.25, so bin 2, from 4 to 6. An interval can widen the
    // axis past the bins, so a position inside the area may still fall on no bin.
    const double at = std::floor((x - d->bins.low) / width);
    if (!(at >= 0 && at < double(d->bins.counts.size()))) {
        return readout;
    }
    readout.inside = true;
    readout.bin = std::size_t(at);
    readout.low = d->bins.low + double(readout.bin) * width;
    readout.high = d->bins.low + double(readout.bin + 1) * width;
    readout.count = d->bins.counts[readout.bin];
    return readout;
}

void Histogram::mouseMoveEvent(QMouseEvent* event) {
    const HistogramReadout readout = readoutAt(event->position());
    const auto bin = readout.inside ? std::optional(readout.bin) : std::nullopt;
    // Moves within one bin, or off the bars, change nothing: the repaint and the signal come only
    // when the bin changes.
    if (bin == d->hovered) {
        return;
    }
    d->hovered = bin;
    changed();
    emit hovered(readout);
}

void Histogram::leaveEvent(QEvent*) {
    if (d->hovered) {
        d->hovered.reset();
        changed();
        emit hovered(HistogramReadout{});
    }
}

void Histogram::setLayers(std::vector<Layer> layers) {
    d->layers = std::move(layers);
    for (Layer& layer : d->layers) {
        layer.name = DisplayedText(layer.name);
    }
    changed();
}

void Histogram::paintAround(QPainter& p, const Axes& axes, const FigureColours& colours) const {
    if (d->layers.empty()) {
        return;
    }
    const QFontMetricsF fm(p.font(), p.device());
    // Measured on the area's real width, where layOut could only estimate it, so the legend's last
    // line ends 4 pixels above the area.
    const double height = LegendHeight(d->layers, fm, axes.area.width());
    const std::vector<LegendPlace> places =
        LegendPlaces(d->layers, fm, axes.area.left(), axes.area.right(), axes.area.top() - height);
    for (std::size_t i = 0; i < places.size(); ++i) {
        p.fillRect(places[i].swatch, d->layers[i].colour);
        p.setPen(colours.text);
        p.drawText(places[i].text, Qt::AlignLeft | Qt::AlignVCenter, d->layers[i].name);
    }
}

void Histogram::paintInside(QPainter& p, const Axes& axes, const FigureColours& colours) const {
    if (!d->bins.counts.empty()) {
        // Only the screen shows the bar under the pointer highlighted; a saved or copied picture
        // does not.
        PaintBars(p, axes, d->bins, d->colour, d->layers,
                  paintingOnScreen() ? d->hovered : std::nullopt, colours);
    }
    if (d->interval) {
        PaintInterval(p, axes, *d->interval, d->intervalLabel, colours);
    }
}

} // namespace tarvosel::plot
