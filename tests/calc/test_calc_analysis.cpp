/*
 * Checks the analysis of a matched design against a second calculation of the network's response
 * in long double complex arithmetic. The tests get a Design from MatchedDesign, most pass it to
 * Analyse, and the record's sweep, band edges, trimmer tolerances and map are held against
 * Independent, IndependentEdge or a direct ResponseAt. The parameterised tests run over
 * DesignCases; the plain ones at the end take designs chosen for a narrow band, a second match or
 * a first match that fails.
 */
#include "calc/analysis.h"
#include "calc/circuit.h"
#include "calc/response.h"
#include "tests/calc/calc_cases.h"
#include "tests/calc/design_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tarvosel::testing {
namespace {

using Complex = std::complex<long double>;

// The network's response written out afresh with complex numbers: each fixed component's
// reactance scales with f (inductor) or 1/f (capacitor) from its value at the design frequency.
struct Independent {
    Design d;

    // With f in MHz, C in pF and L in nH the factors 1e6 and 1e-3 give ohms: at 470 MHz w is about
    // 2953, so 30 pF is -11.3 ohm and 1 nH is 2.95 ohm. Pi is the calculator's own constant, so
    // its rounding cannot show up as a disagreement.
    Complex Gamma(long double f) const {
        const long double w = 2 * static_cast<long double>(Pi) * f;
        const auto cap = [&](long double C) { return Complex(0, -1e6L / (w * C)); };
        const auto ind = [&](long double L) { return Complex(0, 1e-3L * w * L); };
        const auto par = [](Complex a, Complex b) { return a * b / (a + b); };
        // A reactance of 5.2 ohm at d.f becomes 10.4 at twice that frequency, while -5.2 becomes
        // -2.6; the sign alone decides which way it scales.
        const auto fixed = [&](long double X) {
            return Complex(0, X < 0 ? X * (d.f / f) : X * (f / d.f));
        };
        const Complex zs = d.q1.model == Q1Model::Parallel
                               ? par(d.q1.RL, cap(d.q1.CL)) + ind(d.q1.Ls)
                               : Complex(d.q1.RL) + fixed(d.q1.XL);
        // The load is folded up from Q2 towards Q1: C shunts Q2's input and L follows in series,
        // then the C2 arm goes across, then the C1 arm in series and the choke across the lot.
        // Each trimmer carries its own Lpar.
        const Complex q2 = par(Complex(d.Rin) + fixed(d.Xin), cap(d.C)) + ind(d.L);
        const Complex b = par(cap(d.C2) + ind(d.Lpar), q2);
        const Complex zl = par(ind(d.rfc), cap(d.C1) + ind(d.Lpar) + b);
        // The conjugate makes this zero when zl equals conj(zs), the condition for full power
        // transfer, and not when the two impedances are equal.
        return (zl - std::conj(zs)) / (zl + zs);
    }

