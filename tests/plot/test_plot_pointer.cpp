// What each figure reports under the pointer and on a click, from simulated mouse moves and
// clicks, and the picked marks drawn where the caller puts them.
#include "plot/figures.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tarvosel::plot;

// QSignalSpy keeps signal arguments as QVariant; these declarations let the tests take the
// readouts back with value<>().
Q_DECLARE_METATYPE(tarvosel::plot::SmithReadout)
Q_DECLARE_METATYPE(tarvosel::plot::MapReadout)
Q_DECLARE_METATYPE(tarvosel::plot::HistogramReadout)

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Samples of y = x over [0, 10], 0.5 apart.
XYPlot* Plot(QWidget* parent) {
    // The parent owns the plot, so the tests never delete it: it goes with the window on their
    // stack.
    auto* plot = new XYPlot(parent);
    plot->setXRange(0, 10);
    plot->setYRange(0, 10);
    Curve line{{}, Qt::red, QStringLiteral("y")};
    for (int i = 0; i <= 20; ++i) {
        line.points.emplace_back(i * 0.5, i * 0.5);
    }
    plot->setCurves({line});
    return plot;
}

// Turns data coordinates into a widget pixel, valid only for the 0..10 ranges that Plot sets. The
// y term is subtracted from the bottom because widget coordinates grow downwards. Call it once the
// plot has its final size; rounding shifts the point by up to half a pixel.
QPoint PlotPoint(const XYPlot& plot, double x, double y) {
    const QRectF a = plot.plotArea();
    return QPointF(a.left() + x / 10 * a.width(), a.bottom() - y / 10 * a.height()).toPoint();
}

// The size is set before showing, and the wait lets the window appear before mouse events are
// aimed at it. Callers read plotArea or the chart's centre only afterwards.
void Show(QWidget& widget, QSize size) {
    widget.resize(size);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
}

} // namespace

class Pointer : public QObject {
    Q_OBJECT

private slots:
    void plotClickReportsNearestSample_data();
    void plotClickReportsNearestSample();
    void pickedMarkerIsShared();
    void smithReadoutAndClick_data();
    void smithReadoutAndClick();
    void mapReadsTheCell_data();
    void mapReadsTheCell();
    void histogramReadsTheBin();
};

void Pointer::plotClickReportsNearestSample_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<double>("sample");
    // 3.3 lies 0.2 from the sample at 3.5 and 0.3 from the one at 3.0, so 3.5 is expected. In the
    // right button's row the sample column is not looked at.
    QTest::newRow("between samples") << 3.3 << Qt::LeftButton << true << 3.5;
    QTest::newRow("near the end") << 9.9 << Qt::LeftButton << true << 10.0;
    QTest::newRow("right button") << 3.3 << Qt::RightButton << false << 0.0;
}

void Pointer::plotClickReportsNearestSample() {
    QFETCH(double, x);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, reported);
    QFETCH(double, sample);
    QWidget window;
    XYPlot* plot = Plot(&window);
    // No layout manages the plot inside the window, so it needs its own size.
    plot->resize(400, 300);
    Show(window, QSize(400, 300));
    QSignalSpy clicks(plot, &XYPlot::clicked);
    // The click is at y = 5, well off the line at x = 3.3. The expected 3.5 therefore means that
    // distance along x decides, not distance to the drawn curve.
    QTest::mouseClick(plot, button, {}, PlotPoint(*plot, x, 5));
    QCOMPARE(clicks.size(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(clicks.front().front().toDouble(), sample);
    }
    // Outside the area nothing is reported.
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(clicks.size(), reported ? 1 : 0);
}

