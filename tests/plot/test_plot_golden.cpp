// Each figure, painted from fixed data at 100 % and 200 %, directly and ahead on another thread,
// to the pixel: a reshaping of the painting code must leave every figure exactly as it was. The
// fingerprints were taken with DejaVu Sans, the offscreen platform's default here; with another
// font they say nothing.
#include "plot/figures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace tarvosel::plot;

namespace {

// Paints plot figures filled with fixed data into images and compares the resulting pixels. One
// test hashes a figure's pixels and checks them against a stored value, painted either directly or
// after Figure::PaintAhead. The other changes a plot after PaintAhead and compares it with a plot
// that never went through it. The Fill helpers settle size, data and labels before anything is
// rendered, so altering them moves the stored fingerprints.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The first curve has a hole at i = 30, where f = 0.95, and peaks at 45 for f = 1, above the Y
// range that ends at 40. The second band runs to 1.2, past the X range's end at 1.1.
void FillXY(XYPlot& plot) {
    plot.resize(420, 300);
    plot.setLabels(QStringLiteral("f (MHz)"), QStringLiteral("dB"));
    plot.setXRange(0.9, 1.1);
    plot.setYRange(0, 40);
    Curve loss{{}, QColor(200, 0, 0), QStringLiteral("perdita")};
    Curve other{{}, QColor(0, 0, 200), QStringLiteral("altra")};
    for (int i = 0; i <= 120; ++i) {
        const double f = 0.9 + i * 0.2 / 120;
        const double d = (f - 1) * 40;
        loss.points.emplace_back(f, i == 30 ? NaN : 45 / (1 + d * d));
        other.points.emplace_back(f, 20 + 15 * std::sin(f * 60));
    }
    plot.setCurves({loss, other});
    plot.setMarker(1.0, QStringLiteral("f = 1 MHz"));
    plot.setBands({{0.97, 1.03, QColor(0, 180, 0, 60)}, {1.08, 1.2, QColor(0, 0, 180, 40)}});
}

void FillSmith(SmithChart& chart) {
    chart.resize(360, 360);
    std::vector<QPointF> trace;
    for (int i = 0; i <= 200; ++i) {
        const double t = (i - 100) / 40.0;
        // A loop through the centre, as a match's reflection sweeps past it.
        trace.emplace_back(0.7 * t / (1 + t * t) - 0.05, 0.6 * t * t / (1 + t * t) - 0.3);
    }
    // An undefined sample inside the trace, at t = (150 - 100) / 40 = 1.25, so the fingerprint
    // also covers how the chart deals with one.
    trace[150] = QPointF(NaN, NaN);
    chart.setTrace(trace, QColor(200, 0, 0));
    chart.setPoints({{{-0.05, -0.3}, QStringLiteral("f"), QColor(0, 0, 200)},
                     {{0.3, 0.2}, QStringLiteral("0.95 MHz"), QColor(0, 140, 0)},
                     {{-0.33, -0.45}, QStringLiteral("1.05 MHz"), QColor(0, 140, 0)}});
}

// Values are stored row by row, so cell (c, r) sits at r * Columns + c. They peak at 40 for c =
// 12, r = 10, the top of the value range, and fall to 40 / 13, about 3.1, at two of the corners,
// so both contour levels are crossed.
void FillMap(ColourMap& map) {
    map.resize(460, 320);
    constexpr int Columns = 25, Rows = 21;
    std::vector<double> values(Columns * Rows);
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            const double u = (c - 12) / 6.0, v = (r - 10) / 5.0;
            values[r * Columns + c] = c == 3 && r == 17 ? NaN : 40 / (1 + u * u + v * v + u * v);
        }
    }
    map.setGrid(values, Columns, Rows, 10, 12, 20, 22);
    map.setValueRange(0, 40);
    map.setLabels(QStringLiteral("C1 (pF)"), QStringLiteral("C2 (pF)"), QStringLiteral("dB"));
    map.setContours({10, 20});
    map.setMarker(QPointF(11, 21));
}

QString Fingerprint(QWidget& widget, double ratio, const QString& expected) {
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised memory, so without the fill a pixel the widget leaves alone
    // could change the hash from run to run. Magenta also makes such pixels stand out in the saved
    // picture.
    image.fill(Qt::magenta);
    widget.render(&image);
    // Each pixel takes 32 bits in this format, so scan lines carry no padding and only picture
    // data is hashed: 840 x 600 x 4 bytes for the plot at 200 %.
    const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()),
                           int(image.sizeInBytes()));
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(20));
    // Kept for a look when the fingerprint moved; a pass leaves nothing behind.
    if (hash != expected) {
        image.save(QDir::temp().filePath(QStringLiteral("tarvosel-golden-%1-%2x.png")
                                             .arg(widget.metaObject()->className())
                                             .arg(ratio)
                                             .remove(QLatin1Char(':'))));
    }
    return hash;
}

// sendEvent delivers the move before it returns, so the widget has received it by the time the
// caller renders, with no real pointer involved.
void Hover(QWidget& widget, QPointF at) {
    QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

} // namespace

