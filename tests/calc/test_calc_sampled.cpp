// The transistors' impedances given at some frequencies (from their files) in place of the
// values frozen at f: the same response where they agree, an independent complex computation
// where they vary, no value outside them, and a sweep limited to their common range.

#include "calc/analysis.h"
#include "calc/circuit.h"
#include "calc/response.h"
#include "tests/calc/calc_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

namespace tarvosel::testing {
namespace {

using Z = std::complex<double>;

Design Matched(const MatchInputs& in) {
    return DesignOf(in.q1, in.Lpar, in.f, in.rfc, in.C, in.L, in.Rin, in.Xin, Match(in));
}

double W(double fMHz) {
    return 2 * Pi * fMHz;
}

// A reactance given at f as the fixed part it stands for, at f'.
double FixedAt(double X, double f, double fp) {
    return X < 0 ? X * f / fp : X * fp / f;
}

// Q1's output and Q2's input as the frozen model has them at f'.
Z FrozenQ1(const Design& d, double fp) {
    if (d.q1.model == Q1Model::Series) {
        return {d.q1.RL, FixedAt(d.q1.XL, d.f, fp)};
    }
    const Z rl(d.q1.RL), cl(0, -1e6 / (W(fp) * d.q1.CL));
    return rl * cl / (rl + cl) + Z(0, 0.001 * W(fp) * d.q1.Ls);
}
Z FrozenQ2(const Design& d, double fp) {
    return {d.Rin, FixedAt(d.Xin, d.f, fp)};
}

std::shared_ptr<const ImpedanceSamples> Samples(const std::vector<double>& fs,
                                                const std::function<Z(double)>& z) {
    auto samples = std::make_shared<ImpedanceSamples>();
    for (const double f : fs) {
        samples->points.push_back({f, z(f).real(), z(f).imag()});
    }
    return samples;
}

std::vector<double> Grid(double from, double to, int n) {
    std::vector<double> fs;
    for (int i = 0; i < n; ++i) {
        fs.push_back(from + (to - from) * i / (n - 1));
    }
    return fs;
}

bool Near(double a, double b, double relative) {
    return std::fabs(a - b) <= relative * std::max(std::fabs(a), std::fabs(b));
}

struct SampledCase {
    const char* name;
    MatchInputs in;
};
const SampledCase Cases[]{
    {"ParallelDefaults", {}},
    {"SeriesDefaults", {.q1 = SeriesQ1}},
    {"CapacitiveXin", {.q1 = Series(12.7, 6.87), .Rin = 1.6, .Xin = -5.2}},
};

class SampledTest : public ::testing::TestWithParam<SampledCase> {};

// Samples that are the frozen values give today's response at every sample.
TEST_P(SampledTest, FrozenValuesGiveTheSameResponse) {
    const Design frozen = Matched(GetParam().in);
    const std::vector<double> fs = Grid(0.6 * frozen.f, 1.4 * frozen.f, 81);
    Design sampled = frozen;
    sampled.q1Output = Samples(fs, [&](double f) { return FrozenQ1(frozen, f); });
    sampled.q2Input = Samples(fs, [&](double f) { return FrozenQ2(frozen, f); });
    for (const double f : fs) {
        const Reflection want = ResponseAt(frozen, f), got = ResponseAt(sampled, f);
        ASSERT_EQ(got.undefined, want.undefined) << f;
        if (!want.defined()) {
            continue;
        }
        for (const auto& [a, b] : {std::pair{got.Zs.R, want.Zs.R},
                                   {got.Zs.X, want.Zs.X},
                                   {got.ZL.R, want.ZL.R},
                                   {got.ZL.X, want.ZL.X}}) {
            EXPECT_TRUE(Near(a, b, 1e-12)) << f << ": " << a << " vs " << b;
        }
        EXPECT_NEAR(got.gammaRe, want.gammaRe, 1e-12) << f;
        EXPECT_NEAR(got.gammaIm, want.gammaIm, 1e-12) << f;
        EXPECT_NEAR(got.mismatchLossDb, want.mismatchLossDb,
                    1e-12 * std::max(1.0, want.mismatchLossDb))
            << f;
        // Where |Gamma| is tiny its rounding is large against itself, not against 1.
        const double scale = std::max(1e-12, std::hypot(want.gammaRe, want.gammaIm));
        EXPECT_TRUE(Near(got.returnLossDb, want.returnLossDb, 1e-12 / scale)) << f;
    }
}

// Impedances that move across the band: between two samples the response is the network's
// with each impedance interpolated linearly in R and X.
TEST_P(SampledTest, VaryingValuesGiveTheNetworksResponse) {
    const Design frozen = Matched(GetParam().in);
    const double f0 = frozen.f;
    const auto q1 = [&](double f) {
        return FrozenQ1(frozen, f0) * Z(1 + 0.3 * (f / f0 - 1), 0.2 * (f / f0 - 1));
    };
    const auto q2 = [&](double f) {
        return FrozenQ2(frozen, f0) + Z(4 * (f / f0 - 1), -30 * (f / f0 - 1));
    };
    const std::vector<double> fs = Grid(0.7 * f0, 1.3 * f0, 7);
    Design sampled = frozen;
    sampled.q1Output = Samples(fs, q1);
    sampled.q2Input = Samples(fs, q2);
    const auto j = [](double x) { return Z(0, x); };
    const auto par = [](Z a, Z b) { return a * b / (a + b); };
    for (const double t : {0.0, 0.25, 0.5, 0.9}) {
        for (std::size_t k = 0; k + 1 < fs.size(); ++k) {
            const double f = fs[k] + t * (fs[k + 1] - fs[k]);
            const Z zs = q1(fs[k]) + t * (q1(fs[k + 1]) - q1(fs[k]));
            const Z zin = q2(fs[k]) + t * (q2(fs[k + 1]) - q2(fs[k]));
            const Design& d = frozen;
            const double w = W(f);
            const Z lpar = j(0.001 * w * d.Lpar);
            const Z load = par(zin, j(-1e6 / (w * d.C))) + j(0.001 * w * d.L);
            const Z b = par(j(-1e6 / (w * d.C2)) + lpar, load);
            const Z zl = par(j(0.001 * w * d.rfc), b + j(-1e6 / (w * d.C1)) + lpar);
            const Z gamma = (zl - std::conj(zs)) / (zl + zs);

            const Reflection got = ResponseAt(sampled, f);
            ASSERT_TRUE(got.defined()) << f;
            EXPECT_TRUE(Near(got.Zs.R, zs.real(), 1e-12) && Near(got.Zs.X, zs.imag(), 1e-12)) << f;
            EXPECT_TRUE(Near(got.ZL.R, zl.real(), 1e-12) && Near(got.ZL.X, zl.imag(), 1e-12)) << f;
            EXPECT_NEAR(got.gammaRe, gamma.real(), 1e-12) << f;
            EXPECT_NEAR(got.gammaIm, gamma.imag(), 1e-12) << f;
            if (f != f0) {
                const Reflection was = ResponseAt(frozen, f);
                EXPECT_GT(std::abs(Z(got.gammaRe, got.gammaIm) - Z(was.gammaRe, was.gammaIm)), 1e-6)
                    << f;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Designs, SampledTest, ::testing::ValuesIn(Cases), RowName<SampledCase>);

// Outside the samples, or next to a sample with no value, the response has none and says why;
// the sweep then keeps to the range both transistors' samples cover.
TEST(Sampled, NoValueOutsideAndASweepWithinTheirRange) {
    const Design frozen = Matched({.L = 5, .Rin = 10, .Xin = 10}); // it has a second match
    Design d = frozen;
    d.q1Output = Samples({400, 450, 500, 520}, [&](double f) { return FrozenQ1(frozen, f); });
    auto q2 = std::make_shared<ImpedanceSamples>(
        *Samples({380, 440, 490, 510, 530}, [&](double f) { return FrozenQ2(frozen, f); }));
    q2->points[4].R = NaN;
    d.q2Input = q2;
    for (const double f : {399.0, 379.0, 521.0, 515.0, 1e-3}) {
        EXPECT_EQ(ResponseAt(d, f).undefined, ResponseUndefined::OutsideSamples) << f;
    }
    for (const double f : {400.0, 470.0, 510.0}) {
        EXPECT_TRUE(ResponseAt(d, f).defined()) << f;
    }

    const AnalysisRecord record = Analyse(d, {.span = 0.2});
    EXPECT_TRUE(record.limited);
    EXPECT_EQ(record.fLow, 400);
    EXPECT_EQ(record.fHigh, 520);
    ASSERT_FALSE(record.sweep.empty());
    EXPECT_EQ(record.sweep.front().fMHz, 400);
    EXPECT_EQ(record.sweep.back().fMHz, 520);
    ASSERT_TRUE(record.second.match.done());
    EXPECT_EQ(record.second.design.q1Output, d.q1Output);
    EXPECT_EQ(record.second.sweep.back().fMHz, 520);

    // A span inside the samples is left as it is, and nothing sampled limits nothing.
    EXPECT_FALSE(SweepRangeOf(d, 0.05).limited);
    EXPECT_EQ(SweepRangeOf(d, 0.05).fLow, 470 * (1 - 0.05));
    const SweepRange plain = SweepRangeOf(frozen, 0.5);
    EXPECT_FALSE(plain.limited);
    EXPECT_EQ(plain.fHigh, 470 * 1.5);
}

} // namespace
} // namespace tarvosel::testing
