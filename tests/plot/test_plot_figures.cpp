// The figures as painted at 100 % and 200 %: gaps stay empty, marks land where the data puts
// them, and the plot reports the values under the mouse.
#include "plot/figures.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

using namespace tarvosel::plot;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
const QColor Red(200, 0, 0);
const QColor Blue(0, 0, 200);

QImage Render(QWidget& widget, double ratio) {
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

QColor PixelAt(const QImage& image, QPointF logical) {
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(int(std::floor(logical.x() * ratio)),
                            int(std::floor(logical.y() * ratio)));
}

bool Near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Mostly the given hue, as antialiased lines are where they only half cover a pixel.
bool Reddish(const QColor& c) {
    return c.red() > 120 && c.green() < c.red() / 2 && c.blue() < c.red() / 2;
}

// y = x over [0, 10], undefined on (4, 6); y = 10 - x defined only below x = 5.
std::vector<Curve> Curves() {
    Curve rising{{}, Red, QStringLiteral("rising")};
    Curve falling{{}, Blue, QStringLiteral("falling")};
    for (int i = 0; i <= 200; ++i) {
        const double x = i * 0.05;
        rising.points.emplace_back(x, x > 4 && x < 6 ? NaN : x);
        falling.points.emplace_back(x, x < 5 ? 10 - x : NaN);
    }
    return {rising, falling};
}

struct XYFixture {
    XYPlot plot;
    XYFixture() {
        plot.resize(420, 300);
        plot.setLabels(QStringLiteral("x"), QStringLiteral("y"));
        plot.setXRange(0, 10);
        plot.setYRange(0, 10);
        plot.setCurves(Curves());
        plot.setMarker(8.3, QStringLiteral("mark"));
        plot.setBands({{1.2, 2.7, QColor(0, 180, 0, 60)}});
    }
    QPointF at(double x, double y) const {
        const QRectF a = plot.plotArea();
        return {a.left() + x / 10 * a.width(), a.bottom() - y / 10 * a.height()};
    }
};

// A device that keeps every text painted on it, as a PDF or SVG engine receives them.
class TextRecorder : public QPaintDevice, public QPaintEngine {
public:
    TextRecorder()
        : QPaintEngine(AllFeatures) {}
    QPaintEngine* paintEngine() const override { return const_cast<TextRecorder*>(this); }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        ++times[item.text()];
        const QFontMetricsF fm(item.font());
        boxes.push_back({item.text(), QRectF(at.x(), at.y() - fm.ascent(),
                                             fm.horizontalAdvance(item.text()), fm.height())});
    }
    Type type() const override { return User; }

    std::map<QString, int> times;                  // how often each text was painted
    std::vector<std::pair<QString, QRectF>> boxes; // where, in the order painted

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return 420;
        case PdmHeight:
            return 300;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        default:
            return QPaintDevice::metric(metric);
        }
    }
};

} // namespace

class Figures : public QObject {
    Q_OBJECT

private slots:
    void curvesBreakAtGaps_data();
    void curvesBreakAtGaps();
    void farValuesKeepTheirVisiblePart();
    void hoverReportsNearestSamples_data();
    void hoverReportsNearestSamples();
    void smithChartIsCentredAndBreaksAtGaps_data();
    void smithChartIsCentredAndBreaksAtGaps();
    void smithComparisonTraceIsFaintAndUnder_data();
    void smithComparisonTraceIsFaintAndUnder();
    void colourMapCells_data();
    void colourMapCells();
    void smithLabelsClearGridAndEdges_data();
    void smithLabelsClearGridAndEdges();
    void smithCaptionAndReference();
    void histogramBars_data();
    void histogramBars();
    void countIntoBins_data();
    void countIntoBins();
    void readableAtTheSmallestSize();
    void degenerateInputsPaint();
    void contourLabelsApart();
    void eachTextPaintedOnce_data();
    void eachTextPaintedOnce();
};

void Figures::curvesBreakAtGaps_data() {
    QTest::addColumn<double>("ratio");
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("200 %") << 2.0;
}