// One click, relayed to two plots: both draw the same solid line at the picked x, and an
// unset one draws none.
void Pointer::pickedMarkerIsShared() {
    QWidget window;
    XYPlot* upper = Plot(&window);
    XYPlot* lower = Plot(&window);
    upper->setGeometry(0, 0, 400, 250);
    lower->setGeometry(0, 250, 400, 250);
    Show(window, QSize(400, 500));
    for (XYPlot* plot : {upper, lower}) {
        // The upper plot gets its own pick back by the same path as the lower. The lambda must
        // copy the pointer, since the loop variable changes, and naming the plot as context ends
        // the connection with it.
        connect(upper, &XYPlot::clicked, plot, [plot](double x) { plot->setPickedX(x); });
    }
    // 7.1 is nearest to the sample at 7.0, which is why the line is looked for at x = 7 below.
    QTest::mouseClick(upper, Qt::LeftButton, {}, PlotPoint(*upper, 7.1, 2));
    for (XYPlot* plot : {upper, lower}) {
        const QImage image = plot->toImage(1);
        // At x = 7 the curve is at y = 7, so a look at y = 5 meets the picked line and not the
        // curve.
        const QPoint foot = PlotPoint(*plot, 7, 5);
        int dark = 0;
        for (int dx = -1; dx <= 1; ++dx) {
            // Three neighbouring pixels are tried because rounding may put the line one pixel to
            // either side. The red curve could not be mistaken for it: its value is 255, far above
            // 100.
            dark += image.pixelColor(foot.x() + dx, foot.y()).value() < 100;
        }
        QVERIFY2(dark > 0, plot == upper ? "upper" : "lower");
    }
    // Only the lower plot is cleared; the same spot must then show the light background again.
    lower->setPickedX(std::nullopt);
    const QImage image = lower->toImage(1);
    const QPoint foot = PlotPoint(*lower, 7, 5);
    QVERIFY(image.pixelColor(foot).value() > 200);
}

void Pointer::smithReadoutAndClick_data() {
    QTest::addColumn<bool>("caption");
    QTest::newRow("no caption") << false;
    QTest::newRow("caption") << true;
}

// A trace along the real axis; the pointer near its sample at Γ = 0.4 reads that sample and Γ
// there, a click picks it, and a move off the circle and then out of the widget ends the
// readout once.
void Pointer::smithReadoutAndClick() {
    QFETCH(bool, caption);
    SmithChart chart;
    if (caption) {
        chart.setCaption(QStringLiteral("normalizzato a 50 Ω"));
    }
    std::vector<QPointF> trace;
    for (int i = 0; i <= 10; ++i) {
        // Sample i sits at -0.5 + 0.1 i, so index 8 is at 0.3, index 9 at 0.4, and the undefined
        // index 3 would be at -0.2.
        trace.emplace_back(-0.5 + i * 0.1, i == 3 ? NaN : 0.0);
    }
    chart.setTrace(trace, Qt::red);
    Show(chart, QSize(360, 360));
    QSignalSpy readouts(&chart, &SmithChart::hovered);
    QSignalSpy clicks(&chart, &SmithChart::clicked);
    // From Γ to a widget pixel, with the imaginary axis pointing up. Centre and radius are asked
    // from the chart at each call, so the same checks hold with and without a caption.
    const auto at = [&](double re, double im) {
        return (chart.chartCentre() + QPointF(re, -im) * chart.chartRadius()).toPoint();
    };
    QTest::mouseMove(&chart, at(0.41, 0.02));
    // The move may arrive through the event loop, so the readout is waited for rather than
    // expected at once.
    QTRY_VERIFY(!readouts.isEmpty());
    auto readout = readouts.back().front().value<SmithReadout>();
    QVERIFY(readout.inside);
    // Γ is that of the pointer itself, not of the sample it is near. The tolerance leaves room for
    // rounding to whole pixels.
    QVERIFY(std::abs(readout.gamma.x() - 0.41) < 0.01 && std::abs(readout.gamma.y() - 0.02) < 0.01);
    QCOMPARE(readout.nearest, std::optional<std::size_t>(9));
    // Far from the trace: Γ still, no sample; at the undefined sample's place none either.
    QTest::mouseMove(&chart, at(0, 0.6));
    QTRY_VERIFY(!readouts.back().front().value<SmithReadout>().nearest.has_value());
    // Asked directly, without an event. The defined neighbours at -0.3 and -0.1 are a tenth of the
    // radius away and must not be caught either.
    QVERIFY(!chart.readoutAt(at(-0.2, 0)).nearest);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, at(0.29, -0.01));
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.front().front().value<std::size_t>(), std::size_t(8));
    // Inside the circle but far from every sample, a click reports nothing.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, at(0, 0.6));
    QCOMPARE(clicks.size(), 1);
    // Emptied so that the count that follows holds only the reports of leaving the circle.
    readouts.clear();
    QTest::mouseMove(&chart, QPoint(2, 2));
    QTRY_COMPARE(readouts.size(), 1);
    QVERIFY(!readouts.back().front().value<SmithReadout>().inside);
    // The pointer is already off the circle, so leaving the widget must add no second report.
    // sendEvent is synchronous, so the count can be compared straight away.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chart, &leave);
    QCOMPARE(readouts.size(), 1);
    // The picked sample is a dot in the text colour's ring.
    chart.setPickedIndex(8);
    const QImage image = chart.toImage(2);
    const QPointF dot = chart.chartCentre() + QPointF(0.3 * chart.chartRadius(), 0);
    QVERIFY(image.pixelColor((dot * 2).toPoint()).red() > 150);
    // Coordinates are doubled to match the image's ratio of 2. The ring is probed straight below
    // the dot, since the red trace runs sideways through it.
    QVERIFY(image.pixelColor(((dot + QPointF(0, 4.6)) * 2).toPoint()).value() < 120);
}

