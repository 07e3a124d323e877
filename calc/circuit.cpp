#include "calc/circuit.h"

#include "calc/network.h"

#include <cmath>
#include <optional>

namespace tarvosel {

namespace {

using detail::Arithmetic;
using detail::Network;

// The first input that alone makes a divisor zero, in the order the formulas meet them: f, CL
// in the parallel model, then `last` (Xin for the sizing, Rin for the match).
// Done where no input alone is to blame.
Outcome ZeroDivisorIn(const Q1Parameters& q1, double f, double last, Outcome lastCause) {
    if (f == 0) {
        return Outcome::ZeroFrequency;
    }
    if (q1.model == Q1Model::Parallel && q1.CL == 0) {
        return Outcome::ZeroCL;
    }
    if (last == 0) {
        return lastCause;
    }
    return Outcome::Done;
}

SizingOutcome Unsized(Outcome why) {
    return {.outcome = why};
}

MatchResult NoMatch() {
    return {.outcome = Outcome::NoMatch};
}

MatchResult Spoilt(Outcome why = Outcome::Other) {
    return {.outcome = why};
}

} // namespace

Impedance ParallelImpedance(Impedance z1, Impedance z2) {
    return Arithmetic().parallel(z1, z2);
}

double Omega(double f) {
    return (2 * Pi) * f;
}

double CapReactance(double C, double f) {
    return Network(f).capReactance(C);
}

double IndReactance(double L, double f) {
    return Network(f).indReactance(L);
}

double SeriesResonanceMHz(double L, double C) {
    // 0.001 omega L = 1e6 / (omega C), omega in 1e6 rad/s.
    return std::sqrt(1e9 / (L * C)) / (2 * Pi);
}

Impedance Q1OutputImpedance(const Q1Parameters& q1, double f) {
    return Network(f).q1Output(q1);
}

Impedance LoadImpedance(double C, double L, double Rin, double Xin, double f) {
    return Network(f).loadImpedance(C, L, Rin, Xin);
}

Impedance SourceImpedance(const Q1Parameters& q1, double rfc, double f) {
    return Network(f).sourceImpedance(q1, rfc);
}

SizingOutcome SizeRfcLC(const Q1Parameters& q1, double Rin, double Xin, double f) {
    if (const Outcome why = ZeroDivisorIn(q1, f, Xin, Outcome::ZeroXin); why != Outcome::Done) {
        return Unsized(why);
    }
    Network n(f);
    SizingResult s;
    // A choke of ten times Q1's output impedance hardly loads the collector.
    const Impedance o = n.q1Output(q1);
    s.rfc = n.quotient(10 * std::sqrt(o.R * o.R + o.X * o.X), n.omega * 0.001);
    // C's reactance is -2 Xp, twice the parallel-form reactance of Q2's input, opposite in sign.
    const double Xp = n.quotient(Rin * Rin + Xin * Xin, Xin);
    s.C = n.quotient(0.5e6, n.omega * Xp);
    // A capacitive input needs no more capacitance across it: C is all but left out.
    if (Xin < 0) {
        s.C = ZeroCReplacement;
    }
    // L takes the input reactance away and adds seven times the resistance C leaves.
    const Impedance q2 = n.q2WithC(Rin, Xin, n.capReactance(s.C));
    s.L = n.quotient(7 * q2.R - Xin, n.omega * 0.001);
    if (!n.ok()) {
        return Unsized(Outcome::Other);
    }
    return {.result = s};
}

namespace {

// Both roots of XA^2 = T share every step but the sign of XA and the verdict on XB: the first
// (capacitive series arm) is the one the window reports, where a shunt arm with XB > 0 is no
// match; the second is a match wherever its C1 and C2 both come out positive.
// windowRule: the first root with XB > 0 is no match, before its trimmers are computed.
struct Solved {
    MatchResult match;
    // T > 0 and C1, C2 defined: match holds them, XA and XB, whatever its outcome.
    bool rooted = false;
    // The first root's XB > 0, which the window's rule refuses: solved on all the same.
    bool windowRefuses = false;
};

// The steps both roots share, up to T, and the arithmetic's state after them; early is the result
// where they end the match before either root.
struct Shared {
    explicit Shared(double f)
        : n(f) {}
    Network n;
    double XLpar = 0, R = 0, X = 0, Rs = 0, Xs = 0, T = 0;
    std::optional<MatchResult> early;
};

Shared SolveShared(const Q1Parameters& q1, double Lpar, double f, double rfc, double C, double L,
                   double Rin, double Xin) {
    Shared s(f);
    // Rin == 0 makes R == 0, the divisor of T.
    if (const Outcome why = ZeroDivisorIn(q1, f, Rin, Outcome::ZeroRin); why != Outcome::Done) {
        s.early = Spoilt(why);
        return s;
    }
    // Each verdict below is taken only on values that are all defined, so an overflow anywhere
    // before it is reported as such and never passes for "no match".
    Network& n = s.n;
    s.XLpar = n.indReactance(Lpar);
    const Impedance load = n.loadImpedance(C, L, Rin, Xin);
    const Impedance source = n.sourceImpedance(q1, rfc);
    const double R = load.R, X = load.X, Rs = source.R, Xs = source.X;
    s.R = R;
    s.X = X;
    s.Rs = Rs;
    s.Xs = Xs;

    // The real part of jXB || (R + jX) = Rs - jXA: XA^2 = Rs ((R^2 + X^2) / R - Rs).
    s.T = n.quotient(Rs * (X * X) + Rs * (R * R) - R * (Rs * Rs), R);
    if (!n.ok()) {
        s.early = Spoilt();
    } else if (s.T <= 0) {
        s.early = NoMatch();
    }
    return s;
}

// One root from the shared steps, on its own copy of their arithmetic.
Solved SolveRoot(MatchRootChoice root, bool windowRule, const Shared& shared) {
    if (shared.early) {
        return {*shared.early};
    }
    Network n = shared.n;
    const double XLpar = shared.XLpar, R = shared.R, X = shared.X, Rs = shared.Rs, Xs = shared.Xs,
                 T = shared.T;
    // The series arm is capacitive as a whole; its imaginary part then fixes the shunt arm.
    const double XA = root == MatchRootChoice::First ? -std::sqrt(T) : std::sqrt(T);
    const double XB = -n.quotient(R * Rs + X * XA, XA + X);
    if (!n.ok()) {
        return {Spoilt()};
    }
    const bool windowRefuses = root == MatchRootChoice::First && XB > 0;
    if (windowRule && windowRefuses) {
        return {NoMatch()};
    }
    // Each trimmer's own inductance and, for C1, the source's reactance eat part of its arm.
    const double C1 = n.quotient(-1e6, ((XA - XLpar) - Xs) * n.omega);
    const double C2 = n.quotient(-1e6, (XB - XLpar) * n.omega);
    if (!n.ok()) {
        return {Spoilt(), false, windowRefuses};
    }
    MatchResult values{.C1 = C1, .C2 = C2, .R = R, .X = X, .XA = XA, .XB = XB};
    if (C2 <= 0 || C1 <= 0 || windowRefuses) {
        return {values, true, windowRefuses};
    }
    // Node B looking back: the source through C1, across the C2 arm; the conjugate of the load.
    const Impedance eq =
        n.parallel({Rs, (Xs + n.capReactance(C1)) + XLpar}, {0, n.capReactance(C2) + XLpar});
    if (!n.ok()) {
        return {Spoilt()};
    }
    values.outcome = Outcome::Done;
    values.Req = eq.R;
    values.Xeq = eq.X;
    return {values, true};
}

// The window's verdict on a root solved without its rule, as MatchRoot gives it.
MatchResult WindowMatch(const Solved& s) {
    if (s.windowRefuses) {
        return NoMatch();
    }
    return s.match.done() ? s.match : MatchResult{.outcome = s.match.outcome};
}

// A root solved without the window's rule, as MatchRoots reports it; none where it has no
// report.
std::optional<RootReport> ReportOf(MatchRootChoice root, const Solved& s) {
    if (!s.rooted) {
        return std::nullopt;
    }
    const MatchResult& m = s.match;
    const bool realisable = m.C1 > 0 && m.C2 > 0;
    const RootStatus status = !realisable ? RootStatus::NotRealisable
                              : root == MatchRootChoice::First && m.XB > 0
                                  ? RootStatus::RefusedXbPositive
                                  : RootStatus::Match;
    // A realisable network whose node B the doubles cannot resolve has no defined result.
    if (status == RootStatus::Match && !m.done()) {
        return std::nullopt;
    }
    return RootReport{root, status, m.C1, m.C2, m.XB};
}

MatchResult MatchRoot(MatchRootChoice root, const Q1Parameters& q1, double Lpar, double f,
                      double rfc, double C, double L, double Rin, double Xin) {
    const MatchResult m =
        SolveRoot(root, true, SolveShared(q1, Lpar, f, rfc, C, L, Rin, Xin)).match;
    // Values only with a match, as every caller reads them.
    return m.done() ? m : MatchResult{.outcome = m.outcome};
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

std::vector<RootReport> MatchRoots(const Q1Parameters& q1, double Lpar, double f, double rfc,
                                   double C, double L, double Rin, double Xin) {
    const MatchAndRoots m = MatchWithRoots(q1, Lpar, f, rfc, C, L, Rin, Xin);
    return {m.roots().begin(), m.roots().end()};
}

MatchAndRoots MatchWithRoots(const Q1Parameters& q1, double Lpar, double f, double rfc, double C,
                             double L, double Rin, double Xin) {
    MatchAndRoots out;
    const Shared shared = SolveShared(q1, Lpar, f, rfc, C, L, Rin, Xin);
    for (const MatchRootChoice root : {MatchRootChoice::First, MatchRootChoice::Second}) {
        const Solved s = SolveRoot(root, false, shared);
        if (root == MatchRootChoice::First) {
            out.match = WindowMatch(s);
        }
        if (const std::optional<RootReport> report = ReportOf(root, s)) {
            out.reports[out.count++] = *report;
        }
    }
    return out;
}

} // namespace tarvosel
