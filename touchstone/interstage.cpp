/*
 * Models the matching network between two transistors as a product of chain matrices and judges
 * the chain that both devices form with it. A design's values become lossy impedances at one
 * frequency, then a chain matrix, then S-parameters, which go into a two-port data file or, with
 * the S of both devices, into ChainAt. ChainSweep repeats that over a band, and ChainCheckText
 * turns the sweep into Italian sentences on stability. The netlist writer takes a separate route
 * from the same design, listing the parts for ngspice without using the matrices, so a change of
 * topology has to be made in both places.
 */
#include "touchstone/interstage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace tarvosel {

namespace {

// Chain matrix [A B; C D].
struct Abcd {
    Complex a, b, c, d;
};

// Matrix product, not commutative: the left factor is the part nearer port 1.
Abcd operator*(const Abcd& x, const Abcd& y) {
    return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c,
            x.c * y.b + x.d * y.d};
}

// Divides by z, so a shunt part needs a non-zero impedance.
Abcd Shunt(Complex z) {
    return {1, 0, 1.0 / z, 1};
}
Abcd Series(Complex z) {
    return {1, z, 0, 1};
}

// With B divided and C multiplied by r the four terms are pure numbers. A series 50 ohm at r = 50
// gives a = b = d = 1, c = 0, den = 3, hence S11 = 1/3 and S21 = 2/3. The result is in the order
// S11, S21, S12, S22.
TwoPortS SOf(const Abcd& m, double r) {
    const Complex b = m.b / r, c = m.c * r;
    const Complex den = m.a + b + c + m.d;
    return {(m.a + b - c - m.d) / den, 2.0 / den, 2.0 * (m.a * m.d - m.b * m.c) / den,
            (-m.a + b - c + m.d) / den};
}

// Data already at 50 ohm pass through untouched, so no rounding is added to the file's own
// numbers.
TwoPortS At50(const NetworkData& data, const TwoPortS& s) {
    return data.referenceOhm == 50 ? s : Renormalise(s, data.referenceOhm, data.referenceOhm, 50);
}

} // namespace

// Q = 0 stands for a part without loss, not for an infinitely lossy one. The magnitude of X keeps
// the resistance positive for capacitors too: X = -100 with Q = 50 gives 2 - j100 ohm.
Complex Part(double X, double Q) {
    return {Q == 0 ? 0 : std::fabs(X) / Q, X};
}

namespace {

// The parts at one frequency, each reactance formed as calc forms it (bit for bit), the quotients
// of the winding capacitance in plain arithmetic: the chain's check forms them thousands of times
// a setting.
class PartsAt {
public:
    explicit PartsAt(double fMHz)
        : w_(Omega(fMHz)) {}

    // The factors 0.001 and 1e6 take nH and pF with the angular frequency in rad/µs to ohm: at w_
    // = 1000, 100 nH is 100 ohm and 10 pF is -100 ohm.
    double ind(double L) const { return 0.001 * (w_ * L); }
    // Zero capacitance returns 0 instead of dividing by zero; the minus sign marks the reactance
    // as capacitive.
    double cap(double C) const { return C == 0 ? 0 : -1e6 / (w_ * C); }

    // An inductor with its loss and, where it resonates by itself at srf MHz, its winding
    // capacitance across it.
    Complex choke(double L, double Q, double srfMHz) const {
        const Complex z = Part(ind(L), Q);
        if (srfMHz == 0) {
            return z;
        }
        // The winding capacitance lies across the coil together with its loss, so z already holds
        // the resistance when the two are combined.
        const double x = cap(SelfCapacitance(L, srfMHz));
        // z · jx / (z + jx)
        const double nr = -z.imag() * x, ni = z.real() * x;
        // The quotient is written out by multiplying with the conjugate of the denominator. A
        // lossless 100 ohm coil with x = -200 has nr = 20000, di = -100 and d = 10000, and comes
        // out as j200: below its own resonance the coil looks larger than it is.
        const double dr = z.real(), di = z.imag() + x, d = dr * dr + di * di;
        return {(nr * dr + ni * di) / d, (ni * dr - nr * di) / d};
    }

private:
    double w_;
};

} // namespace

// C1 and C2 come as arguments instead of from the design, so a caller can try other trimmer
// settings while the remaining values stay as designed.
InterstageParts InterstagePartsAt(const Design& d, double fMHz, double C1, double C2) {
    const PartQ& q = d.losses;
    const PartsAt at(fMHz);
    return {.rfc = at.choke(d.rfc, q.rfc, d.srf.rfc),
            .c1 = Part(at.cap(C1), q.C1),
            .c2 = Part(at.cap(C2), q.C2),
            .lpar = Part(at.ind(d.Lpar), q.Lpar),
            .L = at.choke(d.L, q.L, d.srf.L),
            .C = Part(at.cap(d.C), q.C)};
}

