#include "calc/lossy.h"

#include "calc/circuit.h"
#include "calc/response.h"
#include "tests/calc/calc_cases.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <numeric>

namespace tarvosel::testing {
namespace {

using Real = long double;
using Complex = std::complex<Real>;

Design Matched(const MatchInputs& in = {}, const PartQ& losses = {}) {
    Design d = DesignOf(in.q1, in.Lpar, in.f, in.rfc, in.C, in.L, in.Rin, in.Xin, Match(in));
    d.losses = losses;
    return d;
}

// The lossy network at f' in long double from the textbook forms: X = omega' L, ESR =
// 1 / (omega' C Q), XL and Xin as the component they are at the design's f.
struct Reference {
    Complex zs, zl;
};
Reference ReferenceAt(const Design& d, Real f) {
    const Real w = 2 * Real(Pi) * f * 1e6, w0 = 2 * Real(Pi) * d.f * 1e6;
    auto ind = [&](Real nH, Real q) {
        const Real x = w * nH * 1e-9L;
        return Complex(q == 0 ? 0 : std::fabs(x) / q, x);
    };
    auto cap = [&](Real pF, Real q) {
        const Real x = -1 / (w * pF * 1e-12L);
        return Complex(q == 0 ? 0 : std::fabs(x) / q, x);
    };
    auto par = [](Complex a, Complex b) { return a * b / (a + b); };
    auto fixed = [&](Real X) { return X < 0 ? X * w0 / w : X * w / w0; };
    Complex zs(d.q1.RL, fixed(d.q1.XL));
    if (d.q1.model == Q1Model::Parallel) {
        zs = par(Complex(d.q1.RL), cap(d.q1.CL, 0)) + ind(d.q1.Ls, 0);
    }
    const PartQ& q = d.losses;
    const Complex load = par(cap(d.C, q.C), Complex(d.Rin, fixed(d.Xin))) + ind(d.L, q.L);
    const Complex b = par(cap(d.C2, q.C2) + ind(d.Lpar, q.Lpar), load);
    const Complex zl = par(ind(d.rfc, q.rfc), b + cap(d.C1, q.C1) + ind(d.Lpar, q.Lpar));
    return {zs, zl};
}

constexpr PartQ Typical{.rfc = 80, .L = 100, .C = 1000, .C1 = 400, .C2 = 300, .Lpar = 60};
constexpr PartQ Heavy{.rfc = 5, .L = 8, .C = 20, .C1 = 10, .C2 = 12, .Lpar = 4};

struct LossyRow {
    const char* name;
    MatchInputs in;
    PartQ q;
};

class LossyResponse : public ::testing::TestWithParam<LossyRow> {};

// Q is held across the band: the loss of an inductor grows with f', a capacitor's falls.
TEST_P(LossyResponse, AgreesWithTheTextbookNetworkAcrossTheBand) {
    const Design d = Matched(GetParam().in, GetParam().q);
    for (const double k : {0.5, 0.8, 1.0, 1.3, 2.0}) {
        const double f = k * d.f;
        const Reflection r = ResponseAt(d, f);
        ASSERT_TRUE(r.defined()) << k;
        const Reference ref = ReferenceAt(d, f);
        const Complex zl(r.ZL.R, r.ZL.X);
        EXPECT_LT(std::abs(zl - ref.zl), 1e-12 * std::abs(ref.zl)) << k;
        const Complex g = (ref.zl - std::conj(ref.zs)) / (ref.zl + ref.zs);
        EXPECT_NEAR(r.gammaRe, double(g.real()), 1e-12) << k;
        EXPECT_NEAR(r.gammaIm, double(g.imag()), 1e-12) << k;
    }
}

// Energy is kept: what the network takes is what its parts lose plus what reaches Rin, and the
// transducer loss is the mismatch loss plus the network's.
TEST_P(LossyResponse, ThePowerBudgetAddsUp) {
    const Design d = Matched(GetParam().in, GetParam().q);
    for (const double k : {0.8, 1.0, 1.3}) {
        const PowerBudget b = PowerAt(d, k * d.f);
        ASSERT_TRUE(b.defined()) << k;
        const double lost = std::accumulate(b.lostPercent.begin(), b.lostPercent.end(), 0.0);
        EXPECT_NEAR(lost / 100 + b.intoRin, b.delivered, 1e-12) << k;
        EXPECT_NEAR(b.transducerLossDb, b.mismatchLossDb + b.networkLossDb, 1e-12) << k;
        EXPECT_NEAR(b.transducerLossDb, -10 * std::log10(b.intoRin), 1e-9) << k;
        const Reference ref = ReferenceAt(d, k * d.f);
        const Complex g = (ref.zl - std::conj(ref.zs)) / (ref.zl + ref.zs);
        EXPECT_NEAR(b.delivered, double(1 - std::norm(g)), 1e-12) << k;
        for (const double p : b.lostPercent) {
            EXPECT_GE(p, 0) << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, LossyResponse,
    ::testing::Values(LossyRow{"ParallelTypical", {}, Typical},
                      LossyRow{"SeriesTypical", {.q1 = SeriesQ1}, Typical},
                      LossyRow{"ParallelHeavy", {}, Heavy},
                      LossyRow{"SeriesHeavy", {.q1 = SeriesQ1, .Xin = -5.2}, Heavy},
                      LossyRow{"OnlyTheChoke", {}, PartQ{.rfc = 30}},
                      LossyRow{"OnlyTheLeads", {.q1 = SeriesQ1}, PartQ{.Lpar = 10}}),
    RowName<LossyRow>);

TEST(PowerAt, IdealPartsLoseNothing) {
    const PowerBudget b = PowerAt(Matched(), 470);
    ASSERT_TRUE(b.defined());
    for (const double p : b.lostPercent) {
        EXPECT_EQ(p, 0);
    }
    EXPECT_NEAR(b.transducerLossDb, 0, 1e-12);
    EXPECT_NEAR(b.networkLossDb, 0, 1e-12);
}

TEST(PowerAt, EachLossLandsOnItsPart) {
    for (std::size_t k = 0; k < LossyPartCount; ++k) {
        PartQ q;
        std::array<double*, LossyPartCount> byPart{&q.rfc, &q.L, &q.C, &q.C1, &q.C2, &q.Lpar};
        *byPart[k] = 20;
        const PowerBudget b = PowerAt(Matched({}, q), 470);
        ASSERT_TRUE(b.defined()) << k;
        EXPECT_GT(b.lostPercent[k], 0.01) << k;
        EXPECT_EQ(LargestFirst(b)[0].part, static_cast<LossyPart>(k));
        EXPECT_EQ(std::accumulate(b.lostPercent.begin(), b.lostPercent.end(), 0.0),
                  b.lostPercent[k])
            << k;
    }
}

TEST(PowerAt, LargestFirstKeepsThePartsOrderOnTies) {
    const PowerBudget b = PowerAt(Matched({}, Typical), 470);
    const auto sorted = LargestFirst(b);
    for (std::size_t k = 1; k < sorted.size(); ++k) {
        EXPECT_GE(sorted[k - 1].percent, sorted[k].percent);
    }
    const auto ideal = LargestFirst(PowerAt(Matched(), 470));
    for (std::size_t k = 0; k < ideal.size(); ++k) {
        EXPECT_EQ(ideal[k].part, static_cast<LossyPart>(k));
    }
}

TEST(PowerAt, NoPowerIntoRinIsNoBudget) {
    Design d = Matched({}, Typical);
    d.Rin = 0; // the losses still load Q1, yet nothing reaches Q2
    ASSERT_TRUE(ResponseAt(d, 470).defined());
    EXPECT_EQ(PowerAt(d, 470).undefined, ResponseUndefined::Other);
    EXPECT_EQ(PowerAt(d, 0).undefined, ResponseUndefined::Other);
}

PartQ All(double q) {
    return {q, q, q, q, q, q};
}

Design WithTrimmers(Design d, double C1, double C2) {
    d.C1 = C1;
    d.C2 = C2;
    return d;
}

// A series source whose second ideal match exists, and whose first one runs C2 to 0 at a third
// of the losses of Q 30.
constexpr MatchInputs TwoMatches{
    .q1 = Series(8.17, 6.2), .Lpar = 15, .rfc = 16.3, .C = 44, .L = 3.53, .Rin = 4.41, .Xin = 2.05};

struct SolveRow {
    const char* name;
    MatchInputs in;
    PartQ q;
    LossyMatchOutcome outcome;
    IdealRoot from = IdealRoot::First;
    NoExactMatchReason reason = NoExactMatchReason::None;
};

class LossySolve : public ::testing::TestWithParam<SolveRow> {};

TEST_P(LossySolve, FindsTheMatchItSays) {
    const SolveRow& row = GetParam();
    const Design d = Matched(row.in, row.q);
    const LossyMatch m = SolveLossy(d);
    ASSERT_EQ(m.outcome, row.outcome);
    const MatchResult ideal = Match(row.in);
    EXPECT_EQ(m.idealC1, ideal.done() ? ideal.C1 : 0);
    EXPECT_EQ(m.idealC2, ideal.done() ? ideal.C2 : 0);
    if (m.outcome == LossyMatchOutcome::Undefined) {
        return;
    }
    ASSERT_GT(m.C1, 0);
    ASSERT_GT(m.C2, 0);
    const Reflection r = ResponseAt(WithTrimmers(d, m.C1, m.C2), d.f);
    ASSERT_TRUE(r.defined());
    if (m.outcome == LossyMatchOutcome::NoExactMatch) {
        EXPECT_EQ(m.returnLossDb, r.returnLossDb);
        EXPECT_EQ(m.reason, row.reason);
        // The best of its neighbourhood, and nowhere near a match.
        EXPECT_LT(r.returnLossDb, 60);
        for (const double k1 : {0.98, 1.0, 1.02}) {
            for (const double k2 : {0.98, 1.0, 1.02}) {
                const Reflection n = ResponseAt(WithTrimmers(d, k1 * m.C1, k2 * m.C2), d.f);
                EXPECT_LE(n.returnLossDb, r.returnLossDb + 1e-9) << k1 << ' ' << k2;
            }
        }
        return;
    }
    EXPECT_EQ(m.from, row.from);
    EXPECT_EQ(m.returnLossDb, ReturnLossCapDb);
    EXPECT_GT(r.returnLossDb, 150);
    if (m.outcome == LossyMatchOutcome::Vanished) {
        EXPECT_GE(m.vanishedAt, 0);
        EXPECT_LT(m.vanishedAt, 1);
    }
}

constexpr PartQ Huge = {1e300, 1e300, 1e300, 1e300, 1e300, 1e300};
constexpr double Max = std::numeric_limits<double>::max();
constexpr double Tiny = std::numeric_limits<double>::denorm_min();

INSTANTIATE_TEST_SUITE_P(
    Cases, LossySolve,
    ::testing::Values(
        SolveRow{"Typical", {}, Typical, LossyMatchOutcome::Converged},
        SolveRow{"TypicalSeries", {.q1 = SeriesQ1}, Typical, LossyMatchOutcome::Converged},
        SolveRow{"HeavyQ30", {}, All(30), LossyMatchOutcome::Converged},
        SolveRow{"OnlyC1AtQ20", {}, PartQ{.C1 = 20}, LossyMatchOutcome::Converged},
        // The first match runs C2 through an open at a third of the losses and back through a
        // short: it is still the first root at the end, and a match.
        SolveRow{"FirstComesBackThroughAnOpenC2", TwoMatches, All(30),
                 LossyMatchOutcome::Converged},
        // Neither ideal match survives Q 5, but the search finds a lossy one.
        SolveRow{"FoundBySearch", {}, All(5), LossyMatchOutcome::Vanished, IdealRoot::Second},
        SolveRow{"HeavyQ2",
                 {},
                 All(2),
                 LossyMatchOutcome::NoExactMatch,
                 IdealRoot::First,
                 NoExactMatchReason::MatchesVanish},
        SolveRow{"LossyChoke",
                 {.rfc = 2},
                 PartQ{.rfc = 1},
                 LossyMatchOutcome::NoExactMatch,
                 IdealRoot::First,
                 NoExactMatchReason::ChokeLoadsTooMuch},
        // Q2's side, in parallel form, has less resistance than Q1's: no match, ideal or
        // nearly so.
        SolveRow{"NoIdealMatch",
                 {.q1 = Series(200, -6.87), .L = 0},
                 All(1e6),
                 LossyMatchOutcome::NoExactMatch,
                 IdealRoot::First,
                 NoExactMatchReason::NoIdealMatch},
        // The window refuses its first match for an inductive shunt arm that Lpar still leaves
        // capacitive in C2; with losses that root carries on all the same.
        SolveRow{"ContinuesWhereTheWindowRefusesOne",
                 {.L = 0, .Rin = 1.6, .Xin = -50},
                 Typical,
                 LossyMatchOutcome::Converged},
        SolveRow{"QAtHugeValues", {}, Huge, LossyMatchOutcome::Converged},
        SolveRow{"QAtTheLargestDouble", {.q1 = SeriesQ1}, All(Max), LossyMatchOutcome::Converged},
        // Losses beyond the doubles.
        SolveRow{"QAtTheSmallestDouble", {}, All(Tiny), LossyMatchOutcome::Undefined},
        SolveRow{"NoSource", {.q1 = Series(0, -6.87)}, Typical, LossyMatchOutcome::Undefined},
        SolveRow{"NoFrequency", {.f = 0}, Typical, LossyMatchOutcome::Undefined},
        SolveRow{"NegativeFrequency", {.f = -0.00047}, Typical, LossyMatchOutcome::Undefined}),
    RowName<SolveRow>);

// With Q near infinity the lossy match is the closed form's; as 1/Q grows the trimmers move in
// proportion at first.
TEST(LossySolve, NearIdealQAgreesWithTheClosedForm) {
    for (const MatchInputs& in : {MatchInputs{}, MatchInputs{.q1 = SeriesQ1}, TwoMatches,
                                  MatchInputs{.Lpar = 0, .rfc = 500, .Xin = -3}}) {
        const MatchResult ideal = Match(in);
        ASSERT_TRUE(ideal.done());
        const LossyMatch m = SolveLossy(Matched(in, All(1e12)));
        ASSERT_EQ(m.outcome, LossyMatchOutcome::Converged);
        EXPECT_NEAR(m.C1, ideal.C1, 1e-9 * ideal.C1);
        EXPECT_NEAR(m.C2, ideal.C2, 1e-9 * ideal.C2);
        const LossyMatch a = SolveLossy(Matched(in, All(1e5))),
                         b = SolveLossy(Matched(in, All(2e5)));
        EXPECT_NEAR((a.C1 - ideal.C1) / (b.C1 - ideal.C1), 2, 1e-3);
        EXPECT_NEAR((a.C2 - ideal.C2) / (b.C2 - ideal.C2), 2, 1e-3);
    }
}

// The lossy match is not quite the setting of most power into Rin: that one is a local maximum,
// never below the match, and the two meet as the losses go.
TEST(MostPowerIntoRin, IsALocalMaximumAtOrAboveTheMatch) {
    for (const PartQ& q : {Typical, All(30), PartQ{.L = 20}, All(1e12)}) {
        const Design d = Matched({}, q);
        const LossyMatch m = SolveLossy(d);
        ASSERT_EQ(m.outcome, LossyMatchOutcome::Converged);
        const MaxPower p = MostPowerIntoRin(d, m.C1, m.C2);
        ASSERT_TRUE(p.found);
        EXPECT_GE(p.gainDb, 0);
        const PowerBudget atMatch = PowerAt(WithTrimmers(d, m.C1, m.C2), d.f);
        EXPECT_NEAR(p.gainDb, 10 * std::log10(p.intoRin / atMatch.intoRin), 1e-12);
        for (const double k : {0.999, 1.001}) {
            EXPECT_LE(PowerAt(WithTrimmers(d, k * p.C1, p.C2), d.f).intoRin, p.intoRin);
            EXPECT_LE(PowerAt(WithTrimmers(d, p.C1, k * p.C2), d.f).intoRin, p.intoRin);
        }
        EXPECT_EQ(p.returnLossDb, ResponseAt(WithTrimmers(d, p.C1, p.C2), d.f).returnLossDb);
    }
    EXPECT_LT(MostPowerIntoRin(Matched({}, All(1e12)), Match({}).C1, Match({}).C2).gainDb, 1e-12);
    EXPECT_FALSE(MostPowerIntoRin(Matched({}, Typical), 0, 3).found);
}

TEST(AnalyseLossy, GathersTheFiguresOfTheWindow) {
    const Design d = Matched({}, Typical);
    const LossyAnalysis a = AnalyseLossy(d);
    ASSERT_EQ(a.match.outcome, LossyMatchOutcome::Converged);
    ASSERT_TRUE(a.idealTrimmersDefined);
    EXPECT_EQ(a.idealTrimmersReturnLossDb, ResponseAt(d, d.f).returnLossDb);
    EXPECT_LT(a.idealTrimmersReturnLossDb, 40); // the ideal trimmers no longer match
    ASSERT_TRUE(a.budget.defined());
    EXPECT_LT(a.budget.mismatchLossDb, 1e-12);
    EXPECT_GT(a.budget.networkLossDb, 0.1);
    EXPECT_TRUE(a.maxPower.found);
    EXPECT_EQ(AnalyseLossy(Matched({.f = 0}, Typical)).budget.undefined, ResponseUndefined::Other);
}

TEST(StandardPartsOf, RoundsTheFixedPartsAndResolvesTheTrimmers) {
    const StandardParts s = StandardPartsOf(Matched(), ESeries::E12);
    ASSERT_TRUE(s.allFound);
    EXPECT_EQ(s.design.rfc, 47);
    EXPECT_EQ(s.design.C, 33);
    EXPECT_EQ(s.design.L, 10);
    ASSERT_EQ(s.match.outcome, LossyMatchOutcome::Converged);
    const MatchResult ideal = Match({.rfc = 47, .C = 33, .L = 10});
    EXPECT_NEAR(s.design.C1, ideal.C1, 1e-12 * ideal.C1);
    EXPECT_NEAR(s.design.C2, ideal.C2, 1e-12 * ideal.C2);
    // With losses the trimmers move again, from the standard parts' own ideal match.
    const StandardParts lossy = StandardPartsOf(Matched({}, Typical), ESeries::E12);
    EXPECT_EQ(lossy.match.idealC1, ideal.C1);
    EXPECT_GT(lossy.design.C1, ideal.C1);
    // No C stays none; a negative part has no standard value and nothing is re-solved.
    EXPECT_EQ(StandardPartsOf(Matched({.C = ZeroCReplacement}), ESeries::E6).design.C,
              ZeroCReplacement);
    const StandardParts negative = StandardPartsOf(Matched({.L = -3}), ESeries::E24);
    EXPECT_FALSE(negative.allFound);
    EXPECT_EQ(negative.L.outcome, StandardValue::NotPositive);
    EXPECT_EQ(negative.match.outcome, LossyMatchOutcome::Undefined); // untouched default
}

} // namespace
} // namespace tarvosel::testing