void Figures::curvesBreakAtGaps() {
    QFETCH(double, ratio);
    XYFixture f;
    const QImage image = Render(f.plot, ratio);
    const QRectF area = f.plot.plotArea();
    QVERIFY(area.width() > 200 && area.height() > 150);
    const int top = int(std::ceil(area.top() * ratio)) + 1;
    const int bottom = int(area.bottom() * ratio) - 1;
    const auto redIn = [&](double x) {
        const int column = int(std::floor(f.at(x, 0).x() * ratio));
        int count = 0;
        for (int row = top; row <= bottom; ++row) {
            count += Reddish(image.pixelColor(column, row));
        }
        return count;
    };
    QCOMPARE(redIn(4.7), 0);
    QCOMPARE(redIn(5.3), 0);
    QVERIFY(redIn(3.3) > 0);
    QVERIFY(Reddish(PixelAt(image, f.at(3.3, 3.3))));
    QVERIFY(Near(PixelAt(image, f.at(4.7, 4.7)), f.plot.palette().color(QPalette::Base), 0));
    // The span shades its band, and the marker is a dashed line the area's height.
    const QColor shaded = PixelAt(image, f.at(1.9, 6.7));
    QVERIFY(shaded.green() > shaded.red() + 20 && shaded.green() > shaded.blue() + 20);
    const int markerColumn = int(std::floor(f.at(8.3, 0).x() * ratio));
    int dark = 0;
    for (int row = top; row <= bottom; ++row) {
        dark += image.pixelColor(markerColumn - 1, row).value() < 128 ||
                image.pixelColor(markerColumn, row).value() < 128;
    }
    QVERIFY2(dark > (bottom - top) / 3, qPrintable(QString::number(dark)));
}

// Samples are 0.05 apart; each x is near enough one that rounding to a whole pixel keeps it
// the nearest.
// A sample far above the range still pulls its neighbours' lines up to the top edge, along
// the lines' true course.
void Figures::farValuesKeepTheirVisiblePart() {
    XYFixture f;
    std::vector<QPointF> spike;
    for (int i = 0; i <= 10; ++i) {
        spike.emplace_back(i, i == 5 ? 1e300 : i);
    }
    f.plot.setCurves({{spike, Red, {}}});
    f.plot.setMarker(std::nullopt);
    f.plot.setBands({});
    const QImage image = Render(f.plot, 1);
    for (const double x : {4.0, 6.0}) {
        QVERIFY(Reddish(PixelAt(image, f.at(x, 9) + QPointF(0.5, 0))));
    }
    QVERIFY(Reddish(PixelAt(image, f.at(6.5, 6.5))));
    QVERIFY(!Reddish(PixelAt(image, f.at(5, 9))));
    QVERIFY(!Reddish(PixelAt(image, f.at(6, 3) + QPointF(0.5, 0))));
}

void Figures::hoverReportsNearestSamples_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("sample");
    QTest::addColumn<double>("rising");
    QTest::addColumn<double>("falling");
    QTest::newRow("both defined") << 3.01 << 3.0 << 3.0 << 7.0;
    QTest::newRow("in the first curve's gap") << 4.49 << 4.5 << NaN << 5.5;
    QTest::newRow("only the first defined") << 7.26 << 7.25 << 7.25 << NaN;
}

void Figures::hoverReportsNearestSamples() {
    QFETCH(double, x);
    QFETCH(double, sample);
    QFETCH(double, rising);
    QFETCH(double, falling);
    XYFixture f;
    f.plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.plot));
    std::vector<std::pair<double, std::vector<double>>> reports;
    connect(&f.plot, &XYPlot::hovered, this, [&](double at, const std::vector<double>& values) {
        reports.emplace_back(at, values);
    });
    QTest::mouseMove(&f.plot, f.at(x, 5).toPoint());
    QTRY_VERIFY(!reports.empty());
    const auto& [at, values] = reports.back();
    QVERIFY(std::abs(at - sample) < 1e-12);
    QCOMPARE(values.size(), std::size_t(2));
    const auto same = [](double a, double b) {
        return (std::isnan(a) && std::isnan(b)) || std::abs(a - b) < 1e-12;
    };
    QVERIFY2(same(values[0], rising), qPrintable(QString::number(values[0])));
    QVERIFY2(same(values[1], falling), qPrintable(QString::number(values[1])));
    const auto point = f.plot.valueAt(f.at(x, 5));
    QVERIFY(point && std::abs(point->x() - sample) < 1e-12);

    // Leaving the area, then the widget, ends the readout with an empty report, once.
    reports.clear();
    QTest::mouseMove(&f.plot, QPoint(2, 2));
    QTRY_VERIFY(!reports.empty());
    QVERIFY(reports.back().second.empty());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&f.plot, &leave);
    QCOMPARE(reports.size(), std::size_t(1));
    QVERIFY(!f.plot.valueAt(QPointF(2, 2)));
}

void Figures::smithChartIsCentredAndBreaksAtGaps_data() {
    curvesBreakAtGaps_data();
}

