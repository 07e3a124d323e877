#include "circuit.h"

#include <cmath>

namespace tarvosel {

namespace {

// Arithmetic that remembers whether all it produced were finite doubles. It never divides by
// zero or by a non-finite number: such a quotient marks the calculation spoilt and yields 0.
// Infinities and NaNs survive sums, products and square roots and are lost only in a quotient
// (x / inf == 0) or a comparison (NaN <= 0 is false), so watching every quotient, every
// reactance and every value a step hands on is enough to catch any overflow on the way.
class Arithmetic {
public:
    bool ok() const { return ok_; }

    double Keep(double v) {
        ok_ &= std::isfinite(v);
        return v;
    }

    double Div(double n, double d) {
        if (d == 0 || !std::isfinite(d)) {
            ok_ = false;
            return 0;
        }
        return Keep(n / d);
    }

    // Z1 * Z2 / (Z1 + Z2) in real arithmetic. Every sum and product reads the same with Z1 and
    // Z2 swapped, so the result is symmetric bit for bit.
    Impedance Parallel(Impedance z1, Impedance z2) {
        const double sr = z1.R + z2.R;
        const double sx = z1.X + z2.X;
        double D = sr * sr + sx * sx;
        // Z2 == -Z1 (two zero impedances included): both numerators cancel to 0 exactly, and
        // the combination is taken as 0 + j0 rather than refused.
        if (D == 0) {
            D = 1e-12;
        }
        const double S2 = z2.R * z2.R + z2.X * z2.X;
        const double S1 = z1.R * z1.R + z1.X * z1.X;
        return {Div(z1.R * S2 + z2.R * S1, D), Div(z1.X * S2 + z2.X * S1, D)};
    }

private:
    bool ok_ = true;
};

// The elements of the network at one frequency; sizing and matching both work through it, so a
// reactance or an impedance is formed in one way only.
class Network : public Arithmetic {
public:
    explicit Network(double f)
        : w(Keep(Omega(f))) {}

    const double w;

    double Cap(double C) { return Div(-1e6, w * C); }
    double Ind(double L) { return Keep(0.001 * (w * L)); }

    Impedance Q1Output(const Q1Parameters& q1) {
        if (q1.model == Q1Model::Series) {
            return {q1.RL, q1.XL};
        }
        // RL across the output capacitance, then the collector lead in series.
        Impedance z = Parallel({q1.RL, 0}, {0, Cap(q1.CL)});
        z.X = Keep(z.X + Ind(q1.Ls));
        return z;
    }

    // The choke sits on the collector too, so C1 sees it in parallel with Q1's output.
    Impedance Source(const Q1Parameters& q1, double rfc) {
        return Parallel(Q1Output(q1), {0, Ind(rfc)});
    }

    // Q2's input with C across it.
    Impedance Q2WithC(double Rin, double Xin, double XC) { return Parallel({Rin, Xin}, {0, XC}); }

    Impedance Load(double C, double L, double Rin, double Xin) {
        Impedance z = Q2WithC(Rin, Xin, Cap(C));
        z.X = Keep(z.X + Ind(L));
        return z;
    }
};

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
    // Inputs that alone make a divisor zero, in the order the formulas meet them.
    if (f == 0) {
        return Unsized(Undefined::ZeroFrequency);
    }
    if (q1.model == Q1Model::Parallel && q1.CL == 0) {
        return Unsized(Undefined::ZeroCL);
    }
    if (Xin == 0) {
        return Unsized(Undefined::ZeroXin);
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

MatchResult MatchC1C2(const Q1Parameters& q1, double Lpar, double f, double rfc, double C, double L,
                      double Rin, double Xin) {
    // Inputs that alone make a divisor zero, in the order the formulas meet them.
    if (f == 0) {
        return Spoilt(Undefined::ZeroFrequency);
    }
    if (q1.model == Q1Model::Parallel && q1.CL == 0) {
        return Spoilt(Undefined::ZeroCL);
    }
    if (Rin == 0) { // then R == 0, the divisor of T
        return Spoilt(Undefined::ZeroRin);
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
    const double XA = -std::sqrt(T);
    const double XB = -n.Div(R * Rs + X * XA, XA + X);
    if (!n.ok()) {
        return Spoilt();
    }
    if (XB > 0) {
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

} // namespace tarvosel
