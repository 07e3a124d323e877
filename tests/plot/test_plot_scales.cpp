// Ticks, their texts, iso-lines and the colour ramp: the arithmetic under the figures, run with
// the C library and Qt both set to a locale that writes decimals with a comma.
#include "plot/figures.h"

#include <QLocale>
#include <QTest>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

using tarvosel::plot::Contour;
using tarvosel::plot::NiceTicks;
using tarvosel::plot::RampColour;
using tarvosel::plot::TickText;

namespace {

// Checks NiceTicks, TickText, Contour and RampColour on plain numbers, without drawing anything.
// initTestCase runs first and switches the process to Italian number formatting, so the later
// tests also show that tick texts keep their decimal point. Tables supply ranges, values and
// grids; the test bodies check properties of the results, reading tick texts back through Parse
// and judging colours by Luminance.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// A tick's text as a number: its minus sign is U+2212.
double Parse(QString text) {
    // U+2212 is not in Latin-1, so it is replaced before toLatin1. from_chars ignores the locale:
    // a text such as "0,5" stops at the comma and gives NaN, which fails the caller's comparison.
    // An empty text gives NaN too, because value is left as it was.
    const QByteArray bytes = text.replace(QChar(0x2212), QLatin1Char('-')).toLatin1();
    double value = NaN;
    const auto result = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    return result.ptr == bytes.data() + bytes.size() ? value : NaN;
}

// Relative luminance, from the sRGB channels made linear.
double Luminance(const QColor& colour) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

} // namespace

class Scales : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void niceTicks_data();
    void niceTicks();
    void ticksOfUnusableRanges();
    void tickText_data();
    void tickText();
    void contour_data();
    void contour();
    void rampRisesInLightness();
};

void Scales::initTestCase() {
    // A failure here keeps the other tests from running. Setting the locale before the application
    // object exists would not last: on Unix its constructor sets the C locale from the
    // environment.
    QVERIFY2(std::setlocale(LC_ALL, "it_IT.UTF-8") != nullptr, "it_IT.UTF-8 is not installed");
    QCOMPARE(std::localeconv()->decimal_point, ",");
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
}

void Scales::niceTicks_data() {
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("evenSteps"); // false where the step is below the doubles' grain
    QTest::newRow("unit range") << 0.0 << 1.0 << 5 << true;
    QTest::newRow("hundred") << 0.0 << 100.0 << 5 << true;
    QTest::newRow("odd ends across zero") << -3.7 << 12.2 << 6 << true;
    QTest::newRow("symmetric") << -1.0 << 1.0 << 4 << true;
    QTest::newRow("all negative") << -250.0 << -20.0 << 4 << true;
    QTest::newRow("nanometres") << 1e-9 << 3e-9 << 4 << true;
    QTest::newRow("band in MHz") << 80.0 << 120.0 << 8 << true;
    QTest::newRow("one tick asked") << 0.0 << 7.0 << 1 << true;
    QTest::newRow("reversed ends") << 10.0 << 0.0 << 5 << true;
    // The width, 2e308, exceeds the largest double, about 1.8e308, so a plain high - low overflows
    // to infinity here.
    QTest::newRow("widest doubles") << -1e308 << 1e308 << 5 << true;
    QTest::newRow("narrow far from zero") << 1e15 << 1e15 + 8 << 4 << true;
    // Doubles near 1e16 are 2 apart, so this range holds just 1e16, 1e16 + 2 and 1e16 + 4, too few
    // for eight even steps.
    QTest::newRow("below the grain") << 1e16 << 1e16 + 4 << 8 << false;
}

