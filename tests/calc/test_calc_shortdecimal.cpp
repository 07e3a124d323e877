// Frequencies a file can be read by: each sweep point at the double nearest a short decimal,
// so that its shortest text is the decimal and reads back as the frequency computed.

#include "design_cases.h"

#include "calc/analysis.h"
#include "calc/response.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace tarvosel {
namespace {

std::string Shortest(double v) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

struct Case {
    const char* name;
    double value, resolution;
    const char* text;
};

class ShortDecimals : public ::testing::TestWithParam<Case> {};

TEST_P(ShortDecimals, AreTheNearestDoubles) {
    const Case& c = GetParam();
    const double v = ShortDecimal(c.value, c.resolution);
    EXPECT_EQ(Shortest(v), c.text);
    if (std::isfinite(c.value)) {
        EXPECT_LE(std::abs(v - c.value), c.resolution);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortDecimals,
    ::testing::Values(Case{"ASumThatMissed", 376 + 188 * (1 / 400.0) * 1, 0.000470, "376.47"},
                      Case{"HertzAsAWholeNumber", 256.15 * 1e6, 1, "256150000"},
                      Case{"ResolutionRoundedDown", 0.123456789, 0.0005, "0.1235"},
                      Case{"AlreadyShort", 470, 0.001, "470"},
                      Case{"NotFiniteStays", 1e308 * 10, 0.1, "inf"}),
    [](const auto& row) { return std::string(row.param.name); });

// A sweep of 401 points over ±20 % of 470 MHz as the analysis takes it: every point's shortest
// text has at most three decimals more than the step's, the ends none.
TEST(ShortSweep, EveryPointReadsShort) {
    const Design d = testing::MatchedDesign(testing::ParallelDefaults);
    const SweepRange range = SweepRangeOf(d, 0.2);
    const std::vector<Reflection> sweep = Sweep(d, range.fLow, range.fHigh, 401);
    ASSERT_EQ(sweep.size(), 401u);
    EXPECT_EQ(Shortest(sweep.front().fMHz), "376");
    EXPECT_EQ(Shortest(sweep.back().fMHz), "564");
    for (std::size_t i = 1; i + 1 < sweep.size(); ++i) {
        const std::string text = Shortest(sweep[i].fMHz);
        EXPECT_LE(text.size(), 8u) << text; // "376.4700" at the most: the step is 0.47
        EXPECT_GT(sweep[i].fMHz, sweep[i - 1].fMHz);
    }
}

// The ends are the range's own: an open band's edge is the sweep's end, and a coarse sweep's
// rounding grain would otherwise move an end that is not itself a short decimal inward.
TEST(ShortSweep, EndsAreTheRangesOwn) {
    const Design d = testing::MatchedDesign(testing::ParallelDefaults);
    for (const int points : {2, 3, 401}) {
        const double fLow = 0.999993875, fHigh = 1.000006125;
        const std::vector<Reflection> sweep = Sweep(d, fLow, fHigh, points);
        ASSERT_EQ(sweep.size(), std::size_t(points));
        EXPECT_EQ(sweep.front().fMHz, fLow) << points;
        EXPECT_EQ(sweep.back().fMHz, fHigh) << points;
    }
}

} // namespace
} // namespace tarvosel
