/*
 * Compares ReadNumber with expected doubles, over tables of short texts and over texts of a
 * million characters and more. SameDouble compares bits, so the sign of a zero is part of each
 * expectation. The cases fix the reading as a scan of the longest leading decimal number: what
 * follows is ignored, and a text without such a start gives 0.0. Values too large become an
 * infinity and values too small a zero, both with the sign of the text.
 */
#include "fieldtext.h"
#include "support.h"

#include <QString>
#include <QStringView>
#include <gtest/gtest.h>

#include <limits>
#include <string_view>
#include <vector>

using tarvosel::ReadNumber;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double dblMax = std::numeric_limits<double>::max();
constexpr double tiniest = std::numeric_limits<double>::denorm_min();

struct Case {
    const char* name;
    std::u16string_view text;
    double value;
};

// Uses EXPECT rather than ASSERT, so one wrong case does not hide the ones after it.
void ExpectReads(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_TRUE(SameDouble(ReadNumber(QStringView(c.text)), c.value)) << c.name;
    }
}

// The scan takes one point at most, and none once the exponent has begun: 1.2.3 gives 1.2, and
// 1e5.3 gives 1e5. A point needs digits on one side only, so both .5 and 5. are numbers.
TEST(ReadNumber, ReadsTheLeadingDecimalNumber) {
    ExpectReads({
        {"message example 1.23", u"1.23", 1.23},
        {"message example 1E-5", u"1E-5", 0.00001},
        {"message example 5E3", u"5E3", 5000},
        {"negative", u"-6.87", -6.87},
        {"integer", u"470", 470},
        {"point first", u".5", 0.5},
        {"point last", u"5.", 5},
        {"explicit plus", u"+5", 5},
        {"sign and point first", u"-.5", -0.5},
        {"second point ends it", u"1.2.3", 1.2},
        {"sign in the middle ends it", u"5-3", 5},
        {"result text", u"47.00E+01", 470},
        {"negative result text", u"-68.70E-01", -6.87},
        {"leading zeros", u"0005", 5},
        {"point then exponent", u"1.e5", 1e5},
        {"second exponent ends it", u"1e5e3", 1e5},
        {"point in the exponent ends it", u"1e5.3", 1e5},
        {"minus zero keeps its sign", u"-0", -0.0},
    });
}

// A sign counts only when a number follows it. A lone minus therefore gives plain 0.0, while -0 in
// the table above gives -0.0.
TEST(ReadNumber, ReadsZeroWithoutALeadingNumber) {
    ExpectReads({
        {"empty text", u"", 0.0},
        {"lone minus", u"-", 0.0},
        {"lone plus", u"+", 0.0},
        {"lone e", u"e", 0.0},
        {"lone point", u".", 0.0},
        {"two minus signs", u"--5", 0.0},
        {"plus then minus", u"+-1", 0.0},
        {"minus then plus", u"-+1", 0.0},
        {"sign and point", u"-.", 0.0},
        {"exponent without mantissa", u".e5", 0.0},
    });
}

// The e belongs to the number only if a digit follows it, directly or after one sign. Otherwise
// the number ends before the e, so 1e+ reads as 1 and not as 0.
TEST(ReadNumber, StopsBeforeAnExponentWithoutDigits) {
    ExpectReads({
        {"bare e", u"1e", 1},
        {"e and plus", u"1e+", 1},
        {"E and minus", u"2.5E-", 2.5},
        {"double e", u"1ee5", 1},
        {"two exponent signs", u"1e--5", 1},
    });
}

// 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even one,
// 9007199254740992. Range is judged on the whole value, not on the exponent alone: 0.001e312 is
// 1e309 and overflows, while 1000e-327 is 1e-324, less than half the smallest subnormal, and
// becomes 0.
TEST(ReadNumber, RoundsToTheNearestDouble) {
    ExpectReads({
        {"0.1", u"0.1", 0.1},
        {"tie rounds to even", u"9007199254740993", 9007199254740992.0},
        {"just above the tie", u"9007199254740993.000001", 9007199254740994.0},
        {"hard case near DBL_MIN", u"2.2250738585072011e-308", 2.2250738585072011e-308},
        {"largest double", u"1.7976931348623158e308", dblMax},
        {"just past the largest double", u"1.7976931348623159e308", inf},
        {"overflow", u"1e309", inf},
        {"negative overflow", u"-1e309", -inf},
        {"overflow by the exponent of a fraction", u"0.001e312", inf},
        {"the result text of the largest double", u"17.98E+307", inf},
        {"huge exponent", u"1e99999999999999999999", inf},
        {"subnormal", u"4.9e-324", tiniest},
        {"just above half the smallest subnormal", u"2.4703282292062328e-324", tiniest},
        {"just below half the smallest subnormal", u"2.4703282292062327e-324", 0.0},
        {"underflow", u"1e-400", 0.0},
        {"negative underflow keeps the sign", u"-1e-400", -0.0},
        {"underflow of an integer by the exponent", u"1000e-327", 0.0},
        {"huge negative exponent", u"-1e-99999999999999999999", -0.0},
        {"zero with a huge exponent", u"0e99999999999999999999", 0.0},
    });
}

