/*
 * Runs Size on tabulated and hand-picked inputs and checks the component values or the outcome it
 * returns. One table holds rounded expectations, with Q1's output impedance and the reactances
 * recomputed beside the sizes. Separate tests then pin exact bits and relations between results,
 * such as independence from Q1 or the sign of the frequency. A last table covers inputs that have
 * no finite answer, and which cause is reported when several apply.
 */
#include "calc/circuit.h"
#include "tests/calc/calc_cases.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace tarvosel::testing {
namespace {

// Expected values to three digits; the ones left out are not checked for that example.
struct SizingExample {
    const char* name = "";
    // A row without .in runs on the default inputs, as ParallelDefaults does.
    MatchInputs in{};
    std::optional<double> rfc{}, C{}, L{};
    std::optional<double> Ro{}, Xo{}; // Q1's output impedance
    std::optional<double> XC{}, Rp{}; // C's reactance, Q2's input resistance with C across
};

class SizingExampleTest : public ::testing::TestWithParam<SizingExample> {};

TEST_P(SizingExampleTest, GivesTheExpectedValues) {
    const SizingExample& e = GetParam();
    const SizingOutcome out = Size(e.in);
    ASSERT_TRUE(out.done());
    const SizingResult& s = out.result;
    // For ParallelWithoutRL only Ls remains: 0.001 * 2 * Pi * 470 * 1 gives Xo = 2.95 with Ro = 0.
    const Impedance o = Q1OutputImpedance(e.in.q1, e.in.f);
    const double XC = CapReactance(s.C, e.in.f);
    // Uses the unrounded C from the result, as a pure reactance across Q2's input. In
    // CapacitiveInput XC is about -3.39e6, so Rp stays at Rin, 1.60.
    const double Rp = ParallelImpedance({e.in.Rin, e.in.Xin}, {0, XC}).R;
    const std::pair<double, std::optional<double>> checks[] = {
        {s.rfc, e.rfc}, {s.C, e.C}, {s.L, e.L}, {o.R, e.Ro}, {o.X, e.Xo}, {XC, e.XC}, {Rp, e.Rp}};
    for (const auto& [actual, expected] : checks) {
        // Tests whether a value is present, not whether it is nonzero, so the expected Rp of 0 in
        // ZeroRin is still compared.
        if (expected) {
            EXPECT_TRUE(ToThreeDigits(actual, *expected));
        }
    }
}

// clang-format off
const SizingExample SizingExamples[] = {
    {.name = "ParallelDefaults",
     .rfc = 48.9, .C = 29.7, .L = 10.3, .Ro = 12.7, .Xo = -6.87, .XC = -11.4, .Rp = 5.08},
    {.name = "SeriesDefaults", .in = {.q1 = SeriesQ1}, .rfc = 48.9, .C = 29.7, .L = 10.3},
    {.name = "CapacitiveInput", .in = {.Xin = -5.2},
     .C = 0.0001, .L = 5.55, .XC = -3.39e6, .Rp = 1.60},
    {.name = "ZeroRin", .in = {.Rin = 0}, .C = 32.6, .L = -1.76, .XC = -10.4, .Rp = 0},
    {.name = "InductiveQ1", .in = {.q1 = Parallel(20.3, -12.9, 1)},
     .rfc = 61.0, .Ro = 12.7, .Xo = 12.8},
    {.name = "ParallelWithoutRL", .in = {.q1 = Parallel(0, 12.9, 1)},
     .rfc = 10.0, .Ro = 0, .Xo = 2.95},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Examples, SizingExampleTest, ::testing::ValuesIn(SizingExamples),
                         RowName<SizingExample>);

TEST(SizeRfcLC, KeepsItsBitsForTheWindowDefaults) {
    // Computed once from the plain formulas in their operation order; reordering any sum or
    // product moves at least one of them.
    const SizingResult p = Size({}).result, s = Size({.q1 = SeriesQ1}).result;
    // Hex literals spell the double exactly; this one is about 48.9, the rounded rfc in the table
    // above.
    EXPECT_EQ(Bits(p.rfc), Bits(0x1.873d0caa877c7p+5));
    EXPECT_EQ(Bits(p.C), Bits(0x1.dbe8b274a828p+4));
    EXPECT_EQ(Bits(p.L), Bits(0x1.4919c272d1b8ap+3));
    // Agrees with p.rfc to three digits but not in its bits, so it needs its own constant. C and L
    // are left to the next test, which ties them to the parallel model's.
    EXPECT_EQ(Bits(s.rfc), Bits(0x1.87285106aef9ep+5));
}

TEST(SizeRfcLC, CAndLDoNotDependOnQ1) {
    // Both signs matter because a negative Xin takes the fixed C, while a positive one has C
    // computed.
    for (const double Xin : {5.2, -5.2, 0.01}) {
        const SizingResult p = Size({.Xin = Xin}).result;
        const SizingResult s = Size({.q1 = SeriesQ1, .Xin = Xin}).result;
        const SizingResult other = Size({.q1 = Parallel(3, -1, 40), .Xin = Xin}).result;
        EXPECT_EQ(Bits(p.C), Bits(s.C));
        EXPECT_EQ(Bits(p.L), Bits(s.L));
        EXPECT_EQ(Bits(p.C), Bits(other.C));
        EXPECT_EQ(Bits(p.L), Bits(other.L));
    }
}

TEST(SizeRfcLC, CapacitiveInputGetsTheFixedC) {
    for (const double Xin : {-5.2, -1e-9, -1e6}) {
        EXPECT_EQ(Size({.Xin = Xin}).result.C, 0.0001) << Xin;
    }
}

// The table's rfc is ten times the magnitude of Q1's output impedance, as an inductance: 10 *
// |12.7 - j6.87| / (0.001 * 2 * Pi * 470) = 48.9. With RL zero that impedance is Ls alone, so the
// frequency cancels.
TEST(SizeRfcLC, WithoutRLTheChokeIsTenTimesLs) {
    for (const double Ls : {0.0, 1.0, 2.5, 100.0}) {
        const double rfc = Size({.q1 = Parallel(0, 12.9, Ls)}).result.rfc;
        // The tolerance scales with Ls, so at Ls = 0 the choke must be exactly zero.
        EXPECT_NEAR(rfc, 10 * Ls, 1e-14 * Ls) << Ls;
    }
}

// A negative frequency is accepted and its sign carried through. Q1's parallel reactances flip
// sign, which leaves the magnitude of its impedance alone, so rfc changes only through the
// division by frequency.
TEST(SizeRfcLC, NegativeFrequencyNegatesEveryResult) {
    for (const Q1Parameters& q1 : {ParallelQ1, SeriesQ1}) {
        const SizingResult up = Size({.q1 = q1}).result, down = Size({.q1 = q1, .f = -470}).result;
        EXPECT_EQ(Bits(down.rfc), Bits(-up.rfc));
        EXPECT_EQ(Bits(down.C), Bits(-up.C));
        EXPECT_EQ(Bits(down.L), Bits(-up.L));
    }
}

struct UndefinedSizing {
    const char* name;
    MatchInputs in;
    // When several inputs are bad the first cause wins: frequency, then CL, then Xin. Done marks
    // rows whose odd values belong to the unused model.
    Outcome expected;
};

class UndefinedSizingTest : public ::testing::TestWithParam<UndefinedSizing> {};

TEST_P(UndefinedSizingTest, SaysWhy) {
    const SizingOutcome out = Size(GetParam().in);
    EXPECT_EQ(out.outcome, GetParam().expected);
    // Done promises finite sizes. Finite inputs alone don't ensure that: the square of Rin = 1e200
    // is already beyond a double's range.
    if (out.done()) {
        EXPECT_TRUE(std::isfinite(out.result.rfc) && std::isfinite(out.result.C) &&
                    std::isfinite(out.result.L));
    }
}

// clang-format off
const UndefinedSizing UndefinedSizings[] = {
    {"ZeroFrequency", {.f = 0}, Outcome::ZeroFrequency},
    {"ZeroFrequencySeries", {.q1 = SeriesQ1, .f = 0}, Outcome::ZeroFrequency},
    {"FrequencyComesFirst", {.q1 = Parallel(20.3, 0, 1), .f = 0, .Xin = 0}, Outcome::ZeroFrequency},
    {"ZeroCL", {.q1 = Parallel(20.3, 0, 1)}, Outcome::ZeroCL},
    {"CLComesBeforeXin", {.q1 = Parallel(20.3, 0, 1), .Xin = 0}, Outcome::ZeroCL},
    {"ZeroXin", {.Xin = 0}, Outcome::ZeroXin},
    {"ZeroXinAndRin", {.q1 = SeriesQ1, .Rin = 0, .Xin = 0}, Outcome::ZeroXin},
    {"InfiniteFrequency", {.f = Inf}, Outcome::Other},
    {"NaNFrequency", {.f = NaN}, Outcome::Other},
    {"InfiniteRL", {.q1 = Parallel(Inf, 12.9, 1)}, Outcome::Other},
    {"NaNCL", {.q1 = Parallel(20.3, NaN, 1)}, Outcome::Other},
    {"InfiniteCL", {.q1 = Parallel(20.3, Inf, 1)}, Outcome::Other},
    {"InfiniteLs", {.q1 = Parallel(20.3, 12.9, -Inf)}, Outcome::Other},
    {"NaNXL", {.q1 = Series(12.7, NaN)}, Outcome::Other},
    {"InfiniteRin", {.Rin = Inf}, Outcome::Other},
    {"NaNXin", {.Xin = NaN}, Outcome::Other},
    {"NegativeInfiniteXin", {.Xin = -Inf}, Outcome::Other},
    {"SquareOfRinOverflows", {.Rin = 1e200}, Outcome::Other},
    {"RfcOverflows", {.q1 = Series(1e306, 1e306)}, Outcome::Other},
    {"FrequencyTooSmallToDivideBy", {.f = 1e-320}, Outcome::Other},
    // The other model's fields take no part, whatever they hold.
    {"SeriesIgnoresCLAndLs", {.q1 = {Q1Model::Series, 12.7, 0, NaN, -6.87}}, Outcome::Done},
    {"ParallelIgnoresXL", {.q1 = {Q1Model::Parallel, 20.3, 12.9, 1, Inf}}, Outcome::Done},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Causes, UndefinedSizingTest, ::testing::ValuesIn(UndefinedSizings),
                         RowName<UndefinedSizing>);

} // namespace
} // namespace tarvosel::testing
