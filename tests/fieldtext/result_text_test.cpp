/*
 * Checks the two texts made from a double: the result text with two digits on each side of the
 * point and an exponent, and the plain text that reads back exactly. Tables pin chosen values,
 * then two large runs compare random ones with answers worked out separately: ExactResultText for
 * what WriteNumberTexts writes, FourDigits for what ReadNumber gets back. The random seeds are
 * fixed, so a value that fails turns up again on the next run with the same library.
 */
#include "fieldtext.h"
#include "four_digits.h"
#include "messagebox/messagebox.h"
#include "support.h"

#include <QRegularExpression>
#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using tarvosel::NumberText;
using tarvosel::ReadNumber;
using tarvosel::ResultText;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double dblMax = std::numeric_limits<double>::max();
// The smallest positive normal double, not the most negative one, which is -dblMax; tiniest below
// it is subnormal.
constexpr double dblMin = std::numeric_limits<double>::min();
constexpr double tiniest = std::numeric_limits<double>::denorm_min();

struct Case {
    const char* name;
    double value;
    const char* text;
};

// The exponent is one less than in scientific notation: 470 is 4.700e2 and becomes 47.00E+01. A
// carry has to move it again, as 99.996 would round to 100.00 and is written 10.00E+01. Exact ties
// go to the even digit, so 1234.5, halfway between 12.34 and 12.35, gives 12.34E+02.
TEST(ResultText, WritesTwoDigitsBeforeThePoint) {
    const std::vector<Case> cases = {
        {"50", 50, "50.00E+00"},
        {"12", 12, "12.00E+00"},
        {"a half", 0.5, "50.00E-02"},
        {"a quarter", 0.25, "25.00E-02"},
        {"negative", -68.7, "-68.70E+00"},
        {"three digits take the larger mantissa", 470, "47.00E+01"},
        {"one", 1, "10.00E-01"},
        {"ten", 10, "10.00E+00"},
        {"small negative", -0.001234, "-12.34E-04"},
        {"picofarads", 4.7e-12, "47.00E-13"},
        {"zero", 0.0, "00.00E+00"},
        {"minus zero has no sign", -0.0, "00.00E+00"},
        {"rounding down below the carry", 99.994, "99.99E+00"},
        {"a carry to 100 renormalises", 99.996, "10.00E+01"},
        {"a carry into a three-digit exponent", 9.9996e99, "10.00E+99"},
        {"exact tie rounds to even, down", 1234.5, "12.34E+02"},
        {"exact tie rounds to even, up", 1235.5, "12.36E+02"},
        {"12.345 is above the tie in binary", 12.345, "12.35E+00"},
        {"1.0045 is below the tie in binary", 1.0045, "10.04E-01"},
        {"three-digit negative exponent", 1e-300, "10.00E-301"},
        {"smallest subnormal", tiniest, "49.41E-325"},
        {"largest double", dblMax, "17.98E+307"},
        {"most negative double", -dblMax, "-17.98E+307"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResultText(c.value), QString::fromLatin1(c.text)) << c.name;
    }
}

// Unlike ResultText, this text keeps the sign of minus zero, because it must read back to the same
// bits. It also stays free of exponents: to_chars left to choose would write 0.0001 as the shorter
// 1e-04.
TEST(NumberText, WritesTheShortestPlainTextThatReadsBack) {
    const std::vector<Case> cases = {
        {"the replacement for a zero C", 0.0001, "0.0001"},
        {"a tenth", 0.1, "0.1"},
        {"integer", 470, "470"},
        {"negative", -6.87, "-6.87"},
        {"large, without an exponent", 1e21, "1000000000000000000000"},
        {"minus zero", -0.0, "-0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberText(c.value), QString::fromLatin1(c.text)) << c.name;
    }
}

// The letters of inf and nan are outside the fifteen characters CheckField allows, so such a text
// is refused if it comes back as input.
TEST(NonFiniteValues, GiveTextsTheCheckRejects) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(NumberText(inf), "inf");
    EXPECT_EQ(NumberText(-inf), "-inf");
    EXPECT_EQ(NumberText(nan), "nan");
    EXPECT_EQ(NumberText(-nan), "nan");
#ifdef QT_NO_DEBUG
    EXPECT_EQ(ResultText(inf), "inf");
    EXPECT_EQ(ResultText(-inf), "-inf");
    EXPECT_EQ(ResultText(nan), "nan");
#else
    // The threadsafe style runs the test program anew for the dying child instead of only forking,
    // which matters once other threads exist. The second argument of EXPECT_DEATH is matched
    // against what the child writes to stderr.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ResultText(inf), "finite");
#endif
}

