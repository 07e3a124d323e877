#pragma once

#include <QColor>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

#include "plot/figure.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

// Painted figures that know nothing of circuits: plain points, ranges and labels in, QPainter
// out, crisp at any device pixel ratio. Non-finite values are gaps: no line is drawn through them.

namespace tarvosel::plot {

namespace detail {
struct Axes;
struct Range;
} // namespace detail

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

// A figure on rectangular axes, laid out the same way at any size and on any painter: the
// background, the area (with grid lines unless a figure covers it), what the figure draws
// inside, the frame, ticks and axis labels, then what it draws around the area.
class AxesFigure : public Figure {
    Q_OBJECT

public:
    explicit AxesFigure(QWidget* parent = nullptr, bool gridLines = true);

    void setLabels(const QString& xLabel, const QString& yLabel);
    // Where the axes' ranges are drawn, in widget coordinates, at the current size.
    QRectF plotArea() const;

protected:
    virtual detail::Axes layOut(const QRectF& bounds, const QFontMetricsF& fm) const = 0;
    detail::Axes layOutNow() const; // at the current size, in the widget's font
    // detail::LayOut with room for this figure's axis labels.
    detail::Axes layOutAxes(const QRectF& bounds, const QFontMetricsF& fm, detail::Range x,
                            detail::Range y, double rightReserve = 0, double topReserve = 0) const;
    // Clipped to the area.
    virtual void paintInside(QPainter& p, const detail::Axes& axes,
                             const detail::FigureColours& colours) const = 0;
    // Over the frame: legends, scales, readouts.
    virtual void paintAround(QPainter& p, const detail::Axes& axes,
                             const detail::FigureColours& colours) const;

private:
    void paintFigure(QPainter& p, const QRectF& bounds, const QFontMetricsF& fm,
                     const detail::FigureColours& colours) const final;

    bool gridLines_;
    QString xLabel_, yLabel_;
};

// Curves on linear axes, a vertical marker, shaded bands, and the value under the mouse. A
// click reports the x under the pointer; the caller shows it with setPickedX, on this plot and
// on any other that shares the axis.
class XYPlot : public AxesFigure {
    Q_OBJECT

public:
    explicit XYPlot(QWidget* parent = nullptr);

    void setXRange(double low, double high);
    void setYRange(double low, double high); // fixed; curves are clipped to it
    void setCurves(std::vector<Curve> curves);
    // Written after the values of the readout and of the picked x ("491.1 MHz", "8.0 dB").
    void setUnits(const QString& xUnit, const QString& yUnit);
    void setMarker(std::optional<double> x, const QString& label = {}); // dashed, labelled
    void setPickedX(std::optional<double> x); // solid, with its value at the foot
    void setBands(std::vector<ShadedBand> bands);
    void clear(); // no curves, marker, picked x or bands

    // The data point of the first curve nearest in x to a widget position, if any.
    std::optional<QPointF> valueAt(QPointF widgetPos) const;

signals:
    // The curve values at the x under the mouse (one per curve, NaN where undefined), or empty
    // (x NaN) when the mouse leaves the plot area.
    void hovered(double x, const std::vector<double>& values);
    // A left click in the plot area: the nearest sample's x of the first curve (the x under
    // the pointer when there is no curve).
    void clicked(double x);

protected:
    void paintInside(QPainter& p, const detail::Axes& axes,
                     const detail::FigureColours& colours) const override;
    void paintAround(QPainter& p, const detail::Axes& axes,
                     const detail::FigureColours& colours) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    detail::Axes layOut(const QRectF& bounds, const QFontMetricsF& fm) const override;
    std::optional<double> xAt(QPointF widgetPos) const;

    struct State;
    std::shared_ptr<State> d;
};

struct LabelledPoint {
    QPointF point;
    QString label;
    QColor colour;
};

// A legend's line: what its mark looks like, in which colour, and what it stands for.
struct LegendEntry {
    enum Kind { Line, Dashed, Dot, Ring };
    Kind kind = Line;
    QColor colour;
    QString name;
};

// What lies under the pointer on a Smith chart: Γ there (inside the unit circle only) and the
// trace sample nearest to it, when one is within a few pixels.
struct SmithReadout {
    bool inside = false;
    QPointF gamma;
    std::optional<std::size_t> nearest;
};

// Where a Smith chart's texts and dots fall at some size, in widget coordinates.
struct SmithLabelLayout {
    std::vector<QRectF> grid;   // the circles' values
    std::vector<QRectF> labels; // the points' labels, the reference's and the caption
    std::vector<QRectF> dots;   // the points, the reference and the picked sample
};

// A normalised impedance Smith chart (resistance and reactance circles) with a trace of
// reflection coefficients (re, im) inside the unit circle, labelled points, a reference point,
// a caption saying what the chart is normalised to, and a picked trace sample. A comparison
// trace (e.g. the ideal network beside the one as built) lies faint under the trace; the
// readouts and picking stay on the trace.
class SmithChart : public Figure {
    Q_OBJECT

public:
    explicit SmithChart(QWidget* parent = nullptr);