// A circle |Γ| = 0.5 with its top quarter undefined, a blue point at the centre.
void Figures::smithChartIsCentredAndBreaksAtGaps() {
    QFETCH(double, ratio);
    SmithChart chart;
    chart.resize(420, 300);
    QCOMPARE(chart.heightForWidth(250), 250);
    QVERIFY(chart.hasHeightForWidth());
    std::vector<QPointF> trace;
    for (int i = 0; i <= 360; ++i) {
        const double angle = i * M_PI / 180;
        const bool gap = std::abs(angle - M_PI / 2) < M_PI / 4;
        trace.push_back(gap ? QPointF(NaN, NaN)
                            : QPointF(0.5 * std::cos(angle), 0.5 * std::sin(angle)));
    }
    chart.setTrace(trace, Red);
    chart.setPoints({{{0, 0}, QStringLiteral("f"), Blue}});
    QCOMPARE(chart.chartCentre(), QPointF(210, 150));
    const double radius = chart.chartRadius();
    QVERIFY(radius > 100 && radius <= 150);
    const QImage image = Render(chart, ratio);
    const auto gamma = [&](double re, double im) {
        return QPointF(210 + re * radius, 150 - im * radius);
    };
    QVERIFY(Near(PixelAt(image, gamma(0, 0)), Blue, 10));
    QVERIFY(Reddish(PixelAt(image, gamma(0, -0.5))));
    QVERIFY(Reddish(PixelAt(image, gamma(-0.5, 0.001))));
    for (const double angle : {M_PI / 2, M_PI / 2 + 0.5, M_PI / 2 - 0.5}) {
        QVERIFY(!Reddish(PixelAt(image, gamma(0.5 * std::cos(angle), 0.5 * std::sin(angle)))));
    }
    // Outside the unit circle and clear of its labels: the window's background.
    QVERIFY(Near(PixelAt(image, QPointF(4, 150)), chart.palette().color(QPalette::Window), 0));
}

void Figures::smithComparisonTraceIsFaintAndUnder_data() {
    curvesBreakAtGaps_data();
}

// A red circle |Γ| = 0.5 and a blue comparison line Im Γ ≈ 0.1 across it, undefined on
// 0.1 < Re Γ < 0.3: the line is drawn half-way to the base, under the circle, and neither
// read nor picked; taking it away gives back the chart without it.
void Figures::smithComparisonTraceIsFaintAndUnder() {
    QFETCH(double, ratio);
    SmithChart chart;
    chart.resize(420, 300);
    const double radius = chart.chartRadius();
    const QPointF centre = chart.chartCentre();
    const auto gamma = [&](double re, double im) {
        return QPointF(centre.x() + re * radius, centre.y() - im * radius);
    };
    // The radius follows the font; the line goes through the middle of a row of device
    // pixels, so that one pixel across it is fully covered whatever the font.
    const double lineY = (std::floor(gamma(0, 0.1).y() * ratio) + 0.5) / ratio;
    const double im = (centre.y() - lineY) / radius;
    std::vector<QPointF> circle, line;
    for (int i = 0; i <= 360; ++i) {
        const double angle = i * M_PI / 180;
        circle.emplace_back(0.5 * std::cos(angle), 0.5 * std::sin(angle));
    }
    for (int i = 0; i <= 160; ++i) {
        const double re = -0.8 + i * 0.01;
        line.emplace_back(re > 0.1 && re < 0.3 ? NaN : re, im);
    }
    chart.setTrace(circle, Red);
    chart.setPoints({{{0, -0.3}, QStringLiteral("f"), Red}});
    const QImage without = Render(chart, ratio);
    chart.setComparisonTrace(line, Blue);
    QCOMPARE(chart.comparisonTrace().size(), line.size());
    const QImage with = Render(chart, ratio);
    const QColor base = chart.palette().color(QPalette::Base);
    const QColor faint((Blue.red() + base.red()) / 2, (Blue.green() + base.green()) / 2,
                       (Blue.blue() + base.blue()) / 2);
    // The pixels a few either side of the line, where one is fully covered.
    const auto across = [&](const QImage& image, double re) {
        std::vector<QColor> colours;
        for (int dy = -3; dy <= 3; ++dy) {
            colours.push_back(PixelAt(image, gamma(re, im) + QPointF(0, dy / ratio)));
        }
        return colours;
    };
    const auto any = [](const std::vector<QColor>& colours, const QColor& colour, int tolerance) {
        return std::any_of(colours.begin(), colours.end(),
                           [&](const QColor& c) { return Near(c, colour, tolerance); });
    };
    for (const double re : {-0.7, -0.3, 0.0, 0.4, 0.7}) {
        QVERIFY2(any(across(with, re), faint, 6), qPrintable(QString::number(re)));
        QVERIFY(!any(across(with, re), Blue, 40));
        QVERIFY(!any(across(without, re), faint, 6));
    }
    QVERIFY(!any(across(with, 0.2), faint, 30));
    const double crossing = -std::sqrt(0.25 - im * im);
    QVERIFY(Reddish(PixelAt(with, gamma(crossing, im))));
    QVERIFY(!chart.readoutAt(gamma(-0.7, im)).nearest);
    QCOMPARE(chart.readoutAt(gamma(-0.5, 0)).nearest, std::optional<std::size_t>(180));
    chart.setComparisonTrace({}, Blue);
    QVERIFY(chart.comparisonTrace().empty());
    QCOMPARE(Render(chart, ratio), without);
    chart.setComparisonTrace(line, Blue);
    chart.clear();
    QVERIFY(chart.comparisonTrace().empty());
}

