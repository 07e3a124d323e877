/*
 * Small-signal algebra of two-ports: turns Z, Y, H and G parameters into S, moves S to another
 * reference resistance, and derives reflections, stability, conjugate match and gains from S. The
 * matrix conversions share one pattern: scale the parameters to the port resistances, form two 2x2
 * matrices and multiply one by the inverse of the other. H and G use closed formulas instead.
 * Everything is a pure function of its arguments, and the gain and match functions expect
 * reflections at the same reference as the S they are given.
 */
#include "touchstone/twoport.h"

#include <cmath>

namespace tarvosel {

namespace {

struct M2 {
    Complex a, b, c, d; // [a b; c d]
};

M2 Mul(const M2& x, const M2& y) {
    return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c,
            x.c * y.b + x.d * y.d};
}

// Needs a non-zero determinant; nothing here tests for it.
M2 Inverse(const M2& m) {
    const Complex det = m.a * m.d - m.b * m.c;
    return {m.d / det, -m.b / det, -m.c / det, m.a / det};
}

M2 Of(const TwoPortN& n) {
    return {n.n11, n.n12, n.n21, n.n22};
}
// TwoPortS lists s21 before s12 while M2 runs along the rows, hence c before b. Swapping them
// would exchange forward and reverse transmission.
TwoPortS SOf(const M2& m) {
    return {m.a, m.c, m.b, m.d};
}
M2 Of(const TwoPortS& s) {
    return {s.s11, s.s12, s.s21, s.s22};
}

// The squared magnitude, so a power ratio: 3 + 4i gives 25.
double Norm(Complex c) {
    return c.real() * c.real() + c.imag() * c.imag();
}

} // namespace

TwoPortS SFromZ(const TwoPortN& z, double r1, double r2, bool normalised) {
    M2 zn = Of(z);
    // Each element is divided by the root of the product of its two ports' resistances: with r1 =
    // 25 and r2 = 100 the divisors are 25, 50 and 100.
    if (!normalised) {
        const double r12 = std::sqrt(r1 * r2);
        zn = {zn.a / r1, zn.b / r12, zn.c / r12, zn.d / r2};
    }
    // S = (z − 1)(z + 1)⁻¹
    const M2 minus{zn.a - 1.0, zn.b, zn.c, zn.d - 1.0};
    const M2 plus{zn.a + 1.0, zn.b, zn.c, zn.d + 1.0};
    return SOf(Mul(minus, Inverse(plus)));
}

TwoPortS SFromY(const TwoPortN& y, double r1, double r2, bool normalised) {
    M2 yn = Of(y);
    if (!normalised) {
        const double r12 = std::sqrt(r1 * r2);
        yn = {yn.a * r1, yn.b * r12, yn.c * r12, yn.d * r2};
    }
    // S = (1 − y)(1 + y)⁻¹
    const M2 minus{1.0 - yn.a, -yn.b, -yn.c, 1.0 - yn.d};
    const M2 plus{1.0 + yn.a, yn.b, yn.c, 1.0 + yn.d};
    return SOf(Mul(minus, Inverse(plus)));
}

TwoPortS SFromH(const TwoPortN& h, double r1, double r2, bool normalised) {
    Complex h11 = h.n11, h12 = h.n12, h21 = h.n21, h22 = h.n22;
    // h11 is an impedance at port 1 and h22 an admittance at port 2; h12 and h21 are plain ratios,
    // which change only when r1 and r2 differ.
    if (!normalised) {
        const double k = std::sqrt(r2 / r1);
        h11 /= r1;
        h12 *= k;
        h21 *= k;
        h22 *= r2;
    }
    // The minus on h21 comes from the current counted into port 2. A direct through has h12 = 1,
    // h21 = -1 and zeros elsewhere, so d = 2 and both transmissions come out as 1.
    const Complex d = (h11 + 1.0) * (h22 + 1.0) - h12 * h21;
    return {((h11 - 1.0) * (h22 + 1.0) - h12 * h21) / d, -2.0 * h21 / d, 2.0 * h12 / d,
            ((1.0 + h11) * (1.0 - h22) + h12 * h21) / d};
}