testing::AssertionResult HasTheLayout(const QString& text, double value) {
    // Static, so the pattern is compiled once for the roughly two hundred thousand values checked.
    // A three-digit exponent may not start with 0: E-301 fits, E+007 does not.
    static const QRegularExpression layout(
        QStringLiteral("^(-?)(\\d)\\d\\.\\d\\dE[+-](\\d\\d|[1-9]\\d\\d)$"));
    const QRegularExpressionMatch match = layout.match(text);
    if (!match.hasMatch()) {
        return testing::AssertionFailure() << "no layout";
    }
    // Minus zero is not less than 0, so it must come without a sign.
    if (match.captured(1).isEmpty() != !(value < 0)) {
        return testing::AssertionFailure() << "sign";
    }
    // A first digit 0 is right for zero and for nothing else: 5 has to be 50.00E-01, never
    // 05.00E+00.
    if ((match.captured(2) == u"0") != (value == 0)) {
        return testing::AssertionFailure() << "mantissa not in [10, 100)";
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult RoundTrips(double value) {
    const QString text = ResultText(value);
    const auto context = [&] {
        return testing::AssertionFailure() << Digits(value) << " -> " << text.toStdString() << ": ";
    };
    if (const auto layout = HasTheLayout(text, value); !layout) {
        return context() << layout.message();
    }
    RecordedMessages recorded;
    qint16 flag = 1;
    tarvosel::CheckField(text, "empty", "bad", flag);
    if (flag != 0 || !recorded.messages.isEmpty()) {
        return context() << "rejected by the check";
    }
    // The result text keeps four digits, so it is compared with the rounded value: 12.345 must
    // read back as 12.35. For dblMax both sides are infinity, since 1.798e308 is out of range.
    if (const auto read = SameDouble(ReadNumber(text), FourDigits(value)); !read) {
        return context() << read.message();
    }
    const QString plain = NumberText(value);
    tarvosel::CheckField(plain, "empty", "bad", flag);
    // CheckField lets e and E through, so an exponent has to be looked for separately.
    if (flag != 0 || plain.contains(u'e') || plain.contains(u'E')) {
        return context() << "plain text " << plain.toStdString();
    }
    if (const auto read = SameDouble(ReadNumber(plain), value); !read) {
        return context() << "plain text " << plain.toStdString() << " " << read.message();
    }
    return testing::AssertionSuccess();
}

// The text rounded from the exact binary value by the library, as ResultText was first written:
// what the digits of the shortest text must give.
std::string ExactResultText(double value) {
    // Formatting the absolute value keeps each character at a fixed index: 470 gives "4.700e+02",
    // with digits at 0, 2, 3 and 4, the exponent's sign at 6 and its digits from 7. Any carry has
    // already been made here.
    std::array<char, 32> s{};
    const auto end = std::to_chars(s.data(), s.data() + s.size(), std::fabs(value),
                                   std::chars_format::scientific, 3);
    int exponent = 0;
    // from_chars does not accept a plus sign, so reading starts after the sign and s[6] is looked
    // at on its own.
    std::from_chars(s.data() + 7, end.ptr, exponent);
    exponent = (s[6] == '-' ? -exponent : exponent) - 1;
    const int magnitude = exponent < 0 ? -exponent : exponent;
    return std::string(value < 0 ? "-" : "") + s[0] + s[2] + '.' + s[3] + s[4] + 'E' +
           (exponent < 0 ? '-' : '+') + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
}

// Both texts from one conversion: the shortest is to_chars's, the other the exact rounding, on
// every binade and on the doubles nearest the ties of the fourth digit, where a rounding of the
// shortest digits could go the other way.
TEST(ResultText, OneConversionGivesBothTexts) {
    std::vector<double> values = {dblMax,     -dblMax, dblMin,    tiniest,
                                  1.7975e308, 99.995,  9.9995e-7, 123456789012345680000.0,
                                  1e22,       0.1,     470.0};
    std::mt19937_64 random(20261225);
    for (int i = 0; i < 200000; ++i) {
        values.push_back(std::bit_cast<double>(random()));
    }
    std::uniform_int_distribution<int> mantissa(10000, 99999), power(-320, 300);
    for (int i = 0; i < 100000; ++i) {
        // The integer division comes first: 12345 / 10 is 1234, and adding 0.5 gives 1234.5, a tie
        // after the fourth digit, before the power of ten scales it.
        const double tie = (mantissa(random) / 10 + 0.5) * std::pow(10.0, power(random));
        // Starts two doubles below the tie, so the five steps cover it and two neighbours on each
        // side. The product is itself rounded, and the true tie may lie between two of them.
        double v = std::nextafter(std::nextafter(tie, 0.0), 0.0);
        for (int k = 0; k < 5; ++k, v = std::nextafter(v, inf)) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (const double value : values) {
        // Random bits also give NaN and infinities. Zero is left out because ExactResultText would
        // lower its exponent to -1 and give 00.00E-01, where ResultText writes 00.00E+00.
        if (!std::isfinite(value) || value == 0) {
            continue;
        }
        std::array<char, tarvosel::ShortestTextCapacity> shortest{};
        std::array<char, tarvosel::ResultTextCapacity> text{};
        const auto sizes = tarvosel::WriteNumberTexts(value, shortest.data(), text.data());
        std::array<char, 32> expected{};
        // Without a format to_chars takes the shorter of the fixed and scientific forms, so this
        // text may have an exponent, as 1e22 does.
        const auto end = std::to_chars(expected.data(), expected.data() + expected.size(), value);
        ASSERT_EQ(std::string(shortest.data(), sizes.shortest),
                  std::string(expected.data(), end.ptr));
        ASSERT_EQ(std::string(text.data(), sizes.result), ExactResultText(value)) << Digits(value);
    }
}

TEST(ResultText, RoundTripsThroughTheCheckAndTheReading) {
    std::vector<double> values = {dblMax,
                                  -dblMax,
                                  dblMin,
                                  -dblMin,
                                  tiniest,
                                  -tiniest,
                                  0.0,
                                  -0.0,
                                  std::nextafter(dblMax, 0.0),
                                  1.7975e308,
                                  1.7974999999999999e308};
    std::mt19937_64 random(20240611);
    // Uniform bit patterns reach every binade, subnormals included.
    for (int i = 0; i < 100000; ++i) {
        const double value = std::bit_cast<double>(random());
        // ResultText expects a finite value and dies on others in builds without QT_NO_DEBUG.
        if (std::isfinite(value)) {
            values.push_back(value);
        }
    }
    // Integers up to a million hold many exact ties at the fourth digit (12345, 999950).
    std::uniform_int_distribution<int> integer(-1000000, 1000000);
    // Values of the sizes a circuit gives, with every kind of mantissa.
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-15, 15);
    for (int i = 0; i < 50000; ++i) {
        values.push_back(integer(random));
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    }
    for (const double value : values) {
        ASSERT_TRUE(RoundTrips(value));
    }
}

} // namespace
