#pragma once

#include <QColor>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

class QPainter;

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Painted figures that know nothing of circuits: plain points, ranges and labels in, QPainter
// out, crisp at any device pixel ratio. Non-finite values are gaps: no line is drawn through them.

namespace tarvosel::plot {

namespace detail {
struct Axes;
}

// Round tick positions (1, 2 or 5 times a power of ten apart) inside [low, high], about
// `target` of them, none more than a step from either end.
std::vector<double> NiceTicks(double low, double high, int target);

// Text of a tick value, '.' as decimal separator whatever the locale.
QString TickText(double value, double step);

struct Curve {
    std::vector<QPointF> points; // x ascending; a non-finite y breaks the line
    QColor colour;
    QString name; // legend
};

// A shaded vertical band, e.g. where a curve stays above a threshold.
struct ShadedBand {
    double low = 0, high = 0;
    QColor colour; // usually translucent
};

// Curves on linear axes, a vertical marker, shaded bands, and the value under the mouse.
class XYPlot : public QWidget {
    Q_OBJECT

public:
    explicit XYPlot(QWidget* parent = nullptr);

    void setLabels(const QString& xLabel, const QString& yLabel);
    void setXRange(double low, double high);
    void setYRange(double low, double high); // fixed; curves are clipped to it
    void setCurves(std::vector<Curve> curves);
    void setMarker(std::optional<double> x, const QString& label = {});
    void setBands(std::vector<ShadedBand> bands);
    void clear(); // no curves, marker or bands

    // The data point of the first curve nearest in x to a widget position, if any.
    std::optional<QPointF> valueAt(QPointF widgetPos) const;
    // Where the axes' ranges are drawn, in widget coordinates, at the current size.
    QRectF plotArea() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The figure as on screen, laid out in `bounds` (logical pixels) on any painter.
    void paint(QPainter& p, const QRectF& bounds) const;

signals:
    // The curve values at the x under the mouse (one per curve, NaN where undefined), or empty
    // (x NaN) when the mouse leaves the plot area.
    void hovered(double x, const std::vector<double>& values);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    detail::Axes layOut(const QRectF& bounds, const QFontMetricsF& fm) const;

    struct State;
    std::shared_ptr<State> d;
};

struct LabelledPoint {
    QPointF point;
    QString label;
    QColor colour;
};

// A normalised impedance Smith chart (resistance and reactance circles) with a trace of
// reflection coefficients (re, im) inside the unit circle and labelled points.
class SmithChart : public QWidget {
    Q_OBJECT

public:
    explicit SmithChart(QWidget* parent = nullptr);

    void setTrace(std::vector<QPointF> gammas, QColor colour);
    void setPoints(std::vector<LabelledPoint> points);
    void clear();

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Centre and radius of the unit circle in widget coordinates, at the current size.
    QPointF chartCentre() const;
    double chartRadius() const;

    void paint(QPainter& p, const QRectF& bounds) const; // as XYPlot::paint

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct State;
    std::shared_ptr<State> d;
};

// Iso-lines of a grid of values at `level`: line segments in grid coordinates (column, row),
// by marching squares; NaN cells give none.
std::vector<std::pair<QPointF, QPointF>> Contour(const std::vector<double>& values, int columns,
                                                 int rows, double level);

// A colour ramp from low (0) to high (1); t is clamped.
QColor RampColour(double t);

// A grid of values as colours over x and y ranges, with contour lines at given levels, a marked
// point and a colour scale.
class ColourMap : public QWidget {
    Q_OBJECT

public:
    explicit ColourMap(QWidget* parent = nullptr);

    // values row-major, rows along y (first row at yLow), columns along x (first at xLow).
    void setGrid(std::vector<double> values, int columns, int rows, double xLow, double xHigh,
                 double yLow, double yHigh);
    void setValueRange(double low, double high); // colour scale; values clamped
    void setLabels(const QString& xLabel, const QString& yLabel, const QString& valueLabel);
    void setContours(std::vector<double> levels);
    void setMarker(std::optional<QPointF> xy);
    void clear();

    // Where the grid is drawn, in widget coordinates, at the current size: cells are centred on
    // the grid's points, so the area reaches half a cell beyond the x and y ranges.
    QRectF plotArea() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void paint(QPainter& p, const QRectF& bounds) const; // as XYPlot::paint

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    detail::Axes layOut(const QRectF& bounds, const QFontMetricsF& fm) const;

    struct State;
    std::shared_ptr<State> d;
};

} // namespace tarvosel::plot