// The factors stand in the order a wave meets the parts from port 1 to port 2. The same lead
// impedance is added to both trimmers, once in the series arm and once in the shunt arm.
ChainMatrix InterstageChainMatrix(const Design& d, double fMHz) {
    const InterstageParts p = InterstagePartsAt(d, fMHz, d.C1, d.C2);
    const Abcd m =
        Shunt(p.rfc) * Series(p.c1 + p.lpar) * Shunt(p.c2 + p.lpar) * Series(p.L) * Shunt(p.C);
    return {m.a, m.b, m.c, m.d};
}

TwoPortS InterstageS(const Design& d, double fMHz, double r) {
    const ChainMatrix m = InterstageChainMatrix(d, fMHz);
    return SOf({m.a, m.b, m.c, m.d}, r);
}

std::string InterstageS2p(const Design& d, double fLow, double fHigh, int points) {
    std::vector<double> fHz;
    std::vector<TwoPortS> s;
    // Each point at a short decimal in Hz (a whole number of them at least), computed at the
    // frequency the file then says: "256150000", never "256149999.99999997".
    const double stepHz = points > 1 ? (fHigh - fLow) * 1e6 / (points - 1) : 1;
    for (int i = 0; i < points; ++i) {
        // The last point takes fHigh itself, not a sum that rounding could move off it. With one
        // point, that point is fHigh.
        const double f = i == points - 1
                             ? fHigh
                             : fLow + (fHigh - fLow) * (points > 1 ? i / double(points - 1) : 0);
        const double hz = ShortDecimal(f * 1e6, std::max(1.0, stepHz / 1000));
        fHz.push_back(hz);
        // S is computed from the rounded hz, not from f, so the numbers belong to the frequency
        // written beside them.
        s.push_back(InterstageS(d, hz / 1e6));
    }
    return WriteS2p(fHz, s,
                    "Tarvosel: rete interstadio, porta 1 verso Q1, porta 2 verso Q2\n"
                    "rfc " +
                        SixDigits(d.rfc) + " nH, C1 " + SixDigits(d.C1) + " pF, C2 " +
                        SixDigits(d.C2) + " pF, Lpar " + SixDigits(d.Lpar) + " nH, L " +
                        SixDigits(d.L) + " nH, C " + SixDigits(d.C) + " pF");
}

namespace {

// A value in nH, pF or MHz as SPICE's SI units.
std::string Si(double v, double scale) {
    char buffer[40];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v * scale);
    return std::string(buffer, r.ptr);
}

// Both ends are exact: i = 0 adds nothing to low and the last index returns high. From 100 to 200
// in 5 points, i = 1 gives 125; a single point gives high.
double Even(double low, double high, int i, int points) {
    return i == points - 1 ? high : low + (high - low) * (points > 1 ? i / double(points - 1) : 0);
}

} // namespace

std::string InterstageSpNetlist(const Design& d, double fLow, double fHigh, int points,
                                std::string_view dataFile) {
    // Each part from node a to node b: the component, then its loss as a resistor that follows
    // frequency (|X| / Q, Q constant; 1 Hz stands in at the operating point), where it has one.
    // A zero Lpar is a plain connection: SPICE takes no inductor of 0 H.
    std::string n = "* Tarvosel: rete interstadio come doppio bipolo, porta 1 verso Q1, porta 2 "
                    "verso Q2\n";
    n += "V1 p1 0 dc 0 ac 1 portnum 1 z0 50\n";
    n += "V2 p2 0 dc 0 ac 1 portnum 2 z0 50\n";
    const auto part = [&n](const std::string& name, bool inductor, double value, double q,
                           const std::string& a, const std::string& b) {
        const double si = value * (inductor ? 1e-9 : 1e-12);
        // The type letter is part of the name, so one name can serve an inductor and a capacitor:
        // "m" gives Lm and Cm, with losses RLm and RCm and inner nodes Lm_r and Cm_r.
        const std::string element = (inductor ? "L" : "C") + name;
        // Without loss the component ends at b directly, and no inner node is left hanging.
        const std::string mid = q == 0 ? b : element + "_r";
        n += element + " " + a + " " + mid + " " + Si(si, 1) + "\n";
        if (q != 0) {
            const std::string loss =
                inductor ? "2*pi*max(hertz,1)*" + Si(std::fabs(si), 1) + "/" + Si(q, 1)
                         : "1/(2*pi*max(hertz,1)*" + Si(std::fabs(si), 1) + "*" + Si(q, 1) + ")";
            n += "R" + element + " " + mid + " " + b + " r = {" + loss + "}\n";
        }
    };
    const PartQ& q = d.losses;
    // With a lead the trimmers end at nodes a1 and a2 and two separate inductors carry on from
    // there. Without it C1 goes straight to b and C2 straight to ground.
    const bool lpar = d.Lpar != 0;
    part("rfc", true, d.rfc, q.rfc, "p1", "0");
    part("1", false, d.C1, q.C1, "p1", lpar ? "a1" : "b");
    if (lpar) {
        part("par1", true, d.Lpar, q.Lpar, "a1", "b");
    }
    part("2", false, d.C2, q.C2, "b", lpar ? "a2" : "0");
    if (lpar) {
        part("par2", true, d.Lpar, q.Lpar, "a2", "0");
    }
    part("m", true, d.L, q.L, "b", "p2");
    part("m", false, d.C, q.C, "p2", "0");
    // The winding capacitance goes between the outer nodes of the coil, across inductor and loss
    // resistor together, which is the same circuit that choke computes.
    if (d.srf.rfc != 0) {
        n += "Csrf_rfc p1 0 " + Si(SelfCapacitance(d.rfc, d.srf.rfc), 1e-12) + "\n";
    }
    if (d.srf.L != 0) {
        n += "Csrf_L b p2 " + Si(SelfCapacitance(d.L, d.srf.L), 1e-12) + "\n";
    }
    n += ".sp lin " + std::to_string(points) + " " + Si(fLow, 1e6) + " " + Si(fHigh, 1e6) + "\n";
    n += ".control\noption numdgt=15\nset wr_singlescale\nrun\n";
    // The vectors are named in the order S11, S21, S12, S22, the order TwoPortS holds them in;
    // whoever reads dataFile depends on it.
    n += "wrdata " + std::string(dataFile) + " S_1_1 S_2_1 S_1_2 S_2_2\n";
    n += "quit 0\n.endc\n.end\n"; // batch mode ends with an error status otherwise
    return n;
}