void Figures::colourMapCells_data() {
    curvesBreakAtGaps_data();
}

// 20 × 10 cells holding their column number, the top right corner undefined.
void Figures::colourMapCells() {
    QFETCH(double, ratio);
    constexpr int Columns = 20, Rows = 10;
    std::vector<double> values(Columns * Rows);
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            values[r * Columns + c] = c >= 15 && r >= 7 ? NaN : c;
        }
    }
    ColourMap map;
    map.resize(460, 320);
    map.setGrid(values, Columns, Rows, 0, 19, 0, 9);
    map.setValueRange(0, 19);
    map.setLabels(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("v"));
    map.setContours({9.5});
    map.setMarker(QPointF(5, 5));
    const QImage image = Render(map, ratio);
    const QRectF area = map.plotArea();
    const auto cell = [&](double c, double r) {
        return QPointF(area.left() + (c + 0.5) / Columns * area.width(),
                       area.bottom() - (r + 0.5) / Rows * area.height());
    };
    QVERIFY(Near(PixelAt(image, cell(17, 8)), map.palette().color(QPalette::Base), 0));
    QVERIFY(Near(PixelAt(image, cell(2, 2)), RampColour(2.0 / 19), 2));
    QVERIFY(Near(PixelAt(image, cell(12, 2)), RampColour(12.0 / 19), 2));
    QVERIFY(Near(PixelAt(image, cell(5, 5)), Qt::white, 30));
    // The iso-line at 9.5 runs between columns 9 and 10.
    const QPointF line = cell(9.5, 4.2);
    const QColor onLine = PixelAt(image, line);
    QVERIFY2(onLine.red() > 150 && onLine.blue() > 150, qPrintable(onLine.name()));
    // The first device pixel inside the area already has the first column's colour: no blur
    // into the frame at either scale.
    const QPointF inside((std::floor(area.left() * ratio) + 2) / ratio, cell(0, 2).y());
    QVERIFY(Near(PixelAt(image, inside), RampColour(0), 2));

    // A travel from (2, 1) to (12, 6) outlined, a root's dot at (14, 3) and one off the view.
    map.setOutline(QRectF(QPointF(2, 1), QPointF(12, 6)), QStringLiteral("corsa"));
    map.setPoints({{{14, 3}, QStringLiteral("primo"), Red}, {{40, 3}, QStringLiteral("x"), Red}});
    const QImage marked = Render(map, ratio);
    const auto at = [&](double x, double y) {
        return QPointF(area.left() + (x + 0.5) / Columns * area.width(),
                       area.bottom() - (y + 0.5) / Rows * area.height());
    };
    // The outline's edge on the rectangle's left side: some device pixel across the pen's width
    // changed (which one depends on where the fonts put the area), the cells' colour just inside.
    bool edgeDrawn = false;
    for (int dx = -3; dx <= 3 && !edgeDrawn; ++dx) {
        const QPointF probe = at(2, 3.5) + QPointF(dx / ratio, 0);
        edgeDrawn = !Near(PixelAt(marked, probe), PixelAt(image, probe), 60);
    }
    QVERIFY(edgeDrawn);
    QVERIFY(Near(PixelAt(marked, at(2.6, 3.5)), RampColour(3.0 / 19), 4));
    QVERIFY(Reddish(PixelAt(marked, at(14, 3))));
    QVERIFY(Near(PixelAt(marked, at(2, 8)), PixelAt(image, at(2, 8)), 0)); // outside: as before
}

