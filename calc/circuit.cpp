#include "circuit.h"

#include "network.h"

#include <cmath>

namespace tarvosel {

namespace {

using detail::Arithmetic;
using detail::Network;

// The first input that alone makes a divisor zero, in the order the formulas meet them: f, CL
// in the parallel model, then `last` (Xin for the sizing, Rin for the match).
Undefined ZeroDivisorIn(const Q1Parameters& q1, double f, double last, Undefined lastCause) {
    if (f == 0) {
        return Undefined::ZeroFrequency;
    }
    if (q1.model == Q1Model::Parallel && q1.CL == 0) {
        return Undefined::ZeroCL;
    }
    if (last == 0) {
        return lastCause;
    }
    return Undefined::None;
}

SizingOutcome Unsized(Undefined why) {
    return {.undefined = why};
}

MatchResult NoMatch() {
    return {.status = MatchStatus::NoMatch};
}

MatchResult Spoilt(Undefined why = Undefined::Other) {
    return {.status = MatchStatus::Undefined, .undefined = why};
}

} // namespace

Impedance ParallelImpedance(Impedance z1, Impedance z2) {
    return Arithmetic().Parallel(z1, z2);
}

double Omega(double f) {
    return (2 * Pi) * f;
}

double CapReactance(double C, double f) {
    return Network(f).Cap(C);
}

double IndReactance(double L, double f) {
    return Network(f).Ind(L);
}

Impedance Q1OutputImpedance(const Q1Parameters& q1, double f) {
    return Network(f).Q1Output(q1);
}

Impedance LoadImpedance(double C, double L, double Rin, double Xin, double f) {
    return Network(f).Load(C, L, Rin, Xin);
}

Impedance SourceImpedance(const Q1Parameters& q1, double rfc, double f) {
    return Network(f).Source(q1, rfc);
}

SizingOutcome SizeRfcLC(const Q1Parameters& q1, double Rin, double Xin, double f) {
    if (const Undefined why = ZeroDivisorIn(q1, f, Xin, Undefined::ZeroXin);
        why != Undefined::None) {
        return Unsized(why);
    }
    Network n(f);
    SizingResult s;
    // A choke of ten times Q1's output impedance hardly loads the collector.
    const Impedance o = n.Q1Output(q1);
    s.rfc = n.Div(10 * std::sqrt(o.R * o.R + o.X * o.X), n.w * 0.001);
    // C's reactance is -2 Xp, twice the parallel-form reactance of Q2's input, opposite in sign.
    const double Xp = n.Div(Rin * Rin + Xin * Xin, Xin);
    s.C = n.Div(0.5e6, n.w * Xp);
    // A capacitive input needs no more capacitance across it: C is all but left out.
    if (Xin < 0) {
        s.C = 0.0001;
    }
    // L takes the input reactance away and adds seven times the resistance C leaves.
    const Impedance q2 = n.Q2WithC(Rin, Xin, n.Cap(s.C));
    s.L = n.Div(7 * q2.R - Xin, n.w * 0.001);
    if (!n.ok()) {
        return Unsized(Undefined::Other);
    }
    return {.result = s};
}

namespace {

// Both roots of XA^2 = T share every step but the sign of XA and the verdict on XB: the first
// (capacitive series arm) is the one the window reports, where a shunt arm with XB > 0 is no
// match; the second is a match wherever its C1 and C2 both come out positive.
enum class MatchRootChoice { First, Second };

MatchResult MatchRoot(MatchRootChoice root, const Q1Parameters& q1, double Lpar, double f,
                      double rfc, double C, double L, double Rin, double Xin) {
    // Rin == 0 makes R == 0, the divisor of T.
    if (const Undefined why = ZeroDivisorIn(q1, f, Rin, Undefined::ZeroRin);
        why != Undefined::None) {
        return Spoilt(why);
    }
    // Each verdict below is taken only on values that are all defined, so an overflow anywhere
    // before it is reported as such and never passes for "no match".
    Network n(f);
    const double XLpar = n.Ind(Lpar);
    const Impedance load = n.Load(C, L, Rin, Xin);
    const Impedance source = n.Source(q1, rfc);
    const double R = load.R, X = load.X, Rs = source.R, Xs = source.X;

    // The real part of jXB || (R + jX) = Rs - jXA: XA^2 = Rs ((R^2 + X^2) / R - Rs).
    const double T = n.Div(Rs * (X * X) + Rs * (R * R) - R * (Rs * Rs), R);
    if (!n.ok()) {
        return Spoilt();
    }
    if (T <= 0) {
        return NoMatch();
    }
    // The series arm is capacitive as a whole; its imaginary part then fixes the shunt arm.
    const double XA = root == MatchRootChoice::First ? -std::sqrt(T) : std::sqrt(T);
    const double XB = -n.Div(R * Rs + X * XA, XA + X);
    if (!n.ok()) {
        return Spoilt();
    }
    if (root == MatchRootChoice::First && XB > 0) {
        return NoMatch();
    }
    // Each trimmer's own inductance and, for C1, the source's reactance eat part of its arm.
    const double C1 = n.Div(-1e6, ((XA - XLpar) - Xs) * n.w);
    const double C2 = n.Div(-1e6, (XB - XLpar) * n.w);
    if (!n.ok()) {
        return Spoilt();
    }
    if (C2 <= 0 || C1 <= 0) {
        return NoMatch();
    }
    // Node B looking back: the source through C1, across the C2 arm; the conjugate of the load.
    const Impedance eq = n.Parallel({Rs, (Xs + n.Cap(C1)) + XLpar}, {0, n.Cap(C2) + XLpar});
    if (!n.ok()) {
        return Spoilt();
    }
    return {.status = MatchStatus::Matched,
            .C1 = C1,
            .C2 = C2,
            .Req = eq.R,
            .Xeq = eq.X,
            .R = R,
            .X = X,
            .XA = XA,
            .XB = XB};
}

} // namespace

MatchResult MatchC1C2(const Q1Parameters& q1, double Lpar, double f, double rfc, double C, double L,
                      double Rin, double Xin) {
    return MatchRoot(MatchRootChoice::First, q1, Lpar, f, rfc, C, L, Rin, Xin);
}

MatchResult SecondMatch(const Q1Parameters& q1, double Lpar, double f, double rfc, double C,
                        double L, double Rin, double Xin) {
    return MatchRoot(MatchRootChoice::Second, q1, Lpar, f, rfc, C, L, Rin, Xin);
}

} // namespace tarvosel