// ReadNumber has to give a defined value even for texts that CheckField would refuse. The
// hexadecimal case reads as its leading 0 and stops at the x; inf and nan have no leading digit
// and so give 0.0.
TEST(ReadNumber, ReadsTextsThatTheCheckRejects) {
    ExpectReads({
        {"leading blank", u" 5", 0.0},
        {"trailing blank", u"5 ", 5},
        {"decimal comma", u"1,5", 1},
        {"letters", u"abc", 0.0},
        {"unit after the number", u"1e5 k\u03A9", 1e5},
        {"full-width digits", u"\uFF11\uFF12", 0.0},
        {"full-width digit after a digit", u"1\uFF12", 1},
        {"typographic minus", u"\u22125", 0.0},
        {"infinity is no number here", u"inf", 0.0},
        {"nor is nan", u"nan", 0.0},
        {"nor hexadecimal", u"0x1p3", 0.0},
    });
}

// Pasted texts can be long; each of these must read right, and in one pass.
TEST(ReadNumber, ReadsVeryLongTexts) {
    // 1 << 20 is 1048576 digits. So many threes differ from a third by far less than the spacing
    // of doubles, so the result must be the double nearest to 1/3.
    const QString megabyteOfThrees = "0." + QString(1 << 20, u'3');
    EXPECT_TRUE(SameDouble(ReadNumber(megabyteOfThrees), 1.0 / 3.0));
    EXPECT_TRUE(SameDouble(ReadNumber(QString(1 << 20, u'1')), inf));
    EXPECT_TRUE(SameDouble(ReadNumber("-" + QString(1 << 20, u'1')), -inf));
    // Leading zeros add length but no magnitude, so a million of them must not be taken for an
    // overflow.
    EXPECT_TRUE(SameDouble(ReadNumber(QString(1 << 20, u'0') + "1.5"), 1.5));
    EXPECT_TRUE(SameDouble(ReadNumber(QString(1 << 20, u'0') + "1e309"), inf));

    // 400 zeros pass the range of a double in either direction, yet the exponent can bring the
    // value back. Here 0.(400 zeros)1 is 1e-401, and with e400 it is 0.1; likewise 1(400 zeros)
    // with e-400 is 1.
    const QString fourHundredZeros(400, u'0');
    EXPECT_TRUE(SameDouble(ReadNumber("0." + fourHundredZeros + "1"), 0.0));
    EXPECT_TRUE(SameDouble(ReadNumber("-0." + fourHundredZeros + "1"), -0.0));
    EXPECT_TRUE(SameDouble(ReadNumber("0." + fourHundredZeros + "1e400"), 0.1));
    EXPECT_TRUE(SameDouble(ReadNumber("1" + fourHundredZeros + "e-400"), 1));
    EXPECT_TRUE(SameDouble(ReadNumber("1" + fourHundredZeros), inf));

    // The tie of 2^53 + 1 is decided by a digit a thousand places on.
    const QString thousandZeros(1000, u'0');
    EXPECT_TRUE(
        SameDouble(ReadNumber("9007199254740993." + thousandZeros + "1"), 9007199254740994.0));
    // Without the final 1 the same text is an exact tie again and goes to the even neighbour.
    EXPECT_TRUE(SameDouble(ReadNumber("9007199254740993." + thousandZeros), 9007199254740992.0));

    // A million nines fit no integer type, so an exponent that wrapped round would give a wrong
    // value here. The zeros in the third text are only padding: its exponent is -5.
    EXPECT_TRUE(SameDouble(ReadNumber("1e" + QString(1 << 20, u'9')), inf));
    EXPECT_TRUE(SameDouble(ReadNumber("1e-" + QString(1 << 20, u'9')), 0.0));
    EXPECT_TRUE(SameDouble(ReadNumber("1e-" + QString(1 << 20, u'0') + "5"), 1e-5));
    // The 1 stands 1048577 places after the point, and the exponent of the same size cancels that
    // exactly.
    EXPECT_TRUE(SameDouble(ReadNumber("0." + QString(1 << 20, u'0') + "1e1048577"), 1));
}

} // namespace