void Figures::smithLabelsClearGridAndEdges_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("fontScale");
    QTest::addColumn<std::vector<QPointF>>("points");
    // As many points as a window shows (the design frequency and the two band ends, besides
    // the reference): right on the resistance labels, on the rim next to the reactance labels
    // and the widget's edges, and close together.
    const std::vector<QPointF> onGrid{{-0.36, 0.05}, {0.03, 0.06}, {0.68, 0.05}};
    const std::vector<QPointF> rim{{-0.99, 0}, {0.99, 0}, {0, 0.99}};
    const std::vector<QPointF> rimBelow{{0.7, -0.7}, {-0.7, -0.7}, {0, -0.99}};
    const std::vector<QPointF> close{{0.1, 0.1}, {0.12, 0.1}, {0.1, 0.12}};
    for (const double fontScale : {1.0, 2.0}) {
        const QString font = fontScale == 1 ? QStringLiteral("100 %") : QStringLiteral("200 %");
        for (const double scale : {1.0, 1.6, 2.5}) {
            for (const auto& [name, points] :
                 {std::pair{"on the grid", onGrid}, std::pair{"on the rim", rim},
                  std::pair{"on the rim below", rimBelow}, std::pair{"close", close}}) {
                QTest::addRow("%s, %g × smallest, %s", name, scale, qPrintable(font))
                    << scale << fontScale << std::vector<QPointF>(points);
            }
        }
    }
}

// Every label and the caption lie wholly inside the widget, and none covers a grid label, a
// dot or another label, nor runs across the unit circle; no dot covers a grid label. Two named
// circles and a legend take their room too. 200 % is the font twice as large in
// logical pixels, as a scaled screen has it against the same widget.
void Figures::smithLabelsClearGridAndEdges() {
    QFETCH(double, scale);
    QFETCH(double, fontScale);
    QFETCH(std::vector<QPointF>, points);
    SmithChart chart;
    QFont font = chart.font();
    font.setPointSizeF(font.pointSizeF() * fontScale);
    chart.setFont(font);
    chart.setCaption(QStringLiteral("normalizzato a 50 Ω"));
    chart.resize(chart.minimumSizeHint() * scale);
    std::vector<LabelledPoint> labelled;
    for (std::size_t i = 0; i < points.size(); ++i) {
        labelled.push_back({points[i], QStringLiteral("%1.05 MHz").arg(i), Blue});
    }
    chart.setPoints(labelled);
    chart.setReference(LabelledPoint{{0.2, -0.3}, QStringLiteral("Zs* a f"), Red});
    std::vector<Curve> circles;
    for (const double radius : {0.3, 0.15}) {
        Curve circle{{}, Red, QStringLiteral("%1 dB").arg(radius == 0.3 ? 10 : 20)};
        for (int k = 0; k <= 60; ++k) {
            circle.points.emplace_back(0.2 + radius * std::cos(k * 2 * M_PI / 60),
                                       -0.3 + radius * std::sin(k * 2 * M_PI / 60));
        }
        circles.push_back(circle);
    }
    chart.setCircles(circles);
    chart.setLegend({{LegendEntry::Line, Blue, QStringLiteral("rete")},
                     {LegendEntry::Ring, Red, QStringLiteral("Zs* a f")},
                     {LegendEntry::Dashed, Red, QStringLiteral("perdita di ritorno 10 e 20 dB")}});
    const SmithLabelLayout layout = chart.labelLayout();
    QCOMPARE(layout.labels.size(), points.size() + 4);
    QVERIFY(layout.grid.size() >= 10);
    const QRectF widget(chart.rect());
    const auto describe = [](const QRectF& r) {
        return QStringLiteral("(%1, %2, %3 × %4)")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
    };
    const QPointF centre = chart.chartCentre();
    const double radius = chart.chartRadius();
    for (std::size_t i = 0; i < layout.labels.size(); ++i) {
        const QRectF& label = layout.labels[i];
        QVERIFY2(widget.contains(label), qPrintable(describe(label)));
        double nearest = 1e9, farthest = 0;
        for (const QPointF corner :
             {label.topLeft(), label.topRight(), label.bottomLeft(), label.bottomRight()}) {
            farthest =
                std::max(farthest, std::hypot(corner.x() - centre.x(), corner.y() - centre.y()));
        }
        const QPointF near(std::clamp(centre.x(), label.left(), label.right()),
                           std::clamp(centre.y(), label.top(), label.bottom()));
        nearest = std::hypot(near.x() - centre.x(), near.y() - centre.y());
        QVERIFY2(!(nearest < radius && farthest > radius), qPrintable(describe(label)));
        for (const QRectF& grid : layout.grid) {
            QVERIFY2(!label.intersects(grid), qPrintable(describe(label) + describe(grid)));
        }
        for (std::size_t j = i + 1; j < layout.labels.size(); ++j) {
            QVERIFY2(!label.intersects(layout.labels[j]),
                     qPrintable(describe(label) + describe(layout.labels[j])));
        }
    }
    for (const QRectF& dot : layout.dots) {
        for (const QRectF& grid : layout.grid) {
            QVERIFY2(!dot.intersects(grid), qPrintable(describe(dot) + describe(grid)));
        }
        // A label's patch may touch its own dot's rim only.
        for (const QRectF& label : layout.labels) {
            QVERIFY2(!label.intersects(dot.adjusted(1.5, 1.5, -1.5, -1.5)),
                     qPrintable(describe(dot) + describe(label)));
        }
    }
    for (const QRectF& grid : layout.grid) {
        QVERIFY2(widget.contains(grid), qPrintable(describe(grid)));
    }
}

