/*
 * Draws traces of reflection coefficients on a Smith chart and finds the trace sample under the
 * pointer. The setters and mouse handlers write one State and call changed(). Place then derives
 * from it, afresh at each call, where the disc, dots and texts go; paintFigure draws that and
 * labelLayout reports it. Disc maps between Γ and widget coordinates, and the painting, the
 * readout and the size queries all get it from DiscIn on the same ChartBounds, so a sample is
 * picked where it is drawn. Picking goes through the caller: a click only emits the index, and
 * setPickedIndex marks it.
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
#include <array>
#include <cmath>
#include <limits>

namespace tarvosel::plot {

struct SmithChart::State {
    std::vector<QPointF> trace;
    QColor traceColour;
    std::vector<QPointF> comparison;
    QColor comparisonColour;
    std::vector<LabelledPoint> points;
    std::optional<LabelledPoint> reference;
    QString caption;
    // Set by the caller and kept when the trace is replaced, so it may point past the end or at a
    // gap: check both before use.
    std::optional<std::size_t> picked;
    std::optional<std::size_t> hovered; // the trace sample under the pointer
    bool inside = false;                // the last readout was inside the chart
    std::vector<Curve> circles;         // dashed, each labelled by its name
    std::vector<LegendEntry> legend;
    detail::StaticLayer grid; // the disc and its circles, redrawn at every step of a drag
};

namespace {

using detail::FigureColours;

// PaintGrid draws a circle for each of these values and GridLabels names it, so both must go
// through the same arrays.
constexpr double Resistances[] = {0.2, 0.5, 1, 2, 5};
constexpr double Reactances[] = {0.2, 0.5, 1, 2, 5};
constexpr double DotRadius = 4;
// Larger than a dot, so that the ring of the hovered sample stays visible around the picked
// sample's dot, which is drawn at 4.5.
constexpr double RingRadius = 5.5;
// How near the pointer must come to a trace sample, in logical pixels, to read or pick it.
constexpr double Reach = 12;

// Reflection coefficient of a normalised impedance r + jx.
QPointF GammaOf(double r, double x) {
    // With r = 1 and x = 0 the result is (0, 0), the centre; with r = 0 and x = 1 it is (0, 1),
    // the top of the unit circle. For r of 0 or more `den` is at least 1, so the division is
    // always defined.
    const double den = (r + 1) * (r + 1) + x * x;
    return {(r * r + x * x - 1) / den, 2 * x / den};
}

QString Number(double value) {
    return QString::number(value, 'g', 3);
}

// Traces mark gaps with non-finite samples, and callers may pass such points too; those get no
// dot, no label and no readout.
bool Finite(QPointF point) {
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

// Where the unit circle sits in some bounds, and the mapping of Γ onto it.
struct Disc {
    QPointF centre;
    double radius = 1;

    // Γ's imaginary part grows upwards and widget y downwards, hence the minus sign: with the
    // centre at (100, 100) and a radius of 80, Γ = (0, 1) falls on (100, 20).
    QPointF to(QPointF gamma) const {
        return {centre.x() + gamma.x() * radius, centre.y() - gamma.y() * radius};
    }
    // The inverse of to(); it relies on the radius not being zero, which DiscIn ensures.
    QPointF from(QPointF widget) const {
        return {(widget.x() - centre.x()) / radius, (centre.y() - widget.y()) / radius};
    }
    // Both axes share one scale, so a circle in Γ is still a circle on the widget and a single
    // scaled radius is enough.
    void circle(QPainter& p, QPointF gammaCentre, double gammaRadius) const {
        p.drawEllipse(to(gammaCentre), gammaRadius * radius, gammaRadius * radius);
    }
};

constexpr int LegendRows = 2; // the legend wraps onto a second line in a narrow chart

// A caption takes one line above the chart and a legend one below, so that they cover nothing.
QRectF ChartBounds(const QRectF& bounds, const QFontMetricsF& fm, bool caption, bool legend) {
    // With a font height of 15 the caption takes 17 from the top and the legend 34 from the foot.
    // Both legend rows are reserved even when one would do, so the disc's size does not depend on
    // the entries' names.
    return bounds.adjusted(0, caption ? fm.height() + 2 : 0, 0,
                           legend ? -(LegendRows * fm.height() + 4) : 0);
}

// Whether a box lies across the unit circle's line, partly inside and partly outside.
bool CrossesCircle(const QRectF& box, const Disc& disc) {
    const QPointF c = disc.centre;
    // Clamping the centre into the box gives the box's nearest point, and the centre itself when
    // the box contains it. The farthest point is a corner, so the larger distance along each axis
    // gives it. For a radius of 80 around (100, 100), a box from (170, 95) to (200, 110) has its
    // nearest point at 70 and its farthest at about 100.5: it crosses.
    const double nearX = std::clamp(c.x(), box.left(), box.right());
    const double nearY = std::clamp(c.y(), box.top(), box.bottom());
    const double nearest = std::hypot(nearX - c.x(), nearY - c.y());
    const double farX = std::max(std::abs(box.left() - c.x()), std::abs(box.right() - c.x()));
    const double farY = std::max(std::abs(box.top() - c.y()), std::abs(box.bottom() - c.y()));
    const double farthest = std::hypot(farX, farY);
    return nearest < disc.radius && farthest > disc.radius;
}

Disc DiscIn(const QRectF& bounds, const QFontMetricsF& fm) {
    // Room outside the circle for the reactance labels.
    const double margin = fm.horizontalAdvance(QStringLiteral("−j0.5")) + 4;
    // The shorter side decides: 300 by 240 with a margin of 34 gives 120 - 34 = 86. The floor of 1
    // keeps the radius positive in a tiny widget, as Disc::from divides by it.
    return {bounds.center(),
            std::max(1.0, std::min(bounds.width(), bounds.height()) / 2.0 - margin)};
}

void PaintGrid(QPainter& p, const Disc& disc, const FigureColours& colours) {
    p.setPen(Qt::NoPen);
    p.setBrush(colours.base);
    disc.circle(p, {0, 0}, 1);
    p.save();
    // The reactance circles are centred on the line through Γ = 1 and reach outside the unit
    // circle; the clip leaves only their arcs inside it. The save and restore around it keep the
    // clip from cutting what is drawn later.
    QPainterPath inside;
    inside.addEllipse(disc.centre, disc.radius, disc.radius);
    p.setClipPath(inside);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(detail::Blend(colours.grid, colours.frame, 0.5), 1));
    for (const double r : Resistances) {
        // A constant resistance r is the circle around r / (1 + r) with radius 1 / (1 + r): r = 1
        // gives centre 0.5 and radius 0.5, so it runs from 0 to 1. All of them touch at Γ = 1.
        disc.circle(p, {r / (1 + r), 0}, 1 / (1 + r));
    }
    for (const double x : Reactances) {
        // A constant reactance x is the circle around (1, 1/x) with radius 1/x, and -x is its
        // mirror image below the real axis: x = 2 gives centre (1, 0.5) and radius 0.5.
        disc.circle(p, {1, 1 / x}, 1 / x);
        disc.circle(p, {1, -1 / x}, 1 / x);
    }
    p.drawLine(disc.to({-1, 0}), disc.to({1, 0}));
    p.restore();
    // The outline comes last and after the clip is gone, so that it covers the arcs' ends and
    // keeps its full width.
    p.setPen(QPen(colours.frame, 1));
    p.setBrush(Qt::NoBrush);
    disc.circle(p, {0, 0}, 1);
}

struct GridLabel {
    QRectF box; // where drawText puts it
    int flags = 0;
    QString text;
    // Overlaps are tested against this and not against `box`, which is wider than the text and
    // would report hits on empty space.
    QRectF used; // what the text covers
};

// Text 20 wide and 15 high ending at (100, 50) gets a box from x = 40 to 100 but a used area from
// 80 to 100. The AlignBottom flag also marks the resistance labels for Place, which may move these
// below the axis.
GridLabel RightAligned(QPointF bottomRight, const QString& text, const QFontMetricsF& fm) {
    const double line = fm.height();
    const double w = fm.horizontalAdvance(text);
    return {QRectF(bottomRight.x() - 60, bottomRight.y() - line, 60, line),
            Qt::AlignRight | Qt::AlignBottom, text,
            QRectF(bottomRight.x() - w, bottomRight.y() - line, w, line)};
}

// Resistances just above the real axis, left of where their circles cross it; reactances and
// the axis' ends outside the circle, far enough out along the radius that the text clears it.
std::vector<GridLabel> GridLabels(const Disc& disc, const QFontMetricsF& fm) {
    std::vector<GridLabel> labels;
    const double line = fm.height();
    for (const double r : Resistances) {
        const QPointF at = disc.to(GammaOf(r, 0));
        labels.push_back(RightAligned(at - QPointF(2, 0), Number(r), fm));
    }
    // Moves the text out along the radius by half its own size plus a gap, so that a wide text
    // clears the circle at the sides and a tall one at the top and foot. At Γ = (1, 0) the shift
    // is w / 2 + 3, which leaves the text starting 3 pixels past the circle.
    const auto outside = [&](QPointF gamma, const QString& text) {
        const double length = std::hypot(gamma.x(), gamma.y());
        const QPointF unit = gamma / length;
        const double w = fm.horizontalAdvance(text);
        const QPointF at =
            disc.to(unit) + QPointF(unit.x() * (w / 2 + 3), -unit.y() * (line / 2 + 2));
        const QRectF box(at.x() - w / 2 - 1, at.y() - line / 2, w + 2, line);
        labels.push_back({box, Qt::AlignCenter, text, box.adjusted(1, 0, -1, 0)});
    };
    outside({-1, 0}, QStringLiteral("0"));
    outside({1, 0}, QStringLiteral("∞"));
    for (const double x : Reactances) {
        outside(GammaOf(0, x), QStringLiteral("j") + Number(x));
        outside(GammaOf(0, -x), QStringLiteral("−j") + Number(x));
    }
    return labels;
}

// Whether `box` overlaps any of `others` but `ignored` (a label's own dot, which its patch
// may touch).
bool Hits(const QRectF& box, const std::vector<QRectF>& others, const QRectF& ignored = {}) {
    // `ignored` is recognised by its geometry, so it must be built from the same centre and radius
    // as the dot in `others`. Another dot of the same size on the same spot is then ignored as
    // well.
    return std::any_of(others.begin(), others.end(), [&](const QRectF& other) {
        return other != ignored && box.intersects(other);
    });
}

QRectF DotRect(QPointF at, double radius) {
    return {at.x() - radius, at.y() - radius, 2 * radius, 2 * radius};
}

struct PlacedLabel {
    QRectF box; // drawn centred in it
    QString text;
};

// Where everything but the circles goes, decided together so that nothing covers a grid
// label or another text and nothing is cut at the edge.
struct Placement {
    Disc disc;
    // This and pointLabels hold an empty entry for a label that is not drawn, so that their
    // indices match the circles and points passed in. `dots` skips non-finite points and cannot be
    // indexed that way.
    std::vector<std::optional<PlacedLabel>> circleLabels; // one per circle
    std::vector<GridLabel> grid;
    std::vector<QRectF> dots;
    std::vector<std::optional<PlacedLabel>> pointLabels; // one per point
    std::optional<PlacedLabel> referenceLabel;
    // Set only when the reference's point is finite, so painting can use it without a further
    // test.
    std::optional<LabelledPoint> reference;
    QRectF captionBox;
    QString caption;
};

// A text's own patch (HaloText pads it) must stay in bounds and clear of what is placed.
QRectF Patch(const QRectF& box) {
    return box.adjusted(-3, -1, 3, 1);
}

// The first free place in rings around the dot: beside it on the side away from the centre
// first (where a trace through the point does not run on), then the other corners, then
// straight above, below and beside it, each ring half a line further out.
QRectF PlaceLabel(QPointF gamma, QPointF at, double w, double line, const QRectF& bounds,
                  const std::vector<QRectF>& taken, const QRectF& own, const Disc& disc) {
    // The direction away from the chart's centre along each axis, y counted upwards as in Γ. A
    // zero coordinate counts as positive, so a point at the centre tries its upper right first.
    const double towardsX = gamma.x() < 0 ? -1 : 1;
    const double towardsY = gamma.y() < 0 ? -1 : 1;
    const double clear = own.width() / 2 + 2;
    // side -1, 0 or 1 along each axis; 0 centres the text on the dot along that axis.
    const auto boxAt = [&](double sideX, double sideY, double extra) {
        // For a dot of radius 4 at (100, 100) and a text 30 by 15, the upper right place without
        // extra starts at left 106 and top 83.
        const double left = sideX < 0   ? at.x() - clear - extra - w
                            : sideX > 0 ? at.x() + clear + extra
                                        : at.x() - w / 2;
        const double top = sideY < 0   ? at.y() + 2 + extra
                           : sideY > 0 ? at.y() - line - 2 - extra
                                       : at.y() - line / 2;
        return QRectF(left, top, w, line);
    };
    const std::array<std::pair<double, double>, 8> sides{{{towardsX, towardsY},
                                                          {towardsX, -towardsY},
                                                          {-towardsX, towardsY},
                                                          {-towardsX, -towardsY},
                                                          {0, towardsY},
                                                          {0, -towardsY},
                                                          {towardsX, 0},
                                                          {-towardsX, 0}}};
    for (int ring = 0; ring < 4; ++ring) {
        for (const auto& [sideX, sideY] : sides) {
            const QRectF box =
                boxAt(sideX, sideY, ring * line / 2 + (sideX == 0 ? own.height() / 2 : 0));
            // The label's own dot is left out because the patch is padded by 3 while the text
            // stands only 2 from the dot: counting it would rule out the closest places.
            if (bounds.contains(Patch(box)) && !Hits(Patch(box), taken, own) &&
                !CrossesCircle(Patch(box), disc)) {
                return box;
            }
        }
    }
    // Crowded: the free place nearest to the dot, on a grid half a line fine; the caller draws
    // a leader line to it.
    std::optional<QRectF> best;
    double bestDistance = 0;
    const double step = line / 2;
    // The margins of 1 and 3 match the padding in Patch, so the whole patch stays in bounds and
    // needs no test of its own.
    for (double top = bounds.top() + 1; top + line + 1 <= bounds.bottom(); top += step) {
        for (double left = bounds.left() + 3; left + w + 3 <= bounds.right(); left += step) {
            const QRectF box(left, top, w, line);
            const QPointF apart = box.center() - at;
            const double distance = std::hypot(apart.x(), apart.y());
            // The distance is compared first, so that the search through all that is placed runs
            // only for a nearer box. `own` is tested separately because a circle's label has no
            // dot in `taken`.
            if ((!best || distance < bestDistance) && !Hits(Patch(box), taken) &&
                !Patch(box).intersects(own) && !CrossesCircle(Patch(box), disc)) {
                best = box;
                bestDistance = distance;
            }
        }
    }
    if (best) {
        return *best;
    }
    // Nowhere free at all: at least inside the bounds.
    QRectF box = boxAt(towardsX, towardsY, 0);
    box.moveLeft(std::clamp(box.left(), bounds.left() + 3, bounds.right() - 3 - w));
    box.moveTop(std::clamp(box.top(), bounds.top() + 1, bounds.bottom() - 1 - line));
    return box;
}

// A thin line from a dot to its label when the label had to go further than beside it.
void PaintLeader(QPainter& p, QPointF at, const QRectF& box, double line, QColor colour) {
    const QPointF nearest(std::clamp(at.x(), box.left(), box.right()),
                          std::clamp(at.y(), box.top(), box.bottom()));
    const QPointF apart = nearest - at;
    const double length = std::hypot(apart.x(), apart.y());
    // A label in the first ring is only a few pixels away and gets no line. Beyond one text height
    // the line starts 1 pixel outside a point's dot; the threshold also ensures that `length` is
    // not zero in the division.
    if (length > line) {
        p.setPen(QPen(colour, 1));
        p.drawLine(at + apart / length * (DotRadius + 1), nearest);
    }
}

Placement Place(const QRectF& bounds, const QFontMetricsF& fm, const std::vector<QPointF>& trace,
                const std::vector<LabelledPoint>& points,
                const std::optional<LabelledPoint>& reference, const QString& caption,
                std::optional<std::size_t> picked, const std::vector<Curve>& circles, bool legend) {
    // The order sets the priority: the disc first, then the dots, the grid labels that avoid them,
    // and the labels of points, reference and circles, each avoiding what was placed before it.
    // Painting and labelLayout both come through here, so they agree for the same bounds and font.
    Placement placed;
    const double line = fm.height();
    placed.disc = DiscIn(ChartBounds(bounds, fm, !caption.isEmpty(), legend), fm);
    const Disc& disc = placed.disc;
    if (!caption.isEmpty()) {
        placed.caption = fm.elidedText(caption, Qt::ElideRight, bounds.width() - 8);
        placed.captionBox = QRectF(bounds.left() + 4, bounds.top() + 1,
                                   fm.horizontalAdvance(placed.caption) + 2, line);
    }
    for (const LabelledPoint& point : points) {
        if (Finite(point.point)) {
            placed.dots.push_back(DotRect(disc.to(point.point), DotRadius));
        }
    }
    if (reference && Finite(reference->point)) {
        placed.reference = reference;
        // The radius must equal the one given to label() for the reference below, or Hits would
        // not recognise the ring as the label's own dot.
        placed.dots.push_back(DotRect(disc.to(reference->point), RingRadius + 1));
    }
    if (picked && *picked < trace.size() && Finite(trace[*picked])) {
        placed.dots.push_back(DotRect(disc.to(trace[*picked]), DotRadius + 1));
    }
    // A grid label under a dot moves below the axis (the resistances) or gives way.
    for (GridLabel label : GridLabels(disc, fm)) {
        // A resistance label with its bottom at y = 100 and a height of 15 moves to 100 to 115. If
        // a dot covers that place too, the next test drops it; the labels outside the circle lack
        // AlignBottom and are dropped at the first hit.
        if (Hits(label.used, placed.dots) && (label.flags & Qt::AlignBottom) != 0) {
            label = RightAligned(label.used.bottomRight() + QPointF(0, line), label.text, fm);
        }
        if (!Hits(label.used, placed.dots)) {
            placed.grid.push_back(label);
        }
    }
    std::vector<QRectF> taken = placed.dots;
    for (const GridLabel& label : placed.grid) {
        taken.push_back(label.used);
    }
    if (!placed.caption.isEmpty()) {
        taken.push_back(Patch(placed.captionBox));
    }
    // Each call adds its label's patch to `taken`, so the order of the calls matters: a later
    // label yields to the earlier ones.
    const auto label = [&](const LabelledPoint& point,
                           double radius) -> std::optional<PlacedLabel> {
        if (!Finite(point.point) || point.label.isEmpty()) {
            return std::nullopt;
        }
        const double w = fm.horizontalAdvance(point.label) + 2;
        const QPointF at = disc.to(point.point);
        const QRectF box =
            PlaceLabel(point.point, at, w, line, bounds, taken, DotRect(at, radius), disc);
        taken.push_back(Patch(box));
        return PlacedLabel{box, point.label};
    };
    for (const LabelledPoint& point : points) {
        // Pushed for each point, with or without a label, to keep the indices in step with
        // `points`.
        placed.pointLabels.push_back(label(point, DotRadius));
    }
    if (placed.reference) {
        placed.referenceLabel = label(*placed.reference, RingRadius + 1);
    }
    // Each circle named at its highest point, where the trace seldom runs.
    for (const Curve& circle : circles) {
        std::optional<QPointF> top;
        for (const QPointF& point : circle.points) {
            // The largest imaginary part is the highest point on screen. With equal heights the
            // first one stays.
            if (Finite(point) && (!top || point.y() > top->y())) {
                top = point;
            }
        }
        // No dot is drawn there, so a radius of 1 lets the name sit close to its line. A circle
        // without a finite point gets an empty entry.
        placed.circleLabels.push_back(top ? label({*top, circle.name, circle.colour}, 1)
                                          : std::nullopt);
    }
    return placed;
}

// One line under the chart: a stroke, a dot or a ring in each entry's colour, then its name.
void PaintLegend(QPainter& p, const QRectF& bounds, const QFontMetricsF& fm,
                 const std::vector<LegendEntry>& legend, const FigureColours& colours) {
    const double line = fm.height();
    double x = bounds.left() + 4;
    // Starts within the rows that ChartBounds reserves at the foot; both use LegendRows, so the
    // legend stays clear of the disc's bounds.
    double y = bounds.bottom() - LegendRows * line - 1;
    for (const LegendEntry& entry : legend) {
        const double width = 22 + fm.horizontalAdvance(entry.name);
        // 22 is the mark's 18 plus a gap of 4. In bounds from 0 to 200, a name 60 wide starts at 4
        // and the next entry at 100; with a name 100 wide that one would end at 222, past 198, so
        // it wraps. An entry already at the line's start stays there, however long.
        if (x + width > bounds.right() - 2 && x > bounds.left() + 4) {
            x = bounds.left() + 4;
            y += line;
        }
        const QPointF mid(x + 9, y + line / 2);
        p.setBrush(Qt::NoBrush);
        switch (entry.kind) {
        case LegendEntry::Line:
        case LegendEntry::Dashed:
            p.setPen(QPen(entry.colour, entry.kind == LegendEntry::Line ? 2 : 1.2,
                          entry.kind == LegendEntry::Line ? Qt::SolidLine : Qt::DashLine));
            p.drawLine(QPointF(x, mid.y()), QPointF(x + 18, mid.y()));
            break;
        case LegendEntry::Dot:
            p.setPen(QPen(colours.base, 1));
            p.setBrush(entry.colour);
            p.drawEllipse(mid, DotRadius, DotRadius);
            break;
        case LegendEntry::Ring:
            p.setPen(QPen(entry.colour, 2));
            p.drawEllipse(mid, RingRadius - 1, RingRadius - 1);
            break;
        }
        p.setPen(colours.text);
        const double w = fm.horizontalAdvance(entry.name);
        p.drawText(QRectF(x + 22, y, w + 2, line), Qt::AlignLeft | Qt::AlignVCenter, entry.name);
        x += 22 + w + 14;
    }
}

void PaintDot(QPainter& p, const Disc& disc, const LabelledPoint& point,
              const FigureColours& colours) {
    // The rim in the chart's base colour sets the dot apart from a trace that runs under it.
    p.setPen(QPen(colours.base, 1));
    p.setBrush(point.colour);
    p.drawEllipse(disc.to(point.point), DotRadius, DotRadius);
}

// A ring with a cross, unlike the points' dots.
void PaintReference(QPainter& p, const Disc& disc, const LabelledPoint& reference) {
    const QPointF at = disc.to(reference.point);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(reference.colour, 2));
    p.drawEllipse(at, RingRadius, RingRadius);
    p.setPen(QPen(reference.colour, 1));
    p.drawLine(at - QPointF(RingRadius, 0), at + QPointF(RingRadius, 0));
    p.drawLine(at - QPointF(0, RingRadius), at + QPointF(0, RingRadius));
}

} // namespace

SmithChart::SmithChart(QWidget* parent)
    : Figure(parent)
    , d(std::make_shared<State>()) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Layouts ask heightForWidth only when the size policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Without tracking, move events would come only while a button is held, and hovering would
    // report nothing.
    setMouseTracking(true);
}

void SmithChart::setTrace(std::vector<QPointF> gammas, QColor colour) {
    d->trace = std::move(gammas);
    d->traceColour = colour;
    // The index belonged to the old trace. paintFigure relies on this reset: it draws the hovered
    // sample without testing that it is finite.
    d->hovered.reset();
    changed();
}

void SmithChart::setComparisonTrace(std::vector<QPointF> gammas, QColor colour) {
    d->comparison = std::move(gammas);
    d->comparisonColour = colour;
    changed();
}

const std::vector<QPointF>& SmithChart::comparisonTrace() const {
    return d->comparison;
}

void SmithChart::setPoints(std::vector<LabelledPoint> points) {
    d->points = std::move(points);
    for (LabelledPoint& point : d->points) {
        point.label = DisplayedText(point.label);
    }
    changed();
}

void SmithChart::setReference(std::optional<LabelledPoint> reference) {
    d->reference = std::move(reference);
    if (d->reference) {
        d->reference->label = DisplayedText(d->reference->label);
    }
    changed();
}

void SmithChart::setCircles(std::vector<Curve> circles) {
    d->circles = std::move(circles);
    for (Curve& circle : d->circles) {
        circle.name = DisplayedText(circle.name);
    }
    changed();
}

void SmithChart::setLegend(std::vector<LegendEntry> legend) {
    d->legend = std::move(legend);
    for (LegendEntry& entry : d->legend) {
        entry.name = DisplayedText(entry.name);
    }
    changed();
}

void SmithChart::setCaption(const QString& caption) {
    d->caption = DisplayedText(caption);
    changed();
}

void SmithChart::setPickedIndex(std::optional<std::size_t> index) {
    d->picked = index;
    changed();
}

// The circles and the legend stay as well as the caption, so the disc keeps its size when the data
// goes.
void SmithChart::clear() {
    d->trace.clear();
    d->comparison.clear();
    d->points.clear();
    d->reference.reset();
    d->picked.reset();
    d->hovered.reset();
    changed();
}

int SmithChart::heightForWidth(int width) const {
    return width;
}

bool SmithChart::hasHeightForWidth() const {
    return true;
}

QSize SmithChart::sizeHint() const {
    // Square, to match heightForWidth, and measured in text lines so that it follows the font.
    const int side = QFontMetrics(font()).height() * 22;
    return {side, side};
}

QSize SmithChart::minimumSizeHint() const {
    const int side = QFontMetrics(font()).height() * 14;
    return {side, side};
}

QPointF SmithChart::chartCentre() const {
    // The bounds and flags must be those that Place uses, or the reported centre would not be the
    // painted one.
    const QFontMetricsF fm(font(), this);
    return DiscIn(ChartBounds(QRectF(rect()), fm, !d->caption.isEmpty(), !d->legend.empty()), fm)
        .centre;
}

double SmithChart::chartRadius() const {
    const QFontMetricsF fm(font(), this);
    return DiscIn(ChartBounds(QRectF(rect()), fm, !d->caption.isEmpty(), !d->legend.empty()), fm)
        .radius;
}

SmithLabelLayout SmithChart::labelLayout() const {
    const Placement placed =
        Place(QRectF(rect()), QFontMetricsF(font(), this), d->trace, d->points, d->reference,
              d->caption, d->picked, d->circles, !d->legend.empty());
    SmithLabelLayout layout;
    for (const GridLabel& label : placed.grid) {
        layout.grid.push_back(label.used);
    }
    for (const auto& label : placed.pointLabels) {
        if (label) {
            // Reports the padded patch and not the bare text box, since the patch is what must
            // stay clear of the rest.
            layout.labels.push_back(Patch(label->box));
        }
    }
    if (placed.referenceLabel) {
        layout.labels.push_back(Patch(placed.referenceLabel->box));
    }
    for (const auto& label : placed.circleLabels) {
        if (label) {
            layout.labels.push_back(Patch(label->box));
        }
    }
    if (!placed.caption.isEmpty()) {
        layout.labels.push_back(Patch(placed.captionBox));
    }
    layout.dots = placed.dots;
    return layout;
}

SmithReadout SmithChart::readoutAt(QPointF widgetPos) const {
    const QFontMetricsF fm(font(), this);
    const Disc disc =
        DiscIn(ChartBounds(QRectF(rect()), fm, !d->caption.isEmpty(), !d->legend.empty()), fm);
    SmithReadout readout;
    readout.gamma = disc.from(widgetPos);
    readout.inside = std::hypot(readout.gamma.x(), readout.gamma.y()) <= 1;
    if (!readout.inside) {
        return readout;
    }
    // Starting at Reach makes the limit and the search one test. Distances are in pixels, so the
    // reach is the same at any chart size; a sample exactly 12 away counts, and of two equally
    // near the later one wins.
    double best = Reach;
    for (std::size_t i = 0; i < d->trace.size(); ++i) {
        if (Finite(d->trace[i])) {
            const QPointF apart = disc.to(d->trace[i]) - widgetPos;
            const double distance = std::hypot(apart.x(), apart.y());
            if (distance <= best) {
                best = distance;
                readout.nearest = i;
            }
        }
    }
    return readout;
}

void SmithChart::mouseMoveEvent(QMouseEvent* event) {
    const SmithReadout readout = readoutAt(event->position());
    // The first move out of the circle still gets through, since d->inside is true then, and tells
    // listeners with `inside` false; further moves outside are silent.
    if (!readout.inside && !d->inside) {
        return;
    }
    d->inside = readout.inside;
    // Γ changes with each move, so the signal below goes out every time, but the picture changes
    // only when the nearest sample does.
    if (d->hovered != readout.nearest) {
        d->hovered = readout.nearest;
        changed();
    }
    emit hovered(readout);
}

void SmithChart::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        Figure::mouseReleaseEvent(event);
        return;
    }
    // `nearest` is empty outside the circle and away from the trace, so such clicks emit nothing.
    if (const auto index = readoutAt(event->position()).nearest) {
        emit clicked(*index);
    }
}

void SmithChart::leaveEvent(QEvent*) {
    // If the pointer already left the circle inside the widget, mouseMoveEvent has reported it and
    // nothing is repeated here.
    if (d->inside) {
        d->inside = false;
        d->hovered.reset();
        changed();
        emit hovered(SmithReadout{});
    }
}

void SmithChart::paintFigure(QPainter& p, const QRectF& bounds, const QFontMetricsF& fm,
                             const FigureColours& colours) const {
    const Placement placed = Place(bounds, fm, d->trace, d->points, d->reference, d->caption,
                                   d->picked, d->circles, !d->legend.empty());
    const Disc& disc = placed.disc;
    // Holds each value PaintGrid draws from: the disc's place and size and three colours. Anything
    // more that PaintGrid comes to use must be added, or the kept layer could not be told from a
    // stale one.
    const std::vector<double> gridKey{disc.centre.x(),
                                      disc.centre.y(),
                                      disc.radius,
                                      double(colours.base.rgba()),
                                      double(colours.grid.rgba()),
                                      double(colours.frame.rgba())};
    // A saved or copied picture skips the kept layer and draws the grid directly, as does the
    // screen when the layer's paint returns false.
    if (!paintingOnScreen() ||
        !d->grid.paint(p, bounds, colours.background, gridKey,
                       [&](QPainter& layer) { PaintGrid(layer, disc, colours); })) {
        PaintGrid(p, disc, colours);
    }
    p.setPen(colours.text);
    for (const GridLabel& label : placed.grid) {
        p.drawText(label.box, label.flags, label.text);
    }
    if (!placed.caption.isEmpty()) {
        p.drawText(placed.captionBox, Qt::AlignLeft | Qt::AlignVCenter, placed.caption);
    }
    // The same mapping as Disc::to, written as a matrix. It is handed to BrokenLine and not set on
    // the painter, so pen widths stay in logical pixels.
    const QTransform toWidget(disc.radius, 0, 0, -disc.radius, disc.centre.x(), disc.centre.y());
    p.setBrush(Qt::NoBrush);
    // Drawn from the back forwards: the comparison, the dashed circles, then the trace over both.
    if (!d->comparison.empty()) {
        p.setPen(QPen(detail::Blend(d->comparisonColour, colours.base, 0.5), 1.5, Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(detail::BrokenLine(d->comparison, toWidget, bounds));
    }
    for (const Curve& circle : d->circles) {
        p.setPen(QPen(circle.colour, 1.2, Qt::DashLine));
        p.drawPath(detail::BrokenLine(circle.points, toWidget, bounds));
    }
    p.setPen(QPen(d->traceColour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(detail::BrokenLine(d->trace, toWidget, bounds));
    if (d->hovered && *d->hovered < d->trace.size() && paintingOnScreen()) {
        p.setPen(QPen(d->traceColour, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc.to(d->trace[*d->hovered]), RingRadius, RingRadius);
    }
    // The index comes from the caller and may not fit the present trace, so a stale one or one on
    // a gap draws nothing.
    if (d->picked && *d->picked < d->trace.size() && Finite(d->trace[*d->picked])) {
        p.setPen(QPen(colours.text, 1.5));
        p.setBrush(d->traceColour);
        p.drawEllipse(disc.to(d->trace[*d->picked]), DotRadius + 0.5, DotRadius + 0.5);
    }
    const double line = fm.height();
    if (placed.reference) {
        PaintReference(p, disc, *placed.reference);
        if (placed.referenceLabel) {
            // The leader goes first, so that the text and its halo lie over the line's end.
            PaintLeader(p, disc.to(placed.reference->point), placed.referenceLabel->box, line,
                        placed.reference->colour);
            detail::HaloText(p, placed.referenceLabel->box, Qt::AlignCenter,
                             placed.referenceLabel->text, colours);
        }
    }
    for (std::size_t i = 0; i < d->circles.size(); ++i) {
        if (const auto& label = placed.circleLabels[i]) {
            detail::HaloText(p, label->box, Qt::AlignCenter, label->text, colours);
        }
    }
    if (!d->legend.empty()) {
        PaintLegend(p, bounds, fm, d->legend, colours);
    }
    for (std::size_t i = 0; i < d->points.size(); ++i) {
        if (Finite(d->points[i].point)) {
            PaintDot(p, disc, d->points[i], colours);
        }
        // Place gives no label to a non-finite point, so the position used here is always finite.
        if (const auto& label = placed.pointLabels[i]) {
            PaintLeader(p, disc.to(d->points[i].point), label->box, line, d->points[i].colour);
            detail::HaloText(p, label->box, Qt::AlignCenter, label->text, colours);
        }
    }
}

} // namespace tarvosel::plot
