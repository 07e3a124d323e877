#include "calc/circuit.h"
#include "tests/calc/calc_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <limits>
#include <optional>

namespace tarvosel::testing {
namespace {

using Limits = std::numeric_limits<double>;
using Real = long double; // wide enough that the checks' own products neither overflow nor round
using Complex = std::complex<Real>;

constexpr Real Eps = Limits::epsilon();

bool Finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// What the outcome must say about its inputs: the first input that alone leaves no result
// (f, then CL, then `last`, Xin or Rin), else Other for any input that is not a finite double
// among those the calculation uses, else nothing is known beforehand (nullopt).
std::optional<Outcome> Foreseen(const MatchInputs& c, double last, Outcome lastCause,
                                bool usedFinite) {
    if (c.f == 0) {
        return Outcome::ZeroFrequency;
    }
    if (c.q1.model == Q1Model::Parallel && c.q1.CL == 0) {
        return Outcome::ZeroCL;
    }
    if (last == 0) {
        return lastCause;
    }
    if (!usedFinite) {
        return Outcome::Other;
    }
    return std::nullopt;
}

constexpr int Cases = 100000;

TEST(Sweep, EveryOutcomeIsWellFormed) {
    InputSource source(20240501, 40, true);
    int sized = 0, matched = 0, noMatch = 0, other = 0;
    for (int i = 0; i < Cases; ++i) {
        const MatchInputs c = source.NextInputs();
        const bool q1Finite = c.q1.model == Q1Model::Parallel ? Finite({c.q1.RL, c.q1.CL, c.q1.Ls})
                                                              : Finite({c.q1.RL, c.q1.XL});
        const bool q2Finite = Finite({c.f, c.Rin, c.Xin});

        const SizingOutcome s = Size(c);
        const auto sizing = Foreseen(c, c.Xin, Outcome::ZeroXin, q1Finite && q2Finite);
        if (sizing) {
            ASSERT_EQ(s.outcome, *sizing) << i;
        } else {
            ASSERT_TRUE(s.done() || s.outcome == Outcome::Other) << i;
        }
        if (s.done()) {
            ++sized;
            ASSERT_TRUE(Finite({s.result.rfc, s.result.C, s.result.L})) << i;
        }

        const MatchResult m = Match(c);
        const auto match = Foreseen(c, c.Rin, Outcome::ZeroRin,
                                    q1Finite && q2Finite && Finite({c.Lpar, c.rfc, c.C, c.L}));
        if (match) {
            ASSERT_TRUE(IsUndefined(m.outcome)) << i;
            ASSERT_EQ(m.outcome, *match) << i;
        }
        switch (m.outcome) {
        case Outcome::Done:
            ++matched;
            ASSERT_FALSE(IsUndefined(m.outcome)) << i;
            ASSERT_GT(m.C1, 0) << i;
            ASSERT_GT(m.C2, 0) << i;
            ASSERT_TRUE(Finite({m.C1, m.C2, m.Req, m.Xeq, m.R, m.X, m.XA, m.XB})) << i;
            break;
        case Outcome::NoMatch:
            ++noMatch;
            ASSERT_FALSE(IsUndefined(m.outcome)) << i;
            break;
        default:
            ASSERT_TRUE(IsUndefined(m.outcome)) << i;
            other += m.outcome == Outcome::Other;
            break;
        }
    }
    // Every path was taken often enough to mean something.
    EXPECT_GT(sized, 1000);
    EXPECT_GT(matched, 500);
    EXPECT_GT(noMatch, 1000);
    EXPECT_GT(other, 1000);
}

// The design condition jXB || (R + jX) = Rs - jXA, multiplied out so that nothing is divided:
// jXB (R + jX) = (Rs - jXA) (R + j(X + XB)). Each part of the difference comes with the size of
// the products it is made of, against which its rounding is measured; the imaginary part also
// with the size of T's three products over XA + X, since XA is the root of T.
struct Residual {
    Real re, reSize, im, imSize;
};

Residual DesignResidual(const MatchResult& m, const Impedance& s) {
    const Real R = m.R, X = m.X, Rs = s.R, XA = m.XA, XB = m.XB;
    const Real T = std::fabs(Rs * X * X) + std::fabs(Rs * R * R) + std::fabs(R * Rs * Rs);
    return {XB * X + Rs * R + XA * X + XA * XB,
            std::fabs(XB * X) + std::fabs(Rs * R) + std::fabs(XA * X) + std::fabs(XA * XB),
            XB * R - Rs * X - Rs * XB + XA * R,
            std::fabs(XB * R) + std::fabs(Rs * X) + std::fabs(Rs * XB) + std::fabs(XA * R) +
                T / std::fabs(XA + X)};
}

::testing::AssertionResult SatisfiesTheDesignCondition(const Residual& r) {
    if (std::fabs(r.re) <= 8 * Eps * r.reSize && std::fabs(r.im) <= 8 * Eps * r.imSize) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "residual " << double(r.re / r.reSize) << " + j" << double(r.im / r.imSize);
}

// Req + jXeq is rebuilt from C1 and C2: each arm's reactance is taken apart into the trimmer's
// own and its neighbours' (XLpar, and Xs for C1) and put together again, which costs rounding
// in proportion to the parts, not to the arm. Where the parts so outweigh the arms that this
// rounding is no longer small against |Zs + jXB|, Req + jXeq means nothing (nullopt).
// Otherwise the slack is that rounding times how strongly Zs || jXB answers to each arm, plus
// the design condition's residual P, which moves it by about |ZL|^2 |P| / (|Zs|^2 |ZL + jXB|),
// plus the combination's own rounding when its two branches nearly cancel.
std::optional<Real> CheckImpedanceSlack(const MatchResult& m, const Impedance& s, const Residual& r,
                                        double XLpar, double XC1, double XC2) {
    const Complex load(m.R, m.X), source(s.R, m.XA), shunt(0, m.XB);
    const Real branches = std::abs(source + shunt);
    const Real seriesParts = std::fabs(Real(s.X)) + std::fabs(Real(XC1)) + std::fabs(Real(XLpar));
    const Real shuntParts = std::fabs(Real(XC2)) + std::fabs(Real(XLpar));
    if (Eps * (seriesParts + shuntParts) > 1e-6 * branches) {
        return std::nullopt;
    }
    const Real rebuilt =
        (std::norm(shunt) * seriesParts + std::norm(source) * shuntParts) / (branches * branches);
    const Real condition =
        std::norm(load) * (r.reSize + r.imSize) / (std::norm(source) * std::abs(load + shunt));
    const Real sum = std::abs(source) + std::abs(shunt);
    const Real combination =
        std::abs(source) * std::abs(shunt) * sum * sum / (branches * branches * branches);
    return Eps * (std::abs(load) + rebuilt + condition + combination);
}

TEST(Sweep, EveryMatchIsAConjugateMatch) {
    InputSource source(7, 9, false);
    int matched = 0, checked = 0;
    for (int i = 0; i < 3 * Cases; ++i) {
        const MatchInputs c = source.NextInputs();
        const MatchResult m = Match(c);
        if (!m.done()) {
            continue;
        }
        ++matched;
        const Impedance s = SourceImpedance(c.q1, c.rfc, c.f);
        const Residual r = DesignResidual(m, s);
        ASSERT_TRUE(SatisfiesTheDesignCondition(r)) << i;

        // C1 and C2 are the trimmers whose own reactances complete XA and XB.
        const double XLpar = IndReactance(c.Lpar, c.f);
        const double XC1 = CapReactance(m.C1, c.f), XC2 = CapReactance(m.C2, c.f);
        const double ownA = (m.XA - XLpar) - s.X, ownB = m.XB - XLpar;
        ASSERT_NEAR(XC1, ownA, 4 * Eps * std::fabs(ownA)) << i;
        ASSERT_NEAR(XC2, ownB, 4 * Eps * std::fabs(ownB)) << i;

        // Node B, looking back, sees the conjugate of the load.
        if (const auto slack = CheckImpedanceSlack(m, s, r, XLpar, XC1, XC2)) {
            ++checked;
            const Real off = std::abs(Complex(m.Req, m.Xeq) - Complex(m.R, -m.X));
            ASSERT_LE(off, 4 * *slack)
                << i << ": " << m.Req << " + j" << m.Xeq << " for " << m.R << " + j" << m.X;
        }
    }
    EXPECT_GT(matched, 5000);
    EXPECT_GT(checked, matched * 0.95);
}

} // namespace
} // namespace tarvosel::testing
