#include "calc/lossy.h"

#include "calc/circuit.h"
#include "calc/response.h"
#include "calc_cases.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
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

} // namespace
} // namespace tarvosel::testing