std::vector<ChainPoint> ChainSweep(const NetworkData& q1, const NetworkData& q2,
                                   const Design& design, Complex gs, Complex gl, double fLow,
                                   double fHigh, int points) {
    std::vector<ChainPoint> sweep;
    for (int i = 0; i < points; ++i) {
        sweep.push_back(ChainAt(q1, q2, design, gs, gl, Even(fLow, fHigh, i, points)));
    }
    return sweep;
}

ChainPoint ChainAt(const NetworkData& q1, const NetworkData& q2, const TwoPortS& net, Complex gs,
                   Complex gl, double fMHz) {
    ChainPoint p;
    p.fMHz = fMHz;
    const InterpolationOutcome a = SAtMHz(q1, fMHz);
    const InterpolationOutcome b = SAtMHz(q2, fMHz);
    // Where a file has no value at this frequency, or a device is not a two-port, the point keeps
    // its frequency and ok = false, and its figures stay at 0.
    if (!a.ok || !b.ok || q1.ports != 2 || q2.ports != 2) {
        return p;
    }
    const TwoPortS s1 = At50(q1, a.s), s2 = At50(q2, b.s);
    // Cascading from both sides gives the load Q1 sees (net followed by Q2) and the source Q2 sees
    // (Q1 followed by net).
    const TwoPortS netQ2 = Cascade(net, s2);
    const TwoPortS q1Net = Cascade(s1, net);
    const Complex feed = GammaOut(q1Net, gs); // the source Q2 sees
    p.gtChain = TransducerGain(Cascade(q1Net, s2), gs, gl);
    p.gaQ1 = AvailableGain(s1, gs);
    p.gtQ2 = TransducerGain(s2, feed, gl);
    p.gammaInQ1 = std::abs(GammaIn(s1, GammaIn(netQ2, gl)));
    p.gammaOutQ2 = std::abs(GammaOut(s2, feed));
    // Power-wave reflection between Q1's output and what the interstage and Q2 present.
    const Complex zs = ImpedanceOf(GammaOut(s1, gs), 50);
    const Complex zl = ImpedanceOf(GammaIn(netQ2, gl), 50);
    // The conjugate makes a conjugate match, not equal impedances, the zero of g: zs = 10 + j20
    // with zl = 10 - j20 gives g = 0.
    const double g = std::abs((zl - std::conj(zs)) / (zl + zs));
    // g = 0 would send the logarithm to minus infinity, so a perfect match reports the cap, as
    // does a match better than the cap. g = 0.1 gives 20 dB.
    p.returnLossDb = g == 0 ? ReturnLossCapDb : std::min(-20 * std::log10(g), ReturnLossCapDb);
    // Infinite or NaN results clear ok, so ChainCheckText counts such a point as not evaluated.
    // The return loss has no part in this test.
    p.ok = std::isfinite(p.gtChain) && std::isfinite(p.gaQ1) && std::isfinite(p.gtQ2) &&
           std::isfinite(p.gammaInQ1) && std::isfinite(p.gammaOutQ2);
    return p;
}

