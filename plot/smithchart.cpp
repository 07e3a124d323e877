#include "axes.h"
#include "figures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace plot {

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

QPointF SmithChart::chartCentre() const {
    return QRectF(rect()).center();
}

double SmithChart::chartRadius() const {
    const QFontMetricsF fm(font());
    // Room outside the circle for the reactance labels.
    const double margin = fm.horizontalAdvance(QStringLiteral("−j0.5")) + 4;
    return std::max(1.0, std::min(width(), height()) / 2.0 - margin);
}

void SmithChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const detail::Ink ink = detail::InkOf(palette());
    const QPointF centre = chartCentre();
    const double radius = chartRadius();
    const auto to = [&](QPointF gamma) {
        return QPointF(centre.x() + gamma.x() * radius, centre.y() - gamma.y() * radius);
    };
    const auto circle = [&](QPointF gammaCentre, double gammaRadius) {
        p.drawEllipse(to(gammaCentre), gammaRadius * radius, gammaRadius * radius);
    };
    p.fillRect(rect(), ink.background);
    p.setPen(Qt::NoPen);
    p.setBrush(ink.base);
    circle({0, 0}, 1);

    const QColor gridColour = QColor::fromRgbF(float((ink.grid.redF() + ink.frame.redF()) / 2),
                                               float((ink.grid.greenF() + ink.frame.greenF()) / 2),
                                               float((ink.grid.blueF() + ink.frame.blueF()) / 2));
    p.save();
    QPainterPath inside;
    inside.addEllipse(centre, radius, radius);
    p.setClipPath(inside);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(gridColour, 1));
    for (const double r : Resistances) {
        circle({r / (1 + r), 0}, 1 / (1 + r));
    }
    for (const double x : Reactances) {
        circle({1, 1 / x}, 1 / x);
        circle({1, -1 / x}, 1 / x);
    }
    p.drawLine(to({-1, 0}), to({1, 0}));
    p.restore();
    p.setPen(QPen(ink.frame, 1));
    p.setBrush(Qt::NoBrush);
    circle({0, 0}, 1);

    const QFontMetricsF fm(font());
    const double line = fm.height();
    p.setPen(ink.text);
    for (const double r : Resistances) {
        // Just above the real axis, left of where the circle crosses it.
        const QPointF at = to(GammaOf(r, 0));
        p.drawText(QRectF(at.x() - 60 - 2, at.y() - line, 60, line),
                   Qt::AlignRight | Qt::AlignBottom, Number(r));
    }
    const auto outside = [&](QPointF gamma, const QString& text) {
        const double length = std::hypot(gamma.x(), gamma.y());
        const QPointF unit = gamma / length;
        const double w = fm.horizontalAdvance(text);
        // Far enough out along the radius that the text's box clears the circle.
        const QPointF at = to(unit) + QPointF(unit.x() * (w / 2 + 3), -unit.y() * (line / 2 + 2));
        p.drawText(QRectF(at.x() - w / 2 - 1, at.y() - line / 2, w + 2, line), Qt::AlignCenter,
                   text);
    };
    outside({-1, 0}, QStringLiteral("0"));
    outside({1, 0}, QStringLiteral("∞"));
    for (const double x : Reactances) {
        outside(GammaOf(0, x), QStringLiteral("j") + Number(x));
        outside(GammaOf(0, -x), QStringLiteral("−j") + Number(x));
    }

    p.setPen(QPen(d->traceColour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(detail::BrokenLine(
        d->trace, QTransform(radius, 0, 0, -radius, centre.x(), centre.y()), QRectF(rect())));
    for (const LabelledPoint& point : d->points) {
        if (!std::isfinite(point.point.x()) || !std::isfinite(point.point.y())) {
            continue;
        }
        const QPointF at = to(point.point);
        p.setPen(QPen(ink.base, 1));
        p.setBrush(point.colour);
        p.drawEllipse(at, 4.0, 4.0);
        if (!point.label.isEmpty()) {
            // Away from the centre, where a trace through the point does not run on.
            const double w = fm.horizontalAdvance(point.label) + 2;
            const double left = point.point.x() < 0 ? at.x() - 6 - w : at.x() + 6;
            const double top = point.point.y() < 0 ? at.y() + 2 : at.y() - line - 2;
            detail::HaloText(p, QRectF(left, top, w, line), Qt::AlignCenter, point.label, ink);
        }
    }
}

} // namespace plot
