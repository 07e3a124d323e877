// The trimmers turned backwards: a ZL that some trimmers present at f is found again from ZL
// alone, ideal parts and lossy ones alike, and a ZL no positive trimmers reach gives none.

#include "calc/circuit.h"
#include "calc/response.h"
#include "calc/tuning.h"
#include "tests/calc/calc_cases.h"
#include "tests/calc/design_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace tarvosel::testing {
namespace {

class TrimmersBackwards : public ::testing::TestWithParam<DesignCase> {};

TEST_P(TrimmersBackwards, FindsTheTrimmersThatPresentAZL) {
    for (const PartQ& losses :
         {PartQ{}, PartQ{.rfc = 80, .L = 100, .C = 900, .C1 = 300, .C2 = 400, .Lpar = 120}}) {
        Design d = MatchedDesign(GetParam());
        d.losses = losses;
        // Somewhere off the match, where the board would be with the trimmers turned.
        Design turned = d;
        turned.C1 *= 1.07;
        turned.C2 *= 0.95;
        const Reflection r = ResponseAt(turned, turned.f);
        ASSERT_TRUE(r.defined());
        const std::vector<TrimmerSetting> found = TrimmersPresentingToQ1(d, r.ZL);
        ASSERT_FALSE(found.empty());
        // Nearest the design's own trimmers first: the turned ones.
        EXPECT_NEAR(found.front().C1, turned.C1, 1e-7 * turned.C1);
        EXPECT_NEAR(found.front().C2, turned.C2, 1e-7 * turned.C2);
        for (const TrimmerSetting& s : found) {
            Design at = d;
            at.C1 = s.C1;
            at.C2 = s.C2;
            const Reflection back = ResponseAt(at, at.f);
            EXPECT_NEAR(back.ZL.R, r.ZL.R, 1e-9 * std::abs(r.ZL.R) + 1e-12);
            EXPECT_NEAR(back.ZL.X, r.ZL.X, 1e-9 * std::abs(r.ZL.R) + 1e-12);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Designs, TrimmersBackwards, ::testing::ValuesIn(DesignCases),
                         RowName<DesignCase>);

TEST(TrimmersBackwardsNone, WhereNoPositiveTrimmersReach) {
    const Design d = MatchedDesign(ParallelDefaults);
    for (const Impedance z : {Impedance{0, 5}, Impedance{-3, 1}, Impedance{std::nan(""), 0}}) {
        EXPECT_TRUE(TrimmersPresentingToQ1(d, z).empty()) << z.R << ' ' << z.X;
    }
}

TEST(GammaBack, ImpedanceOfGammaInvertsTheReflection) {
    const Impedance reference{50, 0}, z{12.5, -7.25};
    const std::complex<double> zc(z.R, z.X), rc(reference.R, reference.X);
    const std::complex<double> g = (zc - std::conj(rc)) / (zc + rc);
    const Impedance back = ImpedanceOfGamma(g.real(), g.imag(), reference);
    EXPECT_NEAR(back.R, z.R, 1e-12);
    EXPECT_NEAR(back.X, z.X, 1e-12);
}

} // namespace
} // namespace tarvosel::testing