// The caption stands above the chart, which moves down to make room; the reference is a ring
// in its colour where the caller puts it.
void Figures::smithCaptionAndReference() {
    SmithChart chart;
    chart.resize(300, 340);
    const QPointF centre = chart.chartCentre();
    chart.setCaption(QStringLiteral("normalizzato a 50 Ω"));
    QVERIFY(chart.chartCentre().y() > centre.y());
    chart.setReference(LabelledPoint{{0.5, 0}, {}, Red});
    const QImage image = Render(chart, 2);
    const QPointF at = chart.chartCentre() + QPointF(0.5 * chart.chartRadius(), 0);
    // On the ring half-way between its cross's arms, above and below; the centre need not
    // sit on a whole pixel, so the probes keep to the middle of the ring's stroke.
    const double diagonal = 5.5 / std::sqrt(2.0);
    QVERIFY(Reddish(PixelAt(image, at + QPointF(diagonal, -diagonal))));
    QVERIFY(Reddish(PixelAt(image, at + QPointF(diagonal, diagonal))));
    QVERIFY(!Reddish(PixelAt(image, at + QPointF(2, -2))));
    const SmithLabelLayout layout = chart.labelLayout();
    QCOMPARE(layout.labels.size(), std::size_t(1));
    QVERIFY(layout.labels[0].bottom() <= chart.chartCentre().y() - chart.chartRadius());
}

void Figures::histogramBars_data() {
    curvesBreakAtGaps_data();
}

// Bars of 2, 5 and 1 over [10, 13], an interval [12.5, 14] beyond them widening the axis.
void Figures::histogramBars() {
    QFETCH(double, ratio);
    Histogram histogram;
    histogram.resize(400, 260);
    histogram.setLabels(QStringLiteral("C1 [pF]"), QStringLiteral("schede"));
    Bins bins;
    bins.low = 10;
    bins.high = 13;
    bins.counts = {2, 5, 1};
    histogram.setBins(bins, Red);
    histogram.setInterval(ShadedBand{12.5, 14, QColor(0, 0, 200, 80)}, QStringLiteral("corsa"));
    const QImage image = Render(histogram, ratio);
    const QRectF area = histogram.plotArea();
    const auto at = [&](double x, double count) {
        // x over [10, 14], counts over [0, 5.4].
        return QPointF(area.left() + (x - 10) / 4 * area.width(),
                       area.bottom() - count / 5.4 * area.height());
    };
    QVERIFY(Reddish(PixelAt(image, at(10.5, 1.9))));
    QVERIFY(!Reddish(PixelAt(image, at(10.5, 2.2))));
    QVERIFY(Reddish(PixelAt(image, at(11.5, 4.8))));
    QVERIFY(Near(PixelAt(image, at(10.3, 3.3)), histogram.palette().color(QPalette::Base), 0));
    const QColor shaded = PixelAt(image, at(13.5, 4));
    QVERIFY2(shaded.blue() > shaded.red() + 40, qPrintable(shaded.name()));
    const QColor shadedBar = PixelAt(image, at(12.75, 0.5));
    QVERIFY2(shadedBar.blue() > 40 && shadedBar.red() > shadedBar.green(),
             qPrintable(shadedBar.name()));
    const auto readout = histogram.readoutAt(at(11.2, 1));
    QVERIFY(readout.inside);
    QCOMPARE(readout.bin, std::size_t(1));
    QCOMPARE(readout.count, std::uint64_t(5));
    QCOMPARE(readout.low, 11.0);
    QCOMPARE(readout.high, 12.0);
    QVERIFY(!histogram.readoutAt(at(13.5, 1)).inside);

    // Split into layers, each bar stacks them from the axis up in their colours, under a legend
    // that takes room above the area.
    histogram.setLayers({{{1, 5, 0}, Red, QStringLiteral("adattabile dentro la corsa")},
                         {{1, 0, 1}, Blue, QStringLiteral("a fine corsa, ≥ obiettivo")}});
    const QImage layered = Render(histogram, ratio);
    QVERIFY(histogram.plotArea().top() > area.top());
    const QRectF below = histogram.plotArea();
    const auto on = [&](double x, double count) {
        return QPointF(below.left() + (x - 10) / 4 * below.width(),
                       below.bottom() - count / 5.4 * below.height());
    };
    QVERIFY(Reddish(PixelAt(layered, on(10.5, 0.5))));
    const QColor top = PixelAt(layered, on(10.5, 1.5));
    QVERIFY2(top.blue() > top.red() + 100, qPrintable(top.name()));
    QVERIFY(Reddish(PixelAt(layered, on(11.5, 4.5))));
    const QColor last = PixelAt(layered, on(12.4, 0.5));
    QVERIFY2(last.blue() > last.red() + 100, qPrintable(last.name()));
}