// u and v are fractions of the plot area from its left and bottom edges. With 4 columns and 3
// rows, u = 0.55 gives 2.2, hence column 2, and v = 0.35 gives 1.05, hence row 1.
void Pointer::mapReadsTheCell_data() {
    QTest::addColumn<double>("u");
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::newRow("first cell") << 0.01 << 0.01 << 0 << 0;
    QTest::newRow("inside") << 0.55 << 0.35 << 2 << 1;
    QTest::newRow("last cell") << 0.99 << 0.99 << 3 << 2;
    QTest::newRow("undefined cell") << 0.3 << 0.9 << 1 << 2;
}

// 4 × 3 cells holding 10 × row + column over x 1..4 and y 10..30, one undefined.
void Pointer::mapReadsTheCell() {
    QFETCH(double, u);
    QFETCH(double, v);
    QFETCH(int, column);
    QFETCH(int, row);
    std::vector<double> values(12);
    for (int i = 0; i < 12; ++i) {
        // Index 9 is row 2, column 1, the cell that the "undefined cell" row points at.
        values[std::size_t(i)] = i == 9 ? NaN : 10 * (i / 4) + i % 4;
    }
    ColourMap map;
    map.setGrid(values, 4, 3, 1, 4, 10, 30);
    Show(map, QSize(420, 300));
    QSignalSpy readouts(&map, &ColourMap::hovered);
    const QRectF a = map.plotArea();
    QTest::mouseMove(&map,
                     QPointF(a.left() + u * a.width(), a.bottom() - v * a.height()).toPoint());
    QTRY_VERIFY(!readouts.isEmpty());
    const auto readout = readouts.back().front().value<MapReadout>();
    QVERIFY(readout.inside);
    QCOMPARE(readout.column, column);
    QCOMPARE(readout.row, row);
    // The ranges name the centres of the outer cells, not the edges of the area: column 2, row 1
    // reads (3, 20).
    QCOMPARE(readout.xy, QPointF(1 + column, 10 + 10 * row));
    // An undefined cell still counts as inside and reports its place; only its value is NaN.
    if (column == 1 && row == 2) {
        QVERIFY(std::isnan(readout.value));
    } else {
        QCOMPARE(readout.value, 10.0 * row + column);
    }
    QTest::mouseMove(&map, QPoint(1, 1));
    QTRY_VERIFY(!readouts.back().front().value<MapReadout>().inside);
}

void Pointer::histogramReadsTheBin() {
    Histogram histogram;
    // Four bins of width 1 over 0..4 hold 1, 2, 0 and 1 values. The pointer at 0.3 of the width is
    // at 1.2, in bin 1, which holds 1.5 and 1.6.
    histogram.setBins(CountIntoBins({0.5, 1.5, 1.6, 3.9}, 0, 4, 4), Qt::red);
    Show(histogram, QSize(400, 260));
    QSignalSpy readouts(&histogram, &Histogram::hovered);
    const QRectF a = histogram.plotArea();
    QTest::mouseMove(&histogram, QPointF(a.left() + 0.3 * a.width(), a.center().y()).toPoint());
    QTRY_VERIFY(!readouts.isEmpty());
    const auto readout = readouts.back().front().value<HistogramReadout>();
    QVERIFY(readout.inside);
    QCOMPARE(readout.bin, std::size_t(1));
    QCOMPARE(readout.count, std::uint64_t(2));
    QCOMPARE(readout.low, 1.0);
    QCOMPARE(readout.high, 2.0);
    QTest::mouseMove(&histogram, QPoint(1, 1));
    QTRY_VERIFY(!readouts.back().front().value<HistogramReadout>().inside);
}

QTEST_MAIN(Pointer)
#include "test_plot_pointer.moc"
