/*
 * Checks the tables of standard values, the search for the value nearest to a part, and the names
 * of the series. The tables are held against literal lists and against rounded powers of ten; the
 * search is run on rows that give a part, a series and the full expected value, decade included.
 * Input without a standard value has to come back with an outcome that says why.
 */
#include "calc/eseries.h"

#include "calc_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <set>
#include <vector>

namespace tarvosel::testing {
namespace {

std::vector<double> Decade(ESeries s) {
    const auto d = SeriesDecade(s);
    return {d.begin(), d.end()};
}

// Where the published tables leave 10^(i/n) rounded to their digits.
std::set<double> OffTheFormula(ESeries s, int n, double digits) {
    // Collects the table's values, not the formula's. `digits` is a scale: 10 keeps one decimal,
    // 100 two. For E24 at i = 10 the formula gives 2.610, rounded 2.6, but the table has 2.7, so
    // 2.7 is reported.
    std::set<double> off;
    const auto d = SeriesDecade(s);
    for (int i = 0; i < n; ++i) {
        const double formula = std::round(std::pow(10.0, i / double(n)) * digits) / digits;
        if (std::fabs(formula - d[static_cast<std::size_t>(i)]) > 1e-9) {
            off.insert(d[static_cast<std::size_t>(i)]);
        }
    }
    return off;
}

TEST(ESeries, TablesAsPublished) {
    // Indexed by the enumerator's value, so the series have to be numbered from 0 in this order.
    const std::size_t sizes[] = {6, 12, 24, 48, 96, 192};
    for (const ESeries s : AllESeries) {
        const auto d = SeriesDecade(s);
        EXPECT_EQ(d.size(), sizes[static_cast<std::size_t>(s)]) << SeriesName(s);
        EXPECT_EQ(d.front(), 1.0) << SeriesName(s);
        EXPECT_LT(d.back(), 10.0) << SeriesName(s);
        EXPECT_TRUE(std::is_sorted(d.begin(), d.end()));
        // Sorted and without equal neighbours makes the table strictly rising.
        EXPECT_EQ(std::adjacent_find(d.begin(), d.end()), d.end());
    }
    EXPECT_EQ(Decade(ESeries::E6), (std::vector{1.0, 1.5, 2.2, 3.3, 4.7, 6.8}));
    EXPECT_EQ(Decade(ESeries::E12),
              (std::vector{1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2}));
    EXPECT_EQ(OffTheFormula(ESeries::E24, 24, 10),
              (std::set{2.7, 3.0, 3.3, 3.6, 3.9, 4.3, 4.7, 8.2}));
    EXPECT_EQ(OffTheFormula(ESeries::E192, 192, 100), (std::set{9.20}));
    // Spot checks of the series the formula alone gets right.
    const auto e48 = Decade(ESeries::E48), e96 = Decade(ESeries::E96);
    EXPECT_EQ((std::vector(e48.begin(), e48.begin() + 6)),
              (std::vector{1.00, 1.05, 1.10, 1.15, 1.21, 1.27}));
    EXPECT_EQ(e48.back(), 9.53);
    EXPECT_EQ(e96[1], 1.02);
    EXPECT_EQ(e96.back(), 9.76);
    EXPECT_EQ(Decade(ESeries::E192)[191], 9.88);
}

struct NearestRow {
    const char* name;
    double part;
    ESeries series;
    double expected;
};

class Nearest : public ::testing::TestWithParam<NearestRow> {};

TEST_P(Nearest, ByRatioAcrossDecades) {
    const NearestRow& row = GetParam();
    const StandardValue v = NearestStandard(row.part, row.series);
    ASSERT_TRUE(v.found());
    EXPECT_EQ(v.value, row.expected); // the double nearest the decimal, not a product near it
    // The error is signed and relative to the part: 147.6 rounded to 150 is +1.63 %.
    EXPECT_NEAR(v.errorPercent, 100 * (row.expected - row.part) / row.part, 1e-12);
}

// Nearest goes by ratio: 1.23 is closer to 1.0 by difference, yet 1.5 / 1.23 = 1.2195 is less than
// 1.23 / 1.0, so 1.5 wins; at 1.22 the ratios are 1.2295 and 1.22, and 1.0 wins. Parts near a
// decade's end must also see the next one, as 9.6 goes to 10 when E12 stops at 8.2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Nearest,
    ::testing::Values(NearestRow{"OnTheTable", 4.7, ESeries::E12, 4.7},
                      NearestRow{"ByRatioNotDifference", 1.23, ESeries::E6,
                                 1.5}, // sqrt(1.5) = 1.2247
                      NearestRow{"BelowTheGeometricMean", 1.22, ESeries::E6, 1.0},
                      NearestRow{"UpIntoTheNextDecade", 9.6, ESeries::E12, 10},
                      NearestRow{"DownFromTheDecadeStart", 0.96, ESeries::E6, 1.0},
                      NearestRow{"DecadeLastValue", 0.088, ESeries::E12, 0.082},
                      NearestRow{"SmallCapacitance", 0.0452, ESeries::E24, 0.047},
                      NearestRow{"Nanohenries", 147.6, ESeries::E24, 150},
                      NearestRow{"E192Exception", 9.2, ESeries::E192, 9.2},
                      NearestRow{"E96", 30.3, ESeries::E96, 30.1},
                      NearestRow{"E48PowerOfTen", 1000, ESeries::E48, 1000},
                      NearestRow{"Picofarads", 4.84456, ESeries::E192, 4.87},
                      NearestRow{"E192AboveTheFirstDecade", 49.8, ESeries::E192, 49.9}),
    RowName<NearestRow>);

TEST(NearestStandard, NoValueForZeroNegativeOrNonFinite) {
    EXPECT_EQ(NearestStandard(0, ESeries::E12).outcome, StandardValue::NotPositive);
    EXPECT_EQ(NearestStandard(-4.7, ESeries::E12).outcome, StandardValue::NotPositive);
    // Infinity is above zero but belongs to no decade, so it needs an outcome apart from
    // NotPositive.
    EXPECT_EQ(NearestStandard(Inf, ESeries::E12).outcome, StandardValue::NotFinite);
    EXPECT_EQ(NearestStandard(NaN, ESeries::E12).outcome, StandardValue::NotFinite);
    // Near the doubles' end the next decade is out of reach, yet this one still serves.
    EXPECT_EQ(NearestStandard(std::numeric_limits<double>::max(), ESeries::E6).value, 1.5e308);
    EXPECT_TRUE(NearestStandard(1e-300, ESeries::E6).found());
}

TEST(ESeries, NamesRoundTripExactlySpelt) {
    for (const ESeries s : AllESeries) {
        EXPECT_EQ(SeriesNamed(SeriesName(s)), s);
    }
    // E120 starts with a valid name, so matching a prefix is not enough; e12 and E 12 show that
    // case and spacing count.
    for (const char* bad : {"e12", "E 12", "E13", "", "E120"}) {
        EXPECT_FALSE(SeriesNamed(bad).has_value()) << bad;
    }
}

} // namespace
} // namespace tarvosel::testing
