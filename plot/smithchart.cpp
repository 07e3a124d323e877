#include "plot/axes.h"
#include "plot/figures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace tarvosel::plot {

struct SmithChart::State {
    std::vector<QPointF> trace;
    QColor traceColour;
    std::vector<LabelledPoint> points;
};

namespace {

constexpr double Resistances[] = {0.2, 0.5, 1, 2, 5};
constexpr double Reactances[] = {0.2, 0.5, 1, 2, 5};

// Reflection coefficient of a normalised impedance r + jx.
QPointF GammaOf(double r, double x) {
    const double den = (r + 1) * (r + 1) + x * x;
    return {(r * r + x * x - 1) / den, 2 * x / den};
}

QString Number(double value) {
    return QString::number(value, 'g', 3);
}

} // namespace

SmithChart::SmithChart(QWidget* parent)
    : QWidget(parent)
    , d(std::make_shared<State>()) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SmithChart::setTrace(std::vector<QPointF> gammas, QColor colour) {
    d->trace = std::move(gammas);
    d->traceColour = colour;
    update();
}

void SmithChart::setPoints(std::vector<LabelledPoint> points) {
    d->points = std::move(points);
    update();
}

void SmithChart::clear() {
    d->trace.clear();
    d->points.clear();
    update();
}

int SmithChart::heightForWidth(int width) const {
    return width;
}

bool SmithChart::hasHeightForWidth() const {
    return true;
}

QSize SmithChart::sizeHint() const {
    const int side = QFontMetrics(font()).height() * 22;
    return {side, side};
}

QSize SmithChart::minimumSizeHint() const {
    const int side = QFontMetrics(font()).height() * 11;
    return {side, side};
}

namespace {

using detail::FigureColours;

// Where the unit circle sits in some bounds, and the mapping of Γ onto it.
struct Disc {
    QPointF centre;
    double radius = 1;

    QPointF to(QPointF gamma) const {
        return {centre.x() + gamma.x() * radius, centre.y() - gamma.y() * radius};
    }
    void circle(QPainter& p, QPointF gammaCentre, double gammaRadius) const {
        p.drawEllipse(to(gammaCentre), gammaRadius * radius, gammaRadius * radius);
    }
};

Disc DiscIn(const QRectF& bounds, const QFontMetricsF& fm) {
    // Room outside the circle for the reactance labels.
    const double margin = fm.horizontalAdvance(QStringLiteral("−j0.5")) + 4;
    return {bounds.center(),
            std::max(1.0, std::min(bounds.width(), bounds.height()) / 2.0 - margin)};
}

void PaintGrid(QPainter& p, const Disc& disc, const FigureColours& colours) {
    p.setPen(Qt::NoPen);
    p.setBrush(colours.base);
    disc.circle(p, {0, 0}, 1);
    p.save();
    QPainterPath inside;
    inside.addEllipse(disc.centre, disc.radius, disc.radius);
    p.setClipPath(inside);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(detail::Blend(colours.grid, colours.frame, 0.5), 1));
    for (const double r : Resistances) {
        disc.circle(p, {r / (1 + r), 0}, 1 / (1 + r));
    }
    for (const double x : Reactances) {
        disc.circle(p, {1, 1 / x}, 1 / x);
        disc.circle(p, {1, -1 / x}, 1 / x);
    }
    p.drawLine(disc.to({-1, 0}), disc.to({1, 0}));
    p.restore();
    p.setPen(QPen(colours.frame, 1));
    p.setBrush(Qt::NoBrush);
    disc.circle(p, {0, 0}, 1);
}

struct GridLabel {
    QRectF box;
    int flags = 0;
    QString text;
};

// Resistances just above the real axis, left of where their circles cross it; reactances and
// the axis' ends outside the circle, far enough out along the radius that the text clears it.
std::vector<GridLabel> GridLabels(const Disc& disc, const QFontMetricsF& fm) {
    std::vector<GridLabel> labels;
    const double line = fm.height();
    for (const double r : Resistances) {
        const QPointF at = disc.to(GammaOf(r, 0));
        labels.push_back({QRectF(at.x() - 60 - 2, at.y() - line, 60, line),
                          Qt::AlignRight | Qt::AlignBottom, Number(r)});
    }
    const auto outside = [&](QPointF gamma, const QString& text) {
        const double length = std::hypot(gamma.x(), gamma.y());
        const QPointF unit = gamma / length;
        const double w = fm.horizontalAdvance(text);
        const QPointF at =
            disc.to(unit) + QPointF(unit.x() * (w / 2 + 3), -unit.y() * (line / 2 + 2));
        labels.push_back(
            {QRectF(at.x() - w / 2 - 1, at.y() - line / 2, w + 2, line), Qt::AlignCenter, text});
    };
    outside({-1, 0}, QStringLiteral("0"));
    outside({1, 0}, QStringLiteral("∞"));
    for (const double x : Reactances) {
        outside(GammaOf(0, x), QStringLiteral("j") + Number(x));
        outside(GammaOf(0, -x), QStringLiteral("−j") + Number(x));
    }
    return labels;
}

void PaintPoints(QPainter& p, const Disc& disc, const std::vector<LabelledPoint>& points,
                 const FigureColours& colours) {
    const QFontMetricsF fm(p.font(), p.device());
    const double line = fm.height();
    for (const LabelledPoint& point : points) {
        if (!std::isfinite(point.point.x()) || !std::isfinite(point.point.y())) {
            continue;
        }
        const QPointF at = disc.to(point.point);
        p.setPen(QPen(colours.base, 1));
        p.setBrush(point.colour);
        p.drawEllipse(at, 4.0, 4.0);
        if (!point.label.isEmpty()) {
            // Away from the centre, where a trace through the point does not run on.
            const double w = fm.horizontalAdvance(point.label) + 2;
            const double left = point.point.x() < 0 ? at.x() - 6 - w : at.x() + 6;
            const double top = point.point.y() < 0 ? at.y() + 2 : at.y() - line - 2;
            detail::HaloText(p, QRectF(left, top, w, line), Qt::AlignCenter, point.label, colours);
        }
    }
}

} // namespace

QPointF SmithChart::chartCentre() const {
    return QRectF(rect()).center();
}

double SmithChart::chartRadius() const {
    return DiscIn(QRectF(rect()), QFontMetricsF(font(), this)).radius;
}

void SmithChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()));
}

void SmithChart::paint(QPainter& p, const QRectF& bounds) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(detail::FontFor(*this, p.device()));
    const QFontMetricsF fm(p.font(), p.device());
    const FigureColours colours = detail::ColoursOf(palette());
    const Disc disc = DiscIn(bounds, fm);
    p.fillRect(bounds, colours.background);
    PaintGrid(p, disc, colours);
    p.setPen(colours.text);
    for (const GridLabel& label : GridLabels(disc, fm)) {
        p.drawText(label.box, label.flags, label.text);
    }
    p.setPen(QPen(d->traceColour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(detail::BrokenLine(
        d->trace, QTransform(disc.radius, 0, 0, -disc.radius, disc.centre.x(), disc.centre.y()),
        bounds));
    PaintPoints(p, disc, d->points, colours);
    p.restore();
}

} // namespace tarvosel::plot