class Golden : public QObject {
    Q_OBJECT

private slots:
    void samePixels_data();
    void samePixels();
    void aChangeAfterPaintingAheadIsPainted_data();
    void aChangeAfterPaintingAheadIsPainted();

private:
    static QString FingerprintOf(int figure, double ratio, const QString& expected, bool ahead);
};

void Golden::samePixels_data() {
    QTest::addColumn<int>("figure");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("ahead");
    struct Row {
        const char* name;
        int figure;
        double ratio;
        const char* expected;
    };
    // Figure 0 is the plain plot, 1 the same plot hovered, 2 the Smith chart and 3 the colour map;
    // FingerprintOf branches on these numbers.
    constexpr Row Rows[] = {
        {"XYPlot 100 %", 0, 1.0, "33451c2a2fb9893d6ba0"},
        {"XYPlot 200 %", 0, 2.0, "61f829e9364b72758728"},
        {"XYPlot hovered 100 %", 1, 1.0, "07b07375888e3fa02dda"},
        {"XYPlot hovered 200 %", 1, 2.0, "321deb3ae18c2c2a67b9"},
        {"SmithChart 100 %", 2, 1.0, "521b37c5a538fcdf8a06"},
        {"SmithChart 200 %", 2, 2.0, "b33aad1a71ecae40e200"},
        {"ColourMap 100 %", 3, 1.0, "c1a4da8ec224f23ca1da"},
        {"ColourMap 200 %", 3, 2.0, "4bf3468749a718034374"},
    };
    // Painted directly, then painted ahead and copied: the same pixels.
    for (const bool ahead : {false, true}) {
        for (const Row& row : Rows) {
            QTest::newRow(ahead ? qPrintable(QString::fromLatin1(row.name) +
                                             QStringLiteral(", painted ahead"))
                                : row.name)
                << row.figure << row.ratio << QString::fromLatin1(row.expected) << ahead;
        }
    }
}

// Shown, and painted ahead on the pool's threads where `ahead`: the copy must be the paint.
QString Golden::FingerprintOf(int figure, double ratio, const QString& expected, bool ahead) {
    const auto take = [&](Figure& f) {
        if (ahead) {
            f.show();
            // The text returned here matches no hash, so the comparison in samePixels fails and
            // shows the reason.
            if (!QTest::qWaitForWindowExposed(&f)) {
                return QStringLiteral("not exposed");
            }
            Fingerprint(f, ratio, expected); // the pixels it is painted into from now on
            // Another figure first: that one is painted on this thread, `f` on the pool's.
            XYPlot other;
            other.show();
            Figure* const figures[] = {&other, &f};
            Figure::PaintAhead(figures, ratio);
        }
        return Fingerprint(f, ratio, expected);
    };
    if (figure <= 1) {
        XYPlot plot;
        FillXY(plot);
        if (figure == 1) {
            // Hovering comes before take, so its effect is already part of the figure when it is
            // painted ahead.
            const QRectF area = plot.plotArea();
            Hover(plot, QPointF(area.left() + area.width() * 0.4, area.center().y()));
        }
        return take(plot);
    }
    if (figure == 2) {
        SmithChart chart;
        FillSmith(chart);
        return take(chart);
    }
    ColourMap map;
    FillMap(map);
    return take(map);
}

void Golden::samePixels() {
    QFETCH(int, figure);
    QFETCH(double, ratio);
    QFETCH(QString, expected);
    QFETCH(bool, ahead);
    // QFontInfo reports the font actually in use, where QFont would report the one asked for.
    if (QFontInfo(QApplication::font()).family() != QStringLiteral("DejaVu Sans")) {
        QSKIP("fingerprints taken with DejaVu Sans");
    }
    QCOMPARE(FingerprintOf(figure, ratio, expected, ahead), expected);
}

void Golden::aChangeAfterPaintingAheadIsPainted_data() {
    QTest::addColumn<bool>("hover");
    QTest::newRow("a new marker") << false;
    QTest::newRow("the pointer's readout") << true;
}

// What changes once the picture is painted ahead is what the next paint shows, never the stale
// copy.
void Golden::aChangeAfterPaintingAheadIsPainted() {
    QFETCH(bool, hover);
    const auto change = [hover](XYPlot& plot) {
        if (hover) {
            const QRectF area = plot.plotArea();
            Hover(plot, QPointF(area.left() + area.width() * 0.7, area.center().y()));
        } else {
            plot.setMarker(1.05, QStringLiteral("f = 1.05 MHz"));
        }
    };
    const auto pixels = [](XYPlot& plot) {
        // Ratio 2 is also what PaintAhead is given below, so both paints are made for the same
        // pixel size.
        QImage image(plot.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        plot.render(&image);
        return image;
    };
    XYPlot ahead;
    FillXY(ahead);
    ahead.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ahead));
    const QImage before = pixels(ahead);
    Figure* const figures[] = {&ahead};
    Figure::PaintAhead(figures, 2);
    change(ahead);
    // Never shown and never painted ahead, so it serves as the reference for the same change.
    XYPlot direct;
    FillXY(direct);
    change(direct);
    const QImage after = pixels(direct);
    // Without this check, a change that draws nothing would let a stale copy pass.
    QVERIFY(after != before);
    QVERIFY(pixels(ahead) == after);
}

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(Golden)
#include "test_plot_golden.moc"
