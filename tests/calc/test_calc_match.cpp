#include "calc/circuit.h"
#include "calc/response.h"
#include "tests/calc/calc_cases.h"
#include "tests/calc/design_cases.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvosel::testing {
namespace {

// Expected values to three digits; the ones left out are not checked for that example. R + jX and
// Rs + jXs are checked on LoadImpedance and SourceImpedance, so also where there is no match.
struct MatchExample {
    const char* name = "";
    MatchInputs in{};
    Outcome outcome = Outcome::Done;
    std::optional<double> C1{}, C2{}, Req{}, Xeq{}, R{}, X{}, Rs{}, Xs{};
    // T, XC1 and XC2 are not fields of the result; the test derives them from XA, C1 and C2.
    std::optional<double> XA{}, XB{}, T{}, XC1{}, XC2{};
};

// In the NegativeC1 row Rs = 114 and Xs = -280 put XA near -128. With XLpar near 18, C1 would need
// the reactance XA - XLpar - Xs, about +134 ohm, which no positive capacitance has.
class MatchExampleTest : public ::testing::TestWithParam<MatchExample> {};

TEST_P(MatchExampleTest, GivesTheExpectedValues) {
    const MatchExample& e = GetParam();
    const MatchInputs& in = e.in;
    const MatchResult m = Match(in);
    ASSERT_EQ(m.outcome, e.outcome);
    const Impedance load = LoadImpedance(in.C, in.L, in.Rin, in.Xin, in.f);
    const Impedance source = SourceImpedance(in.q1, in.rfc, in.f);
    // LoadTooSmallForTheSource shows how a match can be missing: with Rs = 13.9, R = 2.60 and X =
    // 2.32, T = Rs * (R^2 + X^2) / R - Rs^2 is about 65 - 193, and a negative T has no root for
    // XA.
    std::vector<std::pair<double, std::optional<double>>> checks{
        {load.R, e.R}, {load.X, e.X}, {source.R, e.Rs}, {source.X, e.Xs}};
    // Without a match these fields hold no solution, so a C1 or XA written in such a row would not
    // be compared.
    if (m.done()) {
        checks.insert(checks.end(), {{m.C1, e.C1},
                                     {m.C2, e.C2},
                                     {m.Req, e.Req},
                                     {m.Xeq, e.Xeq},
                                     {m.R, e.R},
                                     {m.X, e.X},
                                     {m.XA, e.XA},
                                     {m.XB, e.XB},
                                     {m.XA * m.XA, e.T},
                                     {CapReactance(m.C1, in.f), e.XC1},
                                     {CapReactance(m.C2, in.f), e.XC2}});
    }
    for (const auto& [actual, expected] : checks) {
        if (expected) {
            EXPECT_TRUE(ToThreeDigits(actual, *expected));
        }
    }
}

// clang-format off
const MatchExample MatchExamples[] = {
    {.name = "ParallelDefaults",
     .C1 = 4.84, .C2 = 3.10, .Req = 5.15, .Xeq = -36.0, .R = 5.15, .X = 36.0, .Rs = 13.9,
     .Xs = -5.96, .XA = -58.1, .XB = -91.7, .T = 3.38e3, .XC1 = -69.9, .XC2 = -109},
    {.name = "SeriesDefaults", .in = {.q1 = SeriesQ1},
     .C1 = 4.85, .C2 = 3.10, .Req = 5.15, .Xeq = -36.0, .R = 5.15, .X = 36.0, .Rs = 13.9,
     .Xs = -5.96, .XA = -58.1, .XB = -91.7},
    {.name = "SmallestCParallel", .in = {.C = 0.0001},
     .C1 = 3.14, .C2 = 5.01, .R = 1.60, .X = 33.0},
    {.name = "SmallestCSeries", .in = {.q1 = SeriesQ1, .C = 0.0001},
     .C1 = 3.14, .C2 = 5.01, .R = 1.60, .X = 33.0},
    {.name = "NoParasitic", .in = {.Lpar = 0}, .C1 = 6.49, .C2 = 3.69, .XA = -58.1, .XB = -91.7},
    {.name = "LargeParasitic", .in = {.Lpar = 20}, .C1 = 3.04, .C2 = 2.25, .XA = -58.1, .XB = -91.7},
    {.name = "LoadTooSmallForTheSource", .in = {.Xin = 20}, .outcome = Outcome::NoMatch,
     .R = 2.60, .X = 2.32},
    {.name = "InductiveShuntArm", .in = {.C = 50}, .outcome = Outcome::NoMatch},
    {.name = "NegativeC1", .in = {.q1 = Series(12.7, -100)}, .outcome = Outcome::NoMatch,
     .Rs = 114, .Xs = -280},
    {.name = "ChokeShortsTheSource", .in = {.rfc = 0}, .outcome = Outcome::NoMatch,
     .Rs = 0, .Xs = 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Examples, MatchExampleTest, ::testing::ValuesIn(MatchExamples),
                         RowName<MatchExample>);

TEST(MatchC1C2, KeepsItsBitsForTheWindowDefaults) {
    // Computed once from the plain formulas in their operation order; reordering any sum or
    // product moves at least one of them.
    const MatchResult p = Match({}), s = Match({.q1 = SeriesQ1});
    EXPECT_EQ(Bits(p.C1), Bits(0x1.360d3ac0a9c39p+2));
    EXPECT_EQ(Bits(p.C2), Bits(0x1.8c4ad43aa29d1p+1));
    EXPECT_EQ(Bits(p.Req), Bits(0x1.494ec73b55d27p+2));
    // Req and Xeq are worked out again from the finished C1 and C2. Xeq therefore differs from -X
    // in the last hex digit, c against d, although the two agree in exact arithmetic.
    EXPECT_EQ(Bits(p.Xeq), Bits(-0x1.2063766dd199cp+5));
    EXPECT_EQ(Bits(p.R), Bits(0x1.494ec73b55d27p+2));
    EXPECT_EQ(Bits(p.X), Bits(0x1.2063766dd199dp+5));
    EXPECT_EQ(Bits(s.C1), Bits(0x1.3614f339f9c84p+2));
    EXPECT_EQ(Bits(s.C2), Bits(0x1.8c3a3903b5e5p+1));
    EXPECT_EQ(Bits(s.Req), Bits(0x1.494ec73b55d29p+2));
    EXPECT_EQ(Bits(s.Xeq), Bits(-0x1.2063766dd199fp+5));
}

// Equality is on bits, so Match must form the load by the same operations in the same order as
// LoadImpedance; a merely equivalent formula would fail here.
TEST(MatchC1C2, ReturnsTheLoadItMatched) {
    for (const MatchInputs& in : {MatchInputs{}, MatchInputs{.q1 = SeriesQ1, .C = 0.0001}}) {
        const MatchResult m = Match(in);
        const Impedance load = LoadImpedance(in.C, in.L, in.Rin, in.Xin, in.f);
        ASSERT_TRUE(m.done());
        EXPECT_EQ(Bits(m.R), Bits(load.R));
        EXPECT_EQ(Bits(m.X), Bits(load.X));
    }
}

// Lpar is in series with each capacitor and enters after XA and XB are fixed: C1 = -1e6 / (((XA -
// XLpar) - Xs) * w). A larger Lpar makes that divisor more negative and the capacitor smaller.
// From Lpar 0 to 20, C1 falls from 6.49 to 3.04 and C2 from 3.69 to 2.25.
TEST(MatchC1C2, TheParasiticOnlyShrinksTheCapacitors) {
    const MatchResult base = Match({.Lpar = 0});
    double C1 = base.C1, C2 = base.C2;
    for (const double Lpar : {2.0, 6.0, 20.0}) {
        const MatchResult m = Match({.Lpar = Lpar});
        ASSERT_TRUE(m.done()) << Lpar;
        EXPECT_EQ(Bits(m.XA), Bits(base.XA)) << Lpar;
        EXPECT_EQ(Bits(m.XB), Bits(base.XB)) << Lpar;
        EXPECT_LT(m.C1, C1) << Lpar;
        EXPECT_LT(m.C2, C2) << Lpar;
        C1 = m.C1;
        C2 = m.C2;
    }
}

// A C so small, and a choke so large, that their reactances (about -1e100 and 1e100 ohm) pass
// Q2's input and Q1's series output through unchanged: R + jX = Rin + jXin and Rs + jXs =
// RL + jXL, exactly. Small integers then make T, XA and XB exact, so a divisor can be made
// exactly zero.
constexpr double TinyC = 3.386275384933947e-98;
// The squares in the parallel formula are near 1e200 with this choke, still inside the range of a
// double; a reactance above about 1e154 ohm would overflow there.
constexpr double HugeRfc = 3.3862753849339465e99;
// IndReactance of this at 470 MHz is exactly -10.
constexpr double LparOfMinus10 = -3.3862753849339469;

// L is zero so that it adds nothing to Xin, and f stays at its default because TinyC, HugeRfc and
// LparOfMinus10 are worked out for 470 MHz.
MatchInputs Exact(double RL, double XL, double Rin, double Xin, double Lpar = 0) {
    return {.q1 = Series(RL, XL),
            .Lpar = Lpar,
            .rfc = HugeRfc,
            .C = TinyC,
            .L = 0,
            .Rin = Rin,
            .Xin = Xin};
}

// Checks the premises that the exact rows of the undefined table rest on. T = (2 * 9 + 2 * 1 - 1 *
// 4) / 1 = 16, so XA = -4 and XB = -(2 - 12) / (-4 + 3) = -10. The match uses Lpar = 1 because
// with 0 the divisor of C1, XA - XLpar - Xs = -4 - 0 + 4, is zero and there is no result to read
// XA from.
TEST(MatchC1C2, ExactNetworksPassTheirValuesThrough) {
    const MatchInputs in = Exact(2, -4, 1, 3);
    const Impedance load = LoadImpedance(in.C, in.L, in.Rin, in.Xin, in.f);
    const Impedance source = SourceImpedance(in.q1, in.rfc, in.f);
    EXPECT_EQ(load.R, 1);
    EXPECT_EQ(load.X, 3);
    EXPECT_EQ(source.R, 2);
    EXPECT_EQ(source.X, -4);
    EXPECT_EQ(IndReactance(LparOfMinus10, 470), -10);
    // T = 16, XA = -4, XB = -10.
    const MatchResult m = Match(Exact(2, -4, 1, 3, 1));
    ASSERT_TRUE(m.done());
    EXPECT_EQ(m.XA, -4);
    EXPECT_EQ(m.XB, -10);
}

// The table also holds rows with Done or NoMatch, which mark where undefined ends. When several
// inputs are bad at once, the frequency is reported before CL and CL before Rin.
struct UndefinedMatch {
    const char* name = "";
    MatchInputs in{};
    Outcome outcome = Outcome::Other;
};

// Three rows make a divisor exactly zero. Exact(1, 0, 1, 2) has T = 4, so XA = -2 cancels X = 2 in
// the divisor of XB. Exact(2, -4, 1, 3) leaves XA - Xs = 0 for C1, and an XLpar of -10 leaves XB -
// XLpar = 0 for C2.
class UndefinedMatchTest : public ::testing::TestWithParam<UndefinedMatch> {};

TEST_P(UndefinedMatchTest, SaysWhy) {
    const MatchResult m = Match(GetParam().in);
    EXPECT_EQ(m.outcome, GetParam().outcome);
    EXPECT_EQ(IsUndefined(m.outcome), IsUndefined(GetParam().outcome));
}

// clang-format off
const UndefinedMatch UndefinedMatches[] = {
    {.name = "ZeroFrequency", .in = {.f = 0}, .outcome = Outcome::ZeroFrequency},
    {.name = "ZeroFrequencySeries", .in = {.q1 = SeriesQ1, .f = 0}, .outcome = Outcome::ZeroFrequency},
    {.name = "FrequencyComesFirst", .in = {.q1 = Parallel(20.3, 0, 1), .f = 0, .Rin = 0},
     .outcome = Outcome::ZeroFrequency},
    {.name = "ZeroCL", .in = {.q1 = Parallel(20.3, 0, 1)}, .outcome = Outcome::ZeroCL},
    {.name = "CLComesBeforeRin", .in = {.q1 = Parallel(20.3, 0, 1), .Rin = 0},
     .outcome = Outcome::ZeroCL},
    {.name = "ZeroRin", .in = {.Rin = 0}, .outcome = Outcome::ZeroRin},
    {.name = "ZeroRinSeries", .in = {.q1 = SeriesQ1, .Rin = 0}, .outcome = Outcome::ZeroRin},
    {.name = "ZeroC", .in = {.C = 0}},
    {.name = "SeriesArmCancelsTheLoad", .in = Exact(1, 0, 1, 2)},
    {.name = "NothingLeftForC1", .in = Exact(2, -4, 1, 3)},
    {.name = "NothingLeftForC2", .in = Exact(2, -4, 1, 3, LparOfMinus10)},
    {.name = "LoadResistanceUnderflows", .in = {.C = 1e20, .Rin = 1e-300}},
    {.name = "InfiniteLpar", .in = {.Lpar = Inf}},
    {.name = "InfiniteFrequency", .in = {.f = Inf}},
    {.name = "NaNFrequency", .in = {.f = NaN}},
    {.name = "FrequencyTooSmallToDivideBy", .in = {.f = 1e-320}},
    {.name = "InfiniteRfc", .in = {.rfc = Inf}},
    {.name = "NaNC", .in = {.C = NaN}},
    {.name = "InfiniteC", .in = {.C = Inf}},
    {.name = "NegativeInfiniteL", .in = {.L = -Inf}},
    {.name = "NaNRin", .in = {.Rin = NaN}},
    {.name = "InfiniteXin", .in = {.Xin = Inf}},
    {.name = "InfiniteRL", .in = {.q1 = Parallel(Inf, 12.9, 1)}},
    {.name = "NaNCL", .in = {.q1 = Parallel(20.3, NaN, 1)}},
    {.name = "InfiniteLs", .in = {.q1 = Parallel(20.3, 12.9, Inf)}},
    {.name = "NaNXL", .in = {.q1 = Series(12.7, NaN)}},
    {.name = "ChokeReactanceOverflows", .in = {.rfc = 1e306}},
    {.name = "SquareOfRinOverflows", .in = {.Rin = 1e200}},
    // Lpar is not needed to see that rfc = 0 has no match, but an overflow is never passed off
    // as "no match".
    {.name = "OverflowBeatsNoMatch", .in = {.Lpar = 1e306, .rfc = 0}},
    {.name = "SeriesIgnoresCLAndLs", .in = {.q1 = {Q1Model::Series, 12.7, NaN, Inf, -6.87}},
     .outcome = Outcome::Done},
    {.name = "ParallelIgnoresXL", .in = {.q1 = {Q1Model::Parallel, 20.3, 12.9, 1, NaN}},
     .outcome = Outcome::Done},
    {.name = "ZeroRfcIsNoMatch", .in = {.rfc = 0}, .outcome = Outcome::NoMatch,},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Causes, UndefinedMatchTest, ::testing::ValuesIn(UndefinedMatches),
                         RowName<UndefinedMatch>);

// The other root of XA^2 = T: a network of its own beside the first.
TEST(SecondMatch, IsANetworkOfItsOwn) {
    const MatchInputs in{.C = 30, .L = 5, .Rin = 10, .Xin = 10};
    ASSERT_TRUE(Match(in).done());
    // The inputs go in one by one as plain numbers, so two swapped arguments would still compile
    // and solve another circuit.
    const MatchResult m = SecondMatch(in.q1, in.Lpar, in.f, in.rfc, in.C, in.L, in.Rin, in.Xin);
    ASSERT_TRUE(m.done());
    EXPECT_TRUE(ToThreeDigits(m.C1, 39.6));
    EXPECT_TRUE(ToThreeDigits(m.C2, 8.34));
    // The sign tells the roots apart: Match takes XA = -sqrt(T), this one +sqrt(T).
    EXPECT_GT(m.XA, 0);
    // Node B looking back is the conjugate of the load, as for the first root.
    EXPECT_NEAR(m.Req, m.R, 1e-9 * m.R);
    // A tolerance and not bits, because Xeq comes back through the rounded C1 and C2.
    EXPECT_NEAR(m.Xeq, -m.X, 1e-9 * std::fabs(m.X));
}

// Each real root as what it is, the main window's rule apart. A root that exists (match or
// refused for XB > 0) is a conjugate match at f; the first root is a match exactly where the
// window finds one, the second exactly where SecondMatch does, with the same trimmers.
struct RootsCase {
    DesignCase design;
    std::vector<RootStatus> want; // first, then second; empty where T <= 0
    std::optional<double> refusedC1{}, refusedC2{};
};

class MatchRootsTest : public ::testing::TestWithParam<RootsCase> {};

TEST_P(MatchRootsTest, SayWhatEachRootIs) {
    const DesignCase& c = GetParam().design;
    const std::vector<RootReport> roots =
        MatchRoots(c.q1, c.Lpar, c.f, c.rfc, c.C, c.L, c.Rin, c.Xin);
    ASSERT_EQ(roots.size(), GetParam().want.size());
    const std::array<MatchResult, 2> window{
        MatchC1C2(c.q1, c.Lpar, c.f, c.rfc, c.C, c.L, c.Rin, c.Xin),
        SecondMatch(c.q1, c.Lpar, c.f, c.rfc, c.C, c.L, c.Rin, c.Xin)};
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const RootReport& r = roots[i];
        EXPECT_EQ(r.root, i == 0 ? MatchRootChoice::First : MatchRootChoice::Second);
        EXPECT_EQ(r.status, GetParam().want[i]) << i;
        EXPECT_EQ(window[i].done(), r.status == RootStatus::Match) << i;
        if (r.status == RootStatus::Match) {
            EXPECT_EQ(r.C1, window[i].C1);
            EXPECT_EQ(r.C2, window[i].C2);
        }
        if (r.status == RootStatus::NotRealisable) {
            EXPECT_FALSE(r.C1 > 0 && r.C2 > 0) << i;
            continue;
        }
        const Design built = DesignOf(c.q1, c.Lpar, c.f, c.rfc, c.C, c.L, c.Rin, c.Xin,
                                      {.outcome = Outcome::Done, .C1 = r.C1, .C2 = r.C2});
        const Reflection atF = ResponseAt(built, c.f);
        ASSERT_TRUE(atF.defined());
        EXPECT_GE(atF.returnLossDb, 100) << i;
        if (r.status == RootStatus::RefusedXbPositive) {
            // Shunt arm inductive as a whole, C2 itself a capacitor: XLpar > XB > 0.
            EXPECT_GT(r.XB, 0);
            EXPECT_LT(r.XB, IndReactance(c.Lpar, c.f));
            EXPECT_NEAR(r.C1, *GetParam().refusedC1, 2e-6 * r.C1);
            EXPECT_NEAR(r.C2, *GetParam().refusedC2, 2e-6 * r.C2);
        }
    }
}

constexpr DesignCase NoRealRoot{
    "NoRealRoot", {Q1Model::Series, 500, 0, 0, -6.87}, 6, 470, 1e6, 30, 9.4, 1.6, 5.2};
constexpr DesignCase ShuntArmInductive{
    "ShuntArmInductive", {Q1Model::Parallel, 20.3, 12.9, 1, 0}, 6, 470, 50, 50, 9.4, 1.6, 5.2};

INSTANTIATE_TEST_SUITE_P(
    Designs, MatchRootsTest,
    ::testing::Values(RootsCase{ParallelDefaults, {RootStatus::Match, RootStatus::NotRealisable}},
                      RootsCase{OnlySecondMatch, {RootStatus::NotRealisable, RootStatus::Match}},
                      RootsCase{RefusedFirstMatch,
                                {RootStatus::RefusedXbPositive, RootStatus::NotRealisable},
                                47.0223,
                                282.580},
                      RootsCase{ShuntArmInductive,
                                {RootStatus::NotRealisable, RootStatus::NotRealisable}},
                      RootsCase{NoRealRoot, {}}),
    [](const ::testing::TestParamInfo<RootsCase>& p) { return std::string(p.param.design.name); });

} // namespace
} // namespace tarvosel::testing