void Figures::countIntoBins_data() {
    QTest::addColumn<std::vector<double>>("samples");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("count");
    QTest::addColumn<std::vector<std::uint64_t>>("counts");
    QTest::addColumn<std::uint64_t>("below");
    QTest::addColumn<std::uint64_t>("above");
    QTest::newRow("ends and edges")
        << std::vector<double>{0, 0.999, 1, 2.5, 4} << 0.0 << 4.0 << 4
        << std::vector<std::uint64_t>{2, 1, 1, 1} << std::uint64_t(0) << std::uint64_t(0);
    QTest::newRow("outside and NaN")
        << std::vector<double>{-1, 5, NaN, -Inf, Inf, 2} << 0.0 << 4.0 << 2
        << std::vector<std::uint64_t>{0, 1} << std::uint64_t(2) << std::uint64_t(2);
    QTest::newRow("widest range") << std::vector<double>{-1.7e308, 0, 1.7e308} << -1.7e308
                                  << 1.7e308 << 2 << std::vector<std::uint64_t>{1, 2}
                                  << std::uint64_t(0) << std::uint64_t(0);
    QTest::newRow("no width") << std::vector<double>{1} << 1.0 << 1.0 << 3
                              << std::vector<std::uint64_t>{} << std::uint64_t(0)
                              << std::uint64_t(0);
    QTest::newRow("no bins") << std::vector<double>{1} << 0.0 << 2.0 << 0
                             << std::vector<std::uint64_t>{} << std::uint64_t(0)
                             << std::uint64_t(0);
}

void Figures::countIntoBins() {
    QFETCH(std::vector<double>, samples);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, count);
    QFETCH(std::vector<std::uint64_t>, counts);
    QFETCH(std::uint64_t, below);
    QFETCH(std::uint64_t, above);
    const Bins bins = CountIntoBins(samples, low, high, count);
    QVERIFY(bins.counts == counts);
    QCOMPARE(bins.below, below);
    QCOMPARE(bins.above, above);
}

// At its smallest each figure still has room for a few ticks of text: its area is at least
// five lines high, and four figures side by side in pairs fit 800 × 600 logical pixels.
void Figures::readableAtTheSmallestSize() {
    XYPlot plot;
    plot.setLabels(QStringLiteral("f [MHz]"), QStringLiteral("dB"));
    plot.setCurves(Curves());
    ColourMap map;
    map.setLabels(QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("dB"));
    map.setGrid(std::vector<double>(9, 1), 3, 3, 0, 1, 0, 1);
    Histogram histogram;
    histogram.setLabels(QStringLiteral("C1"), QStringLiteral("schede"));
    SmithChart chart;
    const double line = QFontMetricsF(plot.font()).height();
    for (QWidget* widget : std::initializer_list<QWidget*>{&plot, &map, &histogram, &chart}) {
        const QSize least = widget->minimumSizeHint();
        QVERIFY2(least.width() <= 400 && least.height() <= 300, widget->metaObject()->className());
        widget->resize(least);
    }
    for (const QRectF& area : {plot.plotArea(), map.plotArea(), histogram.plotArea()}) {
        QVERIFY2(area.height() >= 5 * line, qPrintable(QString::number(area.height())));
    }
    QVERIFY(chart.chartRadius() >= 4 * line);
}

