#pragma once

// Private to calc/: the guarded arithmetic and the network's elements, shared by the design at
// one frequency and the response over a band so that a reactance is formed in one way only.

#include "calc/circuit.h"

#include <cmath>

namespace tarvosel::detail {

// Arithmetic that remembers whether all it produced were finite doubles. It never divides by
// zero or by a non-finite number: such a quotient marks the calculation spoilt and yields 0.
// Infinities and NaNs survive sums, products and square roots and are lost only in a quotient
// (x / inf == 0) or a comparison (NaN <= 0 is false), so watching every quotient, every
// reactance and every value a step hands on is enough to catch any overflow on the way.
class Arithmetic {
public:
    bool ok() const { return ok_; }

    double checked(double v) {
        ok_ &= std::isfinite(v);
        return v;
    }

    double quotient(double n, double d) {
        if (d == 0 || !std::isfinite(d)) {
            ok_ = false;
            return 0;
        }
        return checked(n / d);
    }

    // Z1 * Z2 / (Z1 + Z2) in real arithmetic. Every sum and product reads the same with Z1 and
    // Z2 swapped, so the result is symmetric bit for bit.
    Impedance parallel(Impedance z1, Impedance z2) {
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
        return {quotient(z1.R * S2 + z2.R * S1, D), quotient(z1.X * S2 + z2.X * S1, D)};
    }

    // As parallel, also where a lossy part of Q far below any real part takes the squares
    // beyond the doubles though the combination is finite: there the smaller over one plus its
    // ratio to the larger.
    Impedance parallelOfLossy(Impedance z1, Impedance z2) {
        const double sr = z1.R + z2.R, sx = z1.X + z2.X;
        if (!std::isfinite(sr * sr + sx * sx) && std::isfinite(sr) && std::isfinite(sx)) {
            return large(z1, z2);
        }
        return parallel(z1, z2);
    }

private:
    // Z1 Z2 / (Z1 + Z2) as s / (1 + s / l), s the smaller by modulus; each quotient by Smith's
    // method, which forms no square.
    Impedance large(Impedance z1, Impedance z2) {
        const bool first = std::fmax(std::fabs(z1.R), std::fabs(z1.X)) <=
                           std::fmax(std::fabs(z2.R), std::fabs(z2.X));
        const Impedance s = first ? z1 : z2, l = first ? z2 : z1;
        const Impedance ratio = divided(s, l);
        return divided(s, {1 + ratio.R, ratio.X});
    }

    Impedance divided(Impedance a, Impedance b) {
        if (std::fabs(b.R) >= std::fabs(b.X)) {
            const double r = b.X / b.R, d = b.R + b.X * r;
            return {checked((a.R + a.X * r) / d), checked((a.X - a.R * r) / d)};
        }
        const double r = b.R / b.X, d = b.R * r + b.X;
        return {checked((a.R * r + a.X) / d), checked((a.X * r - a.R) / d)};
    }

    bool ok_ = true;
};

// The elements of the network at one frequency; sizing, matching and the response all work
// through it.
class Network : public Arithmetic {
public:
    explicit Network(double f)
        : omega(checked(Omega(f))) {}

    const double omega; // 1e6 rad/s

    double capReactance(double C) { return quotient(-1e6, omega * C); }
    double indReactance(double L) { return checked(0.001 * (omega * L)); }

    // The components whose reactance at this frequency is X: a capacitor for X < 0, else an
    // inductor (zero for X == 0).
    double capacitanceFor(double X) { return quotient(-1e6, X * omega); } // pF
    double inductanceFor(double X) { return quotient(X, 0.001 * omega); } // nH

    // A part of unloaded Q as its reactance with the loss in series, R = |X| / Q (a negative
    // value still loses power). An ideal part (Q == 0) has R exactly 0, so that a lossless
    // network adds nothing to its real parts.
    Impedance lossyInd(double L, double Q) {
        const double X = indReactance(L);
        return {Q == 0 ? 0 : quotient(std::abs(X), Q), X};
    }
    Impedance lossyCap(double C, double Q) {
        const double X = capReactance(C);
        return {Q == 0 ? 0 : quotient(std::abs(X), Q), X};
    }

    // An inductor of unloaded Q with its winding capacitance across it, where it resonates by
    // itself at srf MHz; srf == 0 is none, and the bits are those of lossyInd.
    Impedance realInd(double L, double Q, double srfMHz) {
        const Impedance z = lossyInd(L, Q);
        if (srfMHz == 0) {
            return z;
        }
        return parallel(z, {0, capReactance(selfCapacitance(L, srfMHz))});
    }
    double selfCapacitance(double L, double srfMHz) {
        const double w = checked(Omega(srfMHz));
        return quotient(1e9, (w * w) * L);
    }

    // A resistance of exactly 0 leaves the sum's real part as it was, -0 included.
    Impedance series(Impedance a, Impedance b) {
        return {b.R == 0 ? a.R : checked(a.R + b.R), a.X + b.X};
    }

    Impedance q1Output(const Q1Parameters& q1) {
        if (q1.model == Q1Model::Series) {
            return {q1.RL, q1.XL};
        }
        // RL across the output capacitance, then the collector lead in series.
        Impedance z = parallel({q1.RL, 0}, {0, capReactance(q1.CL)});
        z.X = checked(z.X + indReactance(q1.Ls));
        return z;
    }

    // The choke sits on the collector too, so C1 sees it in parallel with Q1's output.
    Impedance sourceImpedance(const Q1Parameters& q1, double rfc) {
        return parallel(q1Output(q1), {0, indReactance(rfc)});
    }

    // Q2's input with C across it.
    Impedance q2WithC(double Rin, double Xin, double XC) { return parallel({Rin, Xin}, {0, XC}); }

    // qC and qL are the unloaded Q of C and L, 0 for ideal parts.
    Impedance loadImpedance(double C, double L, double Rin, double Xin, double qC = 0,
                            double qL = 0, double srfL = 0) {
        const Impedance c = lossyCap(C, qC);
        const Impedance z =
            series(qC > 0 ? parallelOfLossy({Rin, Xin}, c) : parallel({Rin, Xin}, c),
                   realInd(L, qL, srfL));
        return {z.R, checked(z.X)};
    }
};

// A reactance given at the design frequency is a fixed inductor (X >= 0) or capacitor (X < 0);
// this is its reactance at another frequency, formed from the component as every other one is.
class Rescaled {
public:
    Rescaled(double fDesign, Network& at)
        : design_(fDesign)
        , at_(at) {}

    double operator()(double X) {
        return X < 0 ? at_.capReactance(design_.capacitanceFor(X))
                     : at_.indReactance(design_.inductanceFor(X));
    }
    bool ok() const { return design_.ok(); }

private:
    Network design_;
    Network& at_;
};

} // namespace tarvosel::detail