TwoPortS SFromG(const TwoPortN& g, double r1, double r2, bool normalised) {
    Complex g11 = g.n11, g12 = g.n12, g21 = g.n21, g22 = g.n22;
    // The dual of H: g11 is an admittance and g22 an impedance, so the factors are inverted.
    if (!normalised) {
        const double k = std::sqrt(r1 / r2);
        g11 *= r1;
        g12 *= k;
        g21 *= k;
        g22 /= r2;
    }
    const Complex d = (1.0 + g11) * (1.0 + g22) - g12 * g21;
    return {((1.0 - g11) * (1.0 + g22) + g12 * g21) / d, 2.0 * g21 / d, -2.0 * g12 / d,
            ((1.0 + g11) * (g22 - 1.0) - g12 * g21) / d};
}

// Only s11 carries meaning; the rest is zero. 100 ohm at r = 50 gives 1/3.
TwoPortS OnePortSFromZ(Complex z, double r) {
    const Complex zn = z / r;
    return {(zn - 1.0) / (zn + 1.0), 0, 0, 0};
}

TwoPortS OnePortSFromY(Complex y, double r) {
    const Complex yn = y * r;
    return {(1.0 - yn) / (1.0 + yn), 0, 0, 0};
}

// Both ports end at the same reference, even when r1 and r2 differ. A port already at it has p = 1
// and q = 0. From 25 to 100 ohm p = 1.25 and q = -0.75, so a matched port becomes -0.6, which is
// (25 - 100) / (25 + 100).
TwoPortS Renormalise(const TwoPortS& s, double r1, double r2, double to) {
    // Waves at the new references from those at the old: a' = (P + Q·S)a, b' = (Q + P·S)a.
    const auto p = [to](double r) { return (r + to) / (2 * std::sqrt(r * to)); };
    const auto q = [to](double r) { return (r - to) / (2 * std::sqrt(r * to)); };
    const M2 S = Of(s);
    const M2 P{p(r1), 0, 0, p(r2)};
    const M2 Q{q(r1), 0, 0, q(r2)};
    const M2 QS = Mul(Q, S);
    const M2 PS = Mul(P, S);
    const M2 A{P.a + QS.a, QS.b, QS.c, P.d + QS.d};
    const M2 B{Q.a + PS.a, PS.b, PS.c, Q.d + PS.d};
    return SOf(Mul(B, Inverse(A)));
}

// Both ports must share r. There is no Z when 1 − S is singular, as for a direct through.
TwoPortN ZFromS(const TwoPortS& s, double r) {
    // z = (1 + S)(1 − S)⁻¹
    const M2 S = Of(s);
    const M2 plus{1.0 + S.a, S.b, S.c, 1.0 + S.d};
    const M2 minus{1.0 - S.a, -S.b, -S.c, 1.0 - S.d};
    const M2 z = Mul(plus, Inverse(minus));
    return {z.a * r, z.c * r, z.b * r, z.d * r};
}

// What port 2 shows with gs on port 1; with no reverse transmission it is s22 whatever the source.
// GammaIn is the mirror image.
Complex GammaOut(const TwoPortS& s, Complex gs) {
    return s.s22 + s.s12 * s.s21 * gs / (1.0 - s.s11 * gs);
}

Complex GammaIn(const TwoPortS& s, Complex gl) {
    return s.s11 + s.s12 * s.s21 * gl / (1.0 - s.s22 * gl);
}

// The inverse of GammaOf: 0.2 at 50 ohm gives 75. An open circuit, gamma = 1, divides by zero.
Complex ImpedanceOf(Complex gamma, double r) {
    return r * (1.0 + gamma) / (1.0 - gamma);
}

Complex GammaOf(Complex z, double r) {
    return (z - r) / (z + r);
}