// Nothing set, everything undefined, zero-width ranges: each figure paints without trouble.
void Figures::degenerateInputsPaint() {
    XYPlot plot;
    SmithChart chart;
    ColourMap map;
    Histogram histogram;
    for (QWidget* widget : std::initializer_list<QWidget*>{&plot, &chart, &map, &histogram}) {
        QVERIFY(widget->minimumSizeHint().isValid());
        QVERIFY(widget->sizeHint().width() >= widget->minimumSizeHint().width());
        widget->resize(widget->minimumSizeHint());
        QVERIFY(!Render(*widget, 1).isNull());
    }
    plot.setCurves({{{{NaN, NaN}, {1, NaN}}, Red, QStringLiteral("nothing")}});
    plot.setXRange(3, 3);
    plot.setMarker(NaN);
    chart.setTrace({{NaN, 0}, {0, NaN}}, Red);
    map.setGrid(std::vector<double>(9, NaN), 3, 3, 0, 0, 1, 1);
    map.setContours({0.5});
    map.setMarker(QPointF(NaN, 1));
    histogram.setBins(CountIntoBins({NaN}, 0, 1, 4), Red);
    histogram.setInterval(ShadedBand{NaN, 1, Blue});
    for (QWidget* widget : std::initializer_list<QWidget*>{&plot, &chart, &map, &histogram}) {
        widget->resize(12, 9);
        QVERIFY(!Render(*widget, 2).isNull());
        widget->resize(widget->sizeHint());
        QVERIFY(!Render(*widget, 2).isNull());
    }
    plot.clear();
    chart.clear();
    map.clear();
    histogram.clear();
    QVERIFY(!plot.valueAt(QPointF(100, 100)));
}

// Another quantity's lines that end close together at the lower edge: each keeps its value
// with that quantity's unit, and no label covers another.
void Figures::contourLabelsApart() {
    constexpr int Columns = 20, Rows = 10;
    std::vector<double> colours(Columns * Rows), sums(Columns * Rows);
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            colours[r * Columns + c] = c;
            sums[r * Columns + c] = c + r;
        }
    }
    ColourMap map;
    map.resize(460, 320);
    map.setGrid(colours, Columns, Rows, 0, 19, 0, 9);
    map.setContourGrid(sums, QStringLiteral("dB"));
    const std::vector<double> levels{12, 12.25, 12.5, 12.75};
    map.setContours(levels);
    TextRecorder recorder;
    QPainter p(&recorder);
    map.paint(p, QRectF(map.rect()));
    p.end();
    std::vector<QRectF> labels;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const QString text = QString::number(levels[i]) + QStringLiteral(" dB");
        for (const auto& [painted, box] : recorder.boxes) {
            if (painted == text) {
                labels.push_back(box);
            }
        }
        QVERIFY2(labels.size() == i + 1, qPrintable(text));
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
            QVERIFY2(!labels[i].intersects(labels[j]),
                     qPrintable(QStringLiteral("%1 covers %2").arg(levels[i]).arg(levels[j])));
        }
    }
}

void Figures::eachTextPaintedOnce_data() {
    QTest::addColumn<std::optional<double>>("picked");
    QTest::newRow("nothing picked") << std::optional<double>();
    QTest::newRow("picked at a tick") << std::optional(4.0);
    QTest::newRow("picked at the marker") << std::optional(8.3);
}

// A PDF's text layer must read each tick once: no text is painted twice, whatever is picked.
void Figures::eachTextPaintedOnce() {
    QFETCH(std::optional<double>, picked);
    XYFixture f;
    f.plot.setYRange(-55, -5); // no y tick reads like an x tick
    f.plot.setPickedX(picked);
    TextRecorder recorder;
    QPainter p(&recorder);
    f.plot.paint(p, QRectF(f.plot.rect()));
    p.end();
    for (const QString& tick : {QStringLiteral("0"), QStringLiteral("4"), QStringLiteral("10")}) {
        QCOMPARE(recorder.times[tick], 1);
    }
    for (const auto& [text, times] : recorder.times) {
        QVERIFY2(times == 1, qPrintable(text + QStringLiteral(" %1 times").arg(times)));
    }
}

QTEST_MAIN(Figures)
#include "test_plot_figures.moc"
