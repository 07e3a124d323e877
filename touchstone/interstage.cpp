#include "touchstone/interstage.h"

#include <cmath>

namespace tarvosel {

namespace {

// Chain matrix [A B; C D].
struct Abcd {
    Complex a, b, c, d;
};

Abcd operator*(const Abcd& x, const Abcd& y) {
    return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c,
            x.c * y.b + x.d * y.d};
}

Abcd Shunt(Complex z) {
    return {1, 0, 1.0 / z, 1};
}
Abcd Series(Complex z) {
    return {1, z, 0, 1};
}

TwoPortS SOf(const Abcd& m, double r) {
    const Complex b = m.b / r, c = m.c * r;
    const Complex den = m.a + b + c + m.d;
    return {(m.a + b - c - m.d) / den, 2.0 / den, 2.0 * (m.a * m.d - m.b * m.c) / den,
            (-m.a + b - c + m.d) / den};
}

TwoPortS At50(const NetworkData& data, const TwoPortS& s) {
    return data.referenceOhm == 50 ? s : Renormalise(s, data.referenceOhm, data.referenceOhm, 50);
}

} // namespace

TwoPortS InterstageS(const Design& d, double fMHz, double r) {
    const Complex jLpar(0, IndReactance(d.Lpar, fMHz));
    const Abcd m = Shunt({0, IndReactance(d.rfc, fMHz)}) *
                   Series(Complex(0, CapReactance(d.C1, fMHz)) + jLpar) *
                   Shunt(Complex(0, CapReactance(d.C2, fMHz)) + jLpar) *
                   Series({0, IndReactance(d.L, fMHz)}) * Shunt({0, CapReactance(d.C, fMHz)});
    return SOf(m, r);
}

std::string InterstageS2p(const Design& d, double fLow, double fHigh, int points) {
    std::vector<double> fHz;
    std::vector<TwoPortS> s;
    for (int i = 0; i < points; ++i) {
        const double f = i == points - 1
                             ? fHigh
                             : fLow + (fHigh - fLow) * (points > 1 ? i / double(points - 1) : 0);
        fHz.push_back(f * 1e6);
        s.push_back(InterstageS(d, f));
    }
    return WriteS2p(fHz, s,
                    "Tarvosel: rete interstadio, porta 1 verso Q1, porta 2 verso Q2\n"
                    "rfc " +
                        SixDigits(d.rfc) + " nH, C1 " + SixDigits(d.C1) + " pF, C2 " +
                        SixDigits(d.C2) + " pF, Lpar " + SixDigits(d.Lpar) + " nH, L " +
                        SixDigits(d.L) + " nH, C " + SixDigits(d.C) + " pF");
}

ChainPoint ChainAt(const NetworkData& q1, const NetworkData& q2, const TwoPortS& net, Complex gs,
                   Complex gl, double fMHz) {
    ChainPoint p;
    p.fMHz = fMHz;
    const InterpolationOutcome a = SAt(q1, fMHz * 1e6);
    const InterpolationOutcome b = SAt(q2, fMHz * 1e6);
    if (!a.ok || !b.ok || q1.ports != 2 || q2.ports != 2) {
        return p;
    }
    const TwoPortS s1 = At50(q1, a.s), s2 = At50(q2, b.s);
    const TwoPortS netQ2 = Cascade(net, s2);
    const TwoPortS q1Net = Cascade(s1, net);
    const Complex feed = GammaOut(q1Net, gs); // the source Q2 sees
    p.gtChain = TransducerGain(Cascade(q1Net, s2), gs, gl);
    p.gaQ1 = AvailableGain(s1, gs);
    p.gtQ2 = TransducerGain(s2, feed, gl);
    p.gammaInQ1 = std::abs(GammaIn(s1, GammaIn(netQ2, gl)));
    p.gammaOutQ2 = std::abs(GammaOut(s2, feed));
    p.ok = std::isfinite(p.gtChain) && std::isfinite(p.gaQ1) && std::isfinite(p.gtQ2) &&
           std::isfinite(p.gammaInQ1) && std::isfinite(p.gammaOutQ2);
    return p;
}

ChainPoint ChainAt(const NetworkData& q1, const NetworkData& q2, const Design& design, Complex gs,
                   Complex gl, double fMHz) {
    return ChainAt(q1, q2, InterstageS(design, fMHz), gs, gl, fMHz);
}

} // namespace tarvosel