    long double ReturnLoss(long double f) const {
        const long double g = std::abs(Gamma(f));
        // Zero is handled apart because its logarithm is infinite. A magnitude of 0.1 gives 20 dB,
        // and a nonzero one at or below 1e-10 is held at 200.
        return g == 0 ? ReturnLossCapDb : std::min<long double>(-20 * std::log10(g), 200);
    }
};

// An edge found afresh: fine steps outward from f to the first one below the threshold, then
// bisection; nullopt when the threshold holds up to `end`.
std::optional<double> IndependentEdge(const Independent& r, double f, double end,
                                      double threshold) {
    // Signed: an `end` below f gives a negative step, so the same loop walks down as well as up.
    const double step = (end - f) / 20000;
    double good = f;
    for (int i = 1; i <= 20000; ++i) {
        const double x = i == 20000 ? end : f + i * step;
        if (r.ReturnLoss(x) < threshold) {
            double bad = x;
            // `good` keeps the threshold and `bad` does not at every halving; 80 of them use up a
            // double's 53 bits, so the edge is as fine as the type allows.
            for (int k = 0; k < 80; ++k) {
                const double mid = 0.5 * (good + bad);
                (r.ReturnLoss(mid) >= threshold ? good : bad) = mid;
            }
            return 0.5 * (good + bad);
        }
        good = x;
    }
    return std::nullopt;
}

// The window states band edges to six significant digits; these agree to better than a tenth
// of the last one.
constexpr double EdgePrecision = 1e-7;

class AnalysedDesign : public ::testing::TestWithParam<DesignCase> {};

TEST_P(AnalysedDesign, ResponseAgreesWithAnIndependentOne) {
    const Design d = MatchedDesign(GetParam());
    const Independent ref{d};
    const AnalysisRecord a = Analyse(d, {.span = 0.5});
    ASSERT_TRUE(a.atF.defined());
    EXPECT_EQ(a.atF.fMHz, d.f);
    for (const Reflection& r : a.sweep) {
        ASSERT_TRUE(r.defined()) << r.fMHz;
        const Complex g = ref.Gamma(r.fMHz);
        ASSERT_LT(std::abs(Complex(r.gammaRe, r.gammaIm) - g), 1e-9L) << r.fMHz;
    }
}

TEST_P(AnalysedDesign, BandEdgesAreTheResponsesOwnWhateverTheSpan) {
    const Design d = MatchedDesign(GetParam());
    const Independent ref{d};
    for (const double span : {0.05, 0.1, 0.2, 0.5}) {
        const AnalysisRecord a = Analyse(d, {.span = span});
        for (std::size_t k = 0; k < BandThresholdsDb.size(); ++k) {
            const Band& band = a.bands[k];
            const double threshold = BandThresholdsDb[k];
            ASSERT_TRUE(band.found) << span;
            // Both searches start at d.f and stop at the limits Analyse reports, so a missing edge
            // means the band reaches the span's limit: the record must then mark that side open
            // and give the limit as its edge.
            const auto low = IndependentEdge(ref, d.f, a.fLow, threshold);
            const auto high = IndependentEdge(ref, d.f, a.fHigh, threshold);
            EXPECT_EQ(band.lowOpen, !low) << threshold << " dB at +-" << span;
            EXPECT_EQ(band.highOpen, !high) << threshold << " dB at +-" << span;
            EXPECT_NEAR(band.lowMHz, low.value_or(a.fLow), EdgePrecision * d.f) << span;
            EXPECT_NEAR(band.highMHz, high.value_or(a.fHigh), EdgePrecision * d.f) << span;
            if (low) {
                // On the response itself, to the root-finder's precision.
                EXPECT_NEAR(ResponseAt(d, band.lowMHz).returnLossDb, threshold, 1e-5);
            }
        }
    }
}

TEST_P(AnalysedDesign, ABandInsideTwoSpansIsTheSameInBoth) {
    const Design d = MatchedDesign(GetParam());
    const AnalysisRecord narrow = Analyse(d, {.span = 0.05}), wide = Analyse(d, {.span = 0.5});
    for (std::size_t k = 0; k < BandThresholdsDb.size(); ++k) {
        const Band &n = narrow.bands[k], &w = wide.bands[k];
        // An open side is skipped because the narrow edge there is only the span's limit, which
        // the wide analysis may pass. Closed edges must agree to 1e-9 of d.f, a hundred times
        // tighter than EdgePrecision.
        if (!n.lowOpen) {
            EXPECT_NEAR(n.lowMHz, w.lowMHz, 1e-9 * d.f);
        }
        if (!n.highOpen) {
            EXPECT_NEAR(n.highMHz, w.highMHz, 1e-9 * d.f);
        }
    }
}

TEST_P(AnalysedDesign, SweepIsSmoothAndPassesThroughFAndEveryEdge) {
    const Design d = MatchedDesign(GetParam());
    const AnalysisRecord a = Analyse(d, {.span = 0.2});
    ASSERT_FALSE(a.sweep.empty());
    EXPECT_EQ(a.sweep.front().fMHz, a.fLow);
    EXPECT_EQ(a.sweep.back().fMHz, a.fHigh);
    // Compares doubles exactly, so f and the edges have to be samples in their own right; a sample
    // close by does not count.
    auto has = [&](double f) {
        return std::any_of(a.sweep.begin(), a.sweep.end(),
                           [&](const Reflection& r) { return r.fMHz == f; });
    };
    EXPECT_TRUE(has(d.f));
    for (const Band& band : a.bands) {
        EXPECT_TRUE(has(band.lowMHz) && has(band.highMHz));
    }
    // Against a fixed reference: 50 ohm, or Q1's output conjugate at f.
    auto against = [](const Reflection& r, Impedance ref) {
        const Complex z(r.ZL.R, r.ZL.X), zr(ref.R, ref.X);
        return (z - std::conj(zr)) / (z + zr);
    };
    for (std::size_t i = 1; i < a.sweep.size(); ++i) {
        const Reflection &p = a.sweep[i - 1], &r = a.sweep[i];
        ASSERT_LT(p.fMHz, r.fMHz) << i;
        // No chord across the chart: consecutive points lie close in the Gamma plane, whatever
        // the chart is normalised to.
        EXPECT_LE(std::hypot(r.gammaRe - p.gammaRe, r.gammaIm - p.gammaIm), 0.01) << r.fMHz;
        for (const Impedance ref : {Impedance{SmithReferenceOhms, 0}, a.atF.Zs}) {
            EXPECT_LE(std::abs(against(r, ref) - against(p, ref)), 0.01L) << r.fMHz;
        }
    }
}

TEST_P(AnalysedDesign, TolerancesOnBothSidesAreTheResponsesOwn) {
    const Design d = MatchedDesign(GetParam());
    const AnalysisRecord a = Analyse(d, {});
    for (const Trimmer trimmer : {Trimmer::C1, Trimmer::C2}) {
        const TwoSidedTolerance& t = trimmer == Trimmer::C1 ? a.c1Tolerance : a.c2Tolerance;
        auto loss = [&](double u) {
            Design moved = d;
            (trimmer == Trimmer::C1 ? moved.C1 : moved.C2) *= 1 + u;
            return Independent{moved}.ReturnLoss(moved.f);
        };
        EXPECT_EQ(t.symmetric(), std::min(t.minus, t.plus));
        EXPECT_EQ(t.symmetric(), TrimmerTolerance(d, trimmer, TrimmerToleranceDb, 0.5));
        for (const auto& [side, value, open] :
             {std::tuple{-1.0, t.minus, t.minusOpen}, std::tuple{1.0, t.plus, t.plusOpen}}) {
            ASSERT_GT(value, 0);
            // Open means the threshold still holds at the 0.5 limit, so there is no crossing to
            // bracket and the value is the limit itself.
            if (open) {
                EXPECT_EQ(value, 0.5);
                EXPECT_GE(loss(side * 0.5), TrimmerToleranceDb);
                continue;
            }
            // The loss has to cross the threshold within one part in ten million of the reported
            // tolerance: kept just inside it, lost just outside.
            EXPECT_GE(loss(side * value * (1 - 1e-7)), TrimmerToleranceDb) << side;
            EXPECT_LT(loss(side * value * (1 + 1e-7)), TrimmerToleranceDb) << side;
        }
    }
}

TEST_P(AnalysedDesign, MapCarriesItsAxes) {
    const Design d = MatchedDesign(GetParam());
    // An odd side gives a middle index, 10 of 0 to 20, where the axes must hold the design's own
    // trimmers exactly, not a rounded product.
    const AnalysisRecord a = Analyse(d, {.mapSpan = 0.1, .mapSide = 21});
    ASSERT_EQ(a.map.c1Pf.size(), 21u);
    ASSERT_EQ(a.map.c2Pf.size(), 21u);
    ASSERT_EQ(a.map.returnLossDb.size(), 21u * 21u);
    EXPECT_EQ(a.map.c1Pf[10], d.C1);
    EXPECT_EQ(a.map.c2Pf[10], d.C2);
    EXPECT_DOUBLE_EQ(a.map.c1Pf.front(), d.C1 * 0.9);
    EXPECT_DOUBLE_EQ(a.map.c2Pf.back(), d.C2 * 1.1);
    Design at = d;
    at.C1 = a.map.c1Pf[3];
    at.C2 = a.map.c2Pf[17];
    // Rows run over C2 and columns over C1, so this setting sits at 17 * 21 + 3 = 360; swapped
    // axes would give another setting's loss.
    EXPECT_EQ(Bits(a.map.returnLossDb[17 * 21 + 3]), Bits(ResponseAt(at, d.f).returnLossDb));
}

INSTANTIATE_TEST_SUITE_P(Table, AnalysedDesign, ::testing::ValuesIn(DesignCases),
                         RowName<DesignCase>);

// Edges interpolated in dB between 401 samples over +-50 % come out far too wide for a narrow
// match; the root-finding does not.
TEST(Analysis, NarrowBandIsNotTheSampledOne) {
    const Design d = MatchedDesign(NarrowParallel);
    const Independent ref{d};
    const double high = *IndependentEdge(ref, d.f, 1.5 * d.f, 20);
    const double low = *IndependentEdge(ref, d.f, 0.5 * d.f, 20);
    const Band sampled = BandAbove(Sweep(d, 0.5 * d.f, 1.5 * d.f, 401), d.f, 20);
    ASSERT_TRUE(sampled.found);
    EXPECT_GT(sampled.highMHz - sampled.lowMHz, 1.5 * (high - low));
    // Index 1 has to be the 20 dB entry of BandThresholdsDb, the threshold both edges above were
    // found with.
    const Band found = Analyse(d, {.span = 0.5}).bands[1];
    EXPECT_NEAR(found.lowMHz, low, EdgePrecision * d.f);
    EXPECT_NEAR(found.highMHz, high, EdgePrecision * d.f);
}

TEST(Analysis, ResponseAtFIsFNotTheMiddleSample) {
    const Design d = MatchedDesign(ParallelDefaults);
    // An even number of base points has no middle one at f, so a result taken from the centre of
    // the sweep would miss it.
    const AnalysisRecord a = Analyse(d, {.span = 0.2, .basePoints = 4});
    EXPECT_EQ(a.atF.fMHz, d.f);
    EXPECT_EQ(Bits(a.atF.returnLossDb), Bits(ResponseAt(d, d.f).returnLossDb));
}

TEST(Analysis, SecondMatchHasItsOwnWiderBands) {
    const DesignCase& c = DesignCases[8];
    // The index is tied to the name, so reordering DesignCases stops the test here instead of
    // testing another design.
    ASSERT_STREQ(c.name, "WiderSecondMatch");
    const AnalysisRecord a = Analyse(MatchedDesign(c), {});
    ASSERT_TRUE(a.second.match.done());
    EXPECT_TRUE(ToThreeDigits(a.second.match.C1, 39.6));
    EXPECT_TRUE(ToThreeDigits(a.second.match.C2, 8.34));
    EXPECT_EQ(a.second.design.C1, a.second.match.C1);
    ASSERT_TRUE(a.second.atF.defined());
    EXPECT_GT(a.second.atF.returnLossDb, 60);
    const Band &first = a.bands[1], &second = a.second.bands[1];
    ASSERT_TRUE(first.found && second.found);
    EXPECT_GT(second.highMHz - second.lowMHz, 1.5 * (first.highMHz - first.lowMHz));
    EXPECT_FALSE(Analyse(MatchedDesign(ParallelDefaults), {}).second.match.done());
}

TEST(Analysis, SecondMatchWhereTheFirstRootFails) {
    ASSERT_EQ(FirstMatch(OnlySecondMatch).outcome, Outcome::NoMatch);
    const AnalysisRecord a = Analyse(MatchedDesign(OnlySecondMatch), {});
    // A failed first match leaves atF undefined and the bands not found, but must not stop the
    // second from being analysed.
    EXPECT_FALSE(a.atF.defined());
    EXPECT_FALSE(a.bands[0].found || a.bands[1].found);
    ASSERT_TRUE(a.second.match.done());
    EXPECT_GT(a.second.match.C1, 0);
    EXPECT_GT(a.second.match.C2, 0);
    const Band& band = a.second.bands[1];
    ASSERT_TRUE(band.found);
    EXPECT_LT(band.lowMHz, OnlySecondMatch.f);
    EXPECT_GT(band.highMHz, OnlySecondMatch.f);
}

TEST(Analysis, BandEndsWhereTheResponseStopsHavingAValue) {
    const Design d = MatchedDesign(ParallelDefaults);
    // -1 dB holds wherever the response has a value, which it has down to 0 Hz and not below:
    // the band ends there, found like any other edge.
    const std::vector<Reflection> sweep = AdaptiveSweep(d, -d.f, 2 * d.f, 101);
    const Band band = BandOnResponse(d, sweep, -1);
    ASSERT_TRUE(band.found);
    EXPECT_FALSE(band.lowOpen);
    // The edge lies on the side that has a value, just above 0 Hz, so ResponseAt can still be
    // evaluated there.
    EXPECT_GT(band.lowMHz, 0);
    EXPECT_LT(band.lowMHz, RootPrecision * d.f);
    EXPECT_TRUE(ResponseAt(d, band.lowMHz).defined());
}

} // namespace
} // namespace tarvosel::testing
