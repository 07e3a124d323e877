/*
 * Compares the library's calculations bit for bit with a second, unguarded set of the same
 * formulas in namespace plain. Random inputs go through both, and where the library gives a
 * defined result the two must carry the same bits. Where it reports an undefined one, the plain
 * result is not looked at, since it may be infinite or NaN. A change to the order of operations in
 * either set can therefore fail here even if the algebra is the same.
 */
#include "calc/circuit.h"
#include "tests/calc/calc_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace tarvosel::testing {
namespace {

// The formulas written out plainly, in the operation order the results are bit-exact for, with
// no guard at all: what the guarded calculations must reproduce bit for bit wherever they give
// a result.
namespace plain {

// Fifteen digits, and so not the double nearest to pi; a more exact constant would change the last
// bits of w and of what follows from it.
constexpr double Pi = 3.14159265358979;

struct Z {
    double R, X;
};

Z Parallel(Z a, Z b) {
    double D = (a.R + b.R) * (a.R + b.R) + (a.X + b.X) * (a.X + b.X);
    // D is zero for exactly opposite impedances. S1 and S2 are then equal and both numerators
    // cancel, so the result is zero instead of 0 / 0.
    if (D == 0) {
        D = 1e-12;
    }
    const double S2 = b.R * b.R + b.X * b.X, S1 = a.R * a.R + a.X * a.X;
    return {(a.R * S2 + b.R * S1) / D, (a.X * S2 + b.X * S1) / D};
}

Z Q1Output(const Q1Parameters& q, double w) {
    if (q.model == Q1Model::Series) {
        return {q.RL, q.XL};
    }
    Z o = Parallel({q.RL, 0}, {0, -1e6 / (w * q.CL)});
    o.X = o.X + 0.001 * (w * q.Ls);
    return o;
}

SizingResult Size(const MatchInputs& in) {
    const double w = (2 * Pi) * in.f;
    const Z o = Q1Output(in.q1, w);
    SizingResult s;
    s.rfc = (10 * std::sqrt(o.R * o.R + o.X * o.X)) / (w * 0.001);
    // Xp is the reactance of Rin + jXin written as a parallel pair, and C gets twice that
    // reactance: 3 + j4 gives Xp = 25 / 4 = 6.25 and a C of -12.5 ohm.
    const double Xp = (in.Rin * in.Rin + in.Xin * in.Xin) / in.Xin;
    s.C = (0.5 * 1e6) / (w * Xp);
    // A capacitive input would make C negative. The replacement has to come before q2, which is
    // formed with the C finally chosen.
    if (in.Xin < 0) {
        s.C = 0.0001;
    }
    const Z q2 = Parallel({in.Rin, in.Xin}, {0, -1e6 / (w * s.C)});
    s.L = (7 * q2.R - in.Xin) / (w * 0.001);
    return s;
}

MatchResult Match(const MatchInputs& in) {
    const double w = (2 * Pi) * in.f;
    const double Xrfc = 0.001 * (w * in.rfc), XC = -1e6 / (w * in.C);
    const double XLm = 0.001 * (w * in.L), XLpar = 0.001 * (w * in.Lpar);
    Z load = Parallel({in.Rin, in.Xin}, {0, XC});
    load.X = load.X + XLm;
    const Z source = Parallel(Q1Output(in.q1, w), {0, Xrfc});
    const double R = load.R, X = load.X, Rs = source.R, Xs = source.X;
    const MatchResult none;
    // For a conjugate match, Rs + jXA in parallel with jXB must equal R - jX. The real parts of
    // the admittances give Rs / (Rs^2 + XA^2) = R / (R^2 + X^2), so XA^2 = T. For example, 2 - j4
    // across -j10 is 1 - j3, which matches a load of 1 + j3.
    const double T = (Rs * (X * X) + Rs * (R * R) - R * (Rs * Rs)) / R;
    if (T <= 0) {
        return none;
    }
    const double XA = -std::sqrt(T);
    const double XB = -(R * Rs + X * XA) / (XA + X);
    if (XB > 0) {
        return none;
    }
    // Lpar is in series with each capacitor, so its reactance comes off both arms; C1 also shares
    // its arm with Xs.
    const double C1 = -1e6 / (((XA - XLpar) - Xs) * w), C2 = -1e6 / ((XB - XLpar) * w);
    if (C2 <= 0 || C1 <= 0) {
        return none;
    }
    const double XC1 = -1e6 / (w * C1), XC2 = -1e6 / (w * C2);
    const Z eq = Parallel({Rs, (Xs + XC1) + XLpar}, {0, XC2 + XLpar});
    return {.outcome = Outcome::Done,
            .C1 = C1,
            .C2 = C2,
            .Req = eq.R,
            .Xeq = eq.X,
            .R = R,
            .X = X,
            .XA = XA,
            .XB = XB};
}

} // namespace plain

TEST(PlainFormulas, ParallelImpedanceHasTheBitsOfThePlainFormula) {
    InputSource source(29, 6, false);
    for (int i = 0; i < 10000; ++i) {
        const Impedance z1{source.Next(10), source.Next(10)}, z2{source.Next(10), source.Next(10)};
        const Impedance z = ParallelImpedance(z1, z2);
        const plain::Z r = plain::Parallel({z1.R, z1.X}, {z2.R, z2.X});
        ASSERT_EQ(Bits(z.R), Bits(r.R)) << i;
        ASSERT_EQ(Bits(z.X), Bits(r.X)) << i;
    }
}

// Designs near the window's example values, where every term of a formula counts, and designs
// over many decades.
class PlainFormulasSweep : public ::testing::TestWithParam<double> {};

TEST_P(PlainFormulasSweep, DefinedResultsHaveTheBitsOfThePlainFormulas) {
    InputSource source(31, GetParam(), false);
    int sized = 0, decided = 0, matched = 0;
    for (int i = 0; i < 150000; ++i) {
        const MatchInputs in = source.NextInputs();
        if (const SizingOutcome s = Size(in); s.done()) {
            ++sized;
            const SizingResult r = plain::Size(in);
            ASSERT_EQ(Bits(s.result.rfc), Bits(r.rfc)) << i;
            ASSERT_EQ(Bits(s.result.C), Bits(r.C)) << i;
            ASSERT_EQ(Bits(s.result.L), Bits(r.L)) << i;
        }
        const MatchResult m = Match(in);
        if (IsUndefined(m.outcome)) {
            continue;
        }
        ++decided;
        const MatchResult r = plain::Match(in);
        ASSERT_EQ(m.outcome, r.outcome) << i;
        if (m.done()) {
            ++matched;
            const std::pair<double, double> fields[] = {
                {m.C1, r.C1}, {m.C2, r.C2}, {m.Req, r.Req}, {m.Xeq, r.Xeq},
                {m.R, r.R},   {m.X, r.X},   {m.XA, r.XA},   {m.XB, r.XB}};
            for (const auto& [actual, expected] : fields) {
                ASSERT_EQ(Bits(actual), Bits(expected)) << i;
            }
        }
    }
    // The floors keep the sweep from passing with hardly anything compared; a guard that turned
    // too many inputs away would fail here.
    EXPECT_GT(sized, 100000);
    EXPECT_GT(decided, 100000);
    EXPECT_GT(matched, 5000);
}

INSTANTIATE_TEST_SUITE_P(Decades, PlainFormulasSweep, ::testing::Values(1.0, 6.0));

} // namespace
} // namespace tarvosel::testing