    void setTrace(std::vector<QPointF> gammas, QColor colour);
    // Drawn thinner, in `colour` blended halfway to the chart's base; empty: none.
    void setComparisonTrace(std::vector<QPointF> gammas, QColor colour);
    const std::vector<QPointF>& comparisonTrace() const;
    void setPoints(std::vector<LabelledPoint> points);
    // Drawn as a ring, e.g. the source's conjugate at the design frequency.
    void setReference(std::optional<LabelledPoint> reference);
    void setCaption(const QString& caption); // one line above the chart, e.g. "normalizzato a 50 Ω"
    // Closed curves of Γ (e.g. of constant return loss), dashed, each named where it is highest.
    void setCircles(std::vector<Curve> circles);
    // One line under the chart; empty: none.
    void setLegend(std::vector<LegendEntry> legend);
    void setPickedIndex(std::optional<std::size_t> index); // a dot on that trace sample
    void clear(); // no traces, points, reference or picked sample; the caption stays

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Centre and radius of the unit circle in widget coordinates, at the current size.
    QPointF chartCentre() const;
    double chartRadius() const;
    SmithLabelLayout labelLayout() const;
    SmithReadout readoutAt(QPointF widgetPos) const;

signals:
    void hovered(const tarvosel::plot::SmithReadout& readout); // inside false: left the chart
    void clicked(std::size_t index); // a left click near the trace: its nearest sample

protected:
    void paintFigure(QPainter& p, const QRectF& bounds, const QFontMetricsF& fm,
                     const detail::FigureColours& colours) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Beside the caption, outside the circle; the legend takes the foot.
    Qt::Corner exportCorner() const override { return Qt::TopRightCorner; }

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

// The grid cell under the pointer on a colour map: its column and row, the x and y it stands
// for, and its value (NaN where undefined).
struct MapReadout {
    bool inside = false;
    int column = 0, row = 0;
    QPointF xy;
    double value = 0;
};

// A grid of values as colours over x and y ranges, with contour lines at given levels, a marked
// point and a colour scale. Cells are centred on the grid's points, so the plot area reaches
// half a cell beyond the x and y ranges.
class ColourMap : public AxesFigure {
    Q_OBJECT

public:
    explicit ColourMap(QWidget* parent = nullptr);

    // values row-major, rows along y (first row at yLow), columns along x (first at xLow).
    void setGrid(std::vector<double> values, int columns, int rows, double xLow, double xHigh,
                 double yLow, double yHigh);
    void setValueRange(double low, double high); // colour scale; values clamped
    void setLabels(const QString& xLabel, const QString& yLabel, const QString& valueLabel);
    void setContours(std::vector<double> levels);
    // The contour lines from another grid of the same columns and rows (another quantity over
    // the same x and y) instead of the colours' own; empty: the colours' own. Its unit follows
    // each line's value, which the colour scale does not name.
    void setContourGrid(std::vector<double> values, const QString& unit = {});
    void setMarker(std::optional<QPointF> xy);
    // A rectangle in x and y (e.g. the trimmers' travel), dashed, its label inside it; and
    // labelled dots (e.g. the matches). Each is drawn where it lies inside the view.
    void setOutline(std::optional<QRectF> xy, const QString& label = {});
    void setPoints(std::vector<LabelledPoint> points);
    std::optional<QRectF> outline() const;
    const std::vector<LabelledPoint>& points() const;
    void clear();

    MapReadout readoutAt(QPointF widgetPos) const;

signals:
    void hovered(const tarvosel::plot::MapReadout& readout); // inside false: left the grid

protected:
    void paintInside(QPainter& p, const detail::Axes& axes,
                     const detail::FigureColours& colours) const override;
    void paintAround(QPainter& p, const detail::Axes& axes,
                     const detail::FigureColours& colours) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    detail::Axes layOut(const QRectF& bounds, const QFontMetricsF& fm) const override;

    struct State;
    std::shared_ptr<State> d;
};

// Samples counted into equal bins over [low, high]; the high end belongs to the last bin.
// Samples outside are counted apart, NaN ones not at all.
struct Bins {
    double low = 0, high = 1;
    std::vector<std::uint64_t> counts;
    std::uint64_t below = 0, above = 0;
};
Bins CountIntoBins(const std::vector<double>& samples, double low, double high, int count);

// The bin under the pointer on a histogram.
struct HistogramReadout {
    bool inside = false;
    std::size_t bin = 0;
    double low = 0, high = 0;
    std::uint64_t count = 0;
};

// Bars of counts over x, with an interval shaded over them (e.g. a trimmer's travel).
class Histogram : public AxesFigure {
    Q_OBJECT

public:
    explicit Histogram(QWidget* parent = nullptr);

    void setBins(Bins bins, QColor colour);
    // The bars split into layers stacked from the axis up, each in its colour, named in a
    // legend above the area; the layers' counts sum to the bins'. Empty: one colour.
    struct Layer {
        std::vector<std::uint64_t> counts;
        QColor colour;
        QString name;
    };
    void setLayers(std::vector<Layer> layers);
    // Shaded over the bars and edged, its label at the top; the x axis widens to show it.
    void setInterval(std::optional<ShadedBand> interval, const QString& label = {});
    void clear();

    HistogramReadout readoutAt(QPointF widgetPos) const;

signals:
    void hovered(const tarvosel::plot::HistogramReadout& readout); // inside false: left the bars

protected:
    void paintInside(QPainter& p, const detail::Axes& axes,
                     const detail::FigureColours& colours) const override;
    void paintAround(QPainter& p, const detail::Axes& axes,
                     const detail::FigureColours& colours) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    detail::Axes layOut(const QRectF& bounds, const QFontMetricsF& fm) const override;

    struct State;
    std::shared_ptr<State> d;
};

} // namespace tarvosel::plot