Stability StabilityOf(const TwoPortS& s) {
    Stability st;
    const Complex delta = s.s11 * s.s22 - s.s12 * s.s21;
    const double loop = std::abs(s.s12 * s.s21);
    st.deltaMag = std::abs(delta);
    const double n11 = Norm(s.s11), n22 = Norm(s.s22);
    st.K = (1 - n11 - n22 + st.deltaMag * st.deltaMag) / (2 * loop);
    st.mu = (1 - n11) / (std::abs(s.s22 - delta * std::conj(s.s11)) + loop);
    st.muPrime = (1 - n22) / (std::abs(s.s11 - delta * std::conj(s.s22)) + loop);
    // K alone is not enough: s11 = s22 = 2 with no reverse transmission gives K = +infinity, but
    // |delta| = 4 rules it out. Either mu above 1 is sufficient by itself.
    st.unconditional = (st.K > 1 && st.deltaMag < 1) || st.mu > 1 || st.muPrime > 1;
    return st;
}

namespace {

// The root of C·Γ² − B·Γ + C* = 0 inside the unit circle.
Complex MatchedGamma(double b, Complex c) {
    // With c zero the quadratic formula would divide by zero; the equation's finite root is then
    // 0.
    if (std::abs(c) == 0) {
        return 0;
    }
    // Rounding can push the discriminant slightly below zero at the stability limit, so it is
    // clamped.
    const double root = std::sqrt(std::fmax(0.0, b * b - 4 * Norm(c)));
    // The two roots have magnitudes whose product is 1, so the smaller is wanted: b = 1.25 and c =
    // 0.5 give 0.5, the other being 2.
    return (b > 0 ? b - root : b + root) / (2.0 * c);
}

} // namespace

// Tried only for an unconditionally stable device; otherwise the result is returned as
// constructed. Without reverse transmission the source comes out as the conjugate of s11 and the
// load as that of s22.
ConjugateMatch SimultaneousConjugate(const TwoPortS& s) {
    ConjugateMatch m;
    if (!StabilityOf(s).unconditional) {
        return m;
    }
    const Complex delta = s.s11 * s.s22 - s.s12 * s.s21;
    const double d2 = Norm(delta);
    const double b1 = 1 + Norm(s.s11) - Norm(s.s22) - d2;
    const double b2 = 1 + Norm(s.s22) - Norm(s.s11) - d2;
    m.gammaSource = MatchedGamma(b1, s.s11 - delta * std::conj(s.s22));
    m.gammaLoad = MatchedGamma(b2, s.s22 - delta * std::conj(s.s11));
    m.exists = std::abs(m.gammaSource) < 1 && std::abs(m.gammaLoad) < 1;
    return m;
}

// A power ratio, not dB. With gs = gl = 0 it is |s21|²; a fully reflecting source or load makes it
// 0.
double TransducerGain(const TwoPortS& s, Complex gs, Complex gl) {
    const Complex d = (1.0 - s.s11 * gs) * (1.0 - s.s22 * gl) - s.s12 * s.s21 * gs * gl;
    return Norm(s.s21) * (1 - Norm(gs)) * (1 - Norm(gl)) / Norm(d);
}

// The gain with the load conjugately matched to GammaOut, so it depends on the source alone. It
// needs |gout| below 1, or the denominator is zero or negative.
double AvailableGain(const TwoPortS& s, Complex gs) {
    const Complex gout = GammaOut(s, gs);
    return Norm(s.s21) * (1 - Norm(gs)) / (Norm(1.0 - s.s11 * gs) * (1 - Norm(gout)));
}

// Port 2 of a feeds port 1 of b, both at one reference. Dividing by d sums the reflections
// bouncing between them: 0.5 against 0.5 gives d = 0.75.
TwoPortS Cascade(const TwoPortS& a, const TwoPortS& b) {
    const Complex d = 1.0 - a.s22 * b.s11;
    return {a.s11 + a.s12 * a.s21 * b.s11 / d, a.s21 * b.s21 / d, a.s12 * b.s12 / d,
            b.s22 + b.s21 * b.s12 * a.s22 / d};
}

} // namespace tarvosel