double Db(double ratio) {
    return 10 * std::log10(ratio);
}

namespace {

// The sweep's points where `holds` is true, as runs of neighbours: "376–420, 431 e 450–500 MHz";
// empty where none.
template <class Holds> std::string Runs(const std::vector<ChainPoint>& sweep, Holds holds) {
    std::vector<std::string> runs;
    // The index moves in the body: by one past a point that fails, or past the whole run once its
    // end is found. A run of one point is printed as a single frequency.
    for (std::size_t i = 0; i < sweep.size();) {
        if (!holds(sweep[i])) {
            ++i;
            continue;
        }
        std::size_t last = i;
        while (last + 1 < sweep.size() && holds(sweep[last + 1])) {
            ++last;
        }
        runs.push_back(last == i ? SixDigits(sweep[i].fMHz)
                                 : SixDigits(sweep[i].fMHz) + "–" + SixDigits(sweep[last].fMHz));
        i = last + 1;
    }
    std::string text;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        // The last item is joined with " e ", the others with a comma; k = 0 is tested first, so a
        // single run gets no joiner.
        text += (k == 0 ? "" : k + 1 == runs.size() ? " e " : ", ") + runs[k];
    }
    return text.empty() ? text : text + " MHz";
}

} // namespace

std::string ChainCheckText(const std::vector<ChainPoint>& sweep) {
    const std::string q1 =
        Runs(sweep, [](const ChainPoint& p) { return p.ok && !(p.gammaInQ1 < 1); });
    const std::string q2 =
        Runs(sweep, [](const ChainPoint& p) { return p.ok && !(p.gammaOutQ2 < 1); });
    const bool missing = std::any_of(sweep.begin(), sweep.end(), [](auto& p) { return !p.ok; });
    const std::string covered = Runs(sweep, [](const ChainPoint& p) { return p.ok; });
    // Leaving here guarantees that at least one point is ok, which the dereferences of first and
    // last below rely on.
    if (covered.empty()) {
        return "Nessun punto della banda ha un valore nei file: la catena non è stata valutata.";
    }
    std::string text;
    if (q1.empty() && q2.empty()) {
        text = "|Γin| di Q1 con il carico che la rete gli presenta e |Γout| di Q2 con la "
               "sorgente che la rete gli presenta restano sotto 1 " +
               (!missing ? std::string("in tutta la banda: la catena non oscilla")
                         : "a " + covered +
                               ", dove i file hanno valori: lì la catena "
                               "non oscilla") +
               " per queste terminazioni.";
    }
    if (!q1.empty()) {
        text += "|Γin| di Q1 ≥ 1 a " + q1 +
                ": con il carico che la rete gli presenta Q1 può oscillare.";
    }
    if (!q2.empty()) {
        text += std::string(q1.empty() ? "" : " ") + "|Γout| di Q2 ≥ 1 a " + q2 +
                ": con la sorgente che la rete gli presenta Q2 può oscillare.";
    }
    // What the files leave out, named by where it lies: below the first value, between, above.
    const auto first = std::find_if(sweep.begin(), sweep.end(), [](auto& p) { return p.ok; });
    const auto last = std::find_if(sweep.rbegin(), sweep.rend(), [](auto& p) { return p.ok; });
    std::vector<std::string> out;
    if (first != sweep.begin()) {
        out.push_back("sotto " + SixDigits(first->fMHz) + " MHz");
    }
    // The base of the reverse iterator lies one past the last ok point, so inside begins and ends
    // with an ok point and the gaps found in it lie strictly between values.
    const std::vector<ChainPoint> inside(first, last.base());
    if (const std::string gaps = Runs(inside, [](const ChainPoint& p) { return !p.ok; });
        !gaps.empty()) {
        out.push_back("a " + gaps);
    }
    if (last != sweep.rbegin()) {
        out.push_back("sopra " + SixDigits(last->fMHz) + " MHz");
    }
    // For a sweep from 100 to 500 MHz with values from 200 to 400 the text ends "Non valutato
    // sotto 200 MHz e sopra 400 MHz, dove i file non hanno valori."
    for (std::size_t k = 0; k < out.size(); ++k) {
        text += (k == 0 ? " Non valutato " : k + 1 == out.size() ? " e " : ", ") + out[k];
    }
    if (!out.empty()) {
        text += ", dove i file non hanno valori.";
    }
    return text;
}

// Relies on the default 50 ohm of InterstageS, the reference to which the other overload brings
// both devices.
ChainPoint ChainAt(const NetworkData& q1, const NetworkData& q2, const Design& design, Complex gs,
                   Complex gl, double fMHz) {
    return ChainAt(q1, q2, InterstageS(design, fMHz), gs, gl, fMHz);
}

} // namespace tarvosel