// Ticks lie in the range, at most one step in from either end, at a round step (1, 2 or 5
// times a power of ten), with zero exact when the range crosses it, and their texts read back.
void Scales::niceTicks() {
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, target);
    QFETCH(bool, evenSteps);
    if (low > high) {
        std::swap(low, high);
    }
    const std::vector<double> ticks = NiceTicks(low, high, target);
    QVERIFY(!ticks.empty());
    QVERIFY(ticks.size() <= std::size_t(2 * target + 2));
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        QVERIFY(ticks[i] > ticks[i - 1]);
    }
    QVERIFY(ticks.front() >= low && ticks.back() <= high);
    if (!evenSteps) {
        return;
    }
    // Guarantees that ticks[1] exists below, since a failed QVERIFY returns from the test. For 0
    // to 7 with a target of 1, the bounds are 2 and 2 * 1 + 2 = 4 ticks; 0 and 5 would satisfy
    // them.
    QVERIFY(ticks.size() >= std::size_t(std::max(2, target / 2)));
    const double step = ticks[1] - ticks[0];
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        QVERIFY(std::abs(ticks[i] - ticks[i - 1] - step) <= 1e-9 * step);
    }
    // Strips the power of ten: a step of 20 has a log10 of about 1.3, so it is divided by 10 and
    // leaves 2; a step of 0.5 is divided by 0.1 and leaves 5.
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    QVERIFY2(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 ||
                 std::abs(mantissa - 5) < 1e-9,
             qPrintable(QString::number(step)));
    QVERIFY(ticks.front() - low < step * (1 + 1e-9));
    QVERIFY(high - ticks.back() < step * (1 + 1e-9));
    if (low < 0 && high > 0) {
        // The comparison is exact, so a residue such as 1e-17 left by adding up steps does not
        // count as zero.
        QVERIFY(std::find(ticks.begin(), ticks.end(), 0.0) != ticks.end());
    }
    for (const double tick : ticks) {
        const QString text = TickText(tick, step);
        QVERIFY2(std::abs(Parse(text) - tick) <= 1e-6 * step, qPrintable(text));
    }
}

void Scales::ticksOfUnusableRanges() {
    // An empty range gives its one value as the tick, even with a target of 0. Non-finite ends
    // give no ticks, while a target of zero or less on a proper range still gives some.
    QCOMPARE(NiceTicks(5, 5, 5), std::vector<double>{5});
    QCOMPARE(NiceTicks(0, 0, 0), std::vector<double>{0});
    for (const double bad : {NaN, Inf, -Inf}) {
        QVERIFY(NiceTicks(bad, 1, 5).empty());
        QVERIFY(NiceTicks(0, bad, 5).empty());
    }
    QVERIFY(!NiceTicks(0, 1, 0).empty());
    QVERIFY(!NiceTicks(0, 1, -3).empty());
}

// The step decides the decimals: 2 at a step of 0.5 is written 2.0. Noise far below the step must
// vanish without leaving a minus sign on zero. Qt Test reads the expected texts as UTF-8, which
// carries the U+2212 sign.
void Scales::tickText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("text");
    QTest::newRow("tenths") << 0.5 << 0.1 << "0.5";
    QTest::newRow("whole value at a half step") << 2.0 << 0.5 << "2.0";
    QTest::newRow("quarters, negative") << -1.25 << 0.25 << "\u22121.25";
    QTest::newRow("thousands") << 1000.0 << 200.0 << "1000";
    QTest::newRow("thousandths") << 0.003 << 0.001 << "0.003";
    QTest::newRow("rounding noise at zero") << 1e-17 << 0.1 << "0.0";
    QTest::newRow("no negative zero") << -1e-17 << 1.0 << "0";
    QTest::newRow("step noise") << 0.30000000000000004 << 0.1 << "0.3";
    QTest::newRow("billions") << 2.5e9 << 5e8 << "2.5e+09";
    QTest::newRow("undefined") << NaN << 1.0 << "";
}

void Scales::tickText() {
    QFETCH(double, value);
    QFETCH(double, step);
    QFETCH(QString, text);
    QCOMPARE(TickText(value, step), text);
}

void Scales::contour_data() {
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("segments");
    QTest::addColumn<double>("length");
    const std::vector<double> alongColumns{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
    std::vector<double> oneUndefined = alongColumns;
    oneUndefined[1] = NaN;
    // The line runs at column 1.5 through both rows of cells, giving two segments of length 1. In
    // the undefined corner case below, the value at column 1, row 0 takes one of those cells with
    // it, leaving one segment.
    QTest::newRow("plane rising along columns") << alongColumns << 4 << 3 << 1.5 << 2 << 2.0;
    QTest::newRow("plane rising along rows")
        << std::vector<double>{0, 0, 0, 2, 2, 2, 4, 4, 4, 6, 6, 6} << 3 << 4 << 1.0 << 2 << 2.0;
    QTest::newRow("diagonal plane") << std::vector<double>{0, 1, 2, 1, 2, 3, 2, 3, 4} << 3 << 3
                                    << 1.5 << 3 << 1.5 * std::sqrt(2.0);
    QTest::newRow("undefined corner empties its cells")
        << oneUndefined << 4 << 3 << 1.5 << 1 << 1.0;
    QTest::newRow("all undefined")
        << std::vector<double>{NaN, NaN, NaN, NaN} << 2 << 2 << 0.5 << 0 << 0.0;
    QTest::newRow("level above every value") << alongColumns << 4 << 3 << 5.0 << 0 << 0.0;
    // The cell's mean decides which pair of opposite corners the lines cut off.
    QTest::newRow("saddle, mean above the level")
        << std::vector<double>{1, 0, 0, 1} << 2 << 2 << 0.4 << 2 << 0.8 * std::sqrt(2.0);
    // The mean is 0.5. At level 0.6 the crossings lie 0.4 from the corners of value 1, cut off by
    // segments of 0.4 * sqrt(2) each; at 0.4 the same holds around the corners of value 0. The
    // other pairing would total 1.2 * sqrt(2), so the length tells them apart.
    QTest::newRow("saddle, mean below the level")
        << std::vector<double>{1, 0, 0, 1} << 2 << 2 << 0.6 << 2 << 0.8 * std::sqrt(2.0);
    QTest::newRow("grid shorter than its size")
        << std::vector<double>{0, 1, 2} << 2 << 2 << 0.5 << 0 << 0.0;
}

// Besides the count and total length, every end must sit on a cell edge where linear
// interpolation along that edge gives exactly the level.
void Scales::contour() {
    QFETCH(std::vector<double>, values);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(double, level);
    QFETCH(int, segments);
    QFETCH(double, length);
    const auto lines = Contour(values, columns, rows, level);
    QCOMPARE(int(lines.size()), segments);
    double total = 0;
    const auto at = [&](int c, int r) { return values[std::size_t(r) * columns + c]; };
    for (const auto& [a, b] : lines) {
        total += std::hypot(b.x() - a.x(), b.y() - a.y());
        for (const QPointF& end : {a, b}) {
            const double c = end.x(), r = end.y();
            // Stays NaN when the end lies on no cell edge, and the check below then fails.
            double interpolated = NaN;
            if (c == std::floor(c)) {
                const int r0 = int(std::floor(r));
                // The last row has no next one; r - r0 is 0 there, so clamping keeps the index in
                // bounds without altering the result.
                const int r1 = std::min(r0 + 1, rows - 1);
                interpolated = at(int(c), r0) + (at(int(c), r1) - at(int(c), r0)) * (r - r0);
            } else if (r == std::floor(r)) {
                const int c0 = int(std::floor(c));
                const int c1 = std::min(c0 + 1, columns - 1);
                interpolated = at(c0, int(r)) + (at(c1, int(r)) - at(c0, int(r))) * (c - c0);
            }
            QVERIFY2(std::abs(interpolated - level) < 1e-12,
                     qPrintable(QStringLiteral("%1, %2").arg(c).arg(r)));
        }
    }
    QVERIFY(std::abs(total - length) < 1e-12);
}

void Scales::rampRisesInLightness() {
    // Lies below any luminance, so the first sample passes even if it is black. After that each
    // sample must be strictly brighter than the one before, and arguments outside 0 to 1 must give
    // the colour of the nearer end.
    double previous = -1;
    for (int i = 0; i <= 100; ++i) {
        const double luminance = Luminance(RampColour(i / 100.0));
        QVERIFY2(luminance > previous, qPrintable(QString::number(i)));
        previous = luminance;
    }
    QVERIFY(Luminance(RampColour(1)) - Luminance(RampColour(0)) > 0.5);
    QCOMPARE(RampColour(-3), RampColour(0));
    QCOMPARE(RampColour(7), RampColour(1));
}

QTEST_GUILESS_MAIN(Scales)
#include "test_plot_scales.moc"
