#include "touchstone/chainnoise.h"

#include "touchstone/device.h"
#include "touchstone/interstage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace tarvosel {

namespace {

bool Finite(Complex c) {
    return std::isfinite(c.real()) && std::isfinite(c.imag());
}

TwoPortS At50(const NetworkData& data, const TwoPortS& s) {
    return data.referenceOhm == 50 ? s : Renormalise(s, data.referenceOhm, data.referenceOhm, 50);
}

// The network's parts at f with the design's trimmers.
InterstageParts PartsOf(const Design& d, double fMHz) {
    return InterstagePartsAt(d, fMHz, d.C1, d.C2);
}

// F = F1 + (Fnet − 1)/G_A1 + (F2 − 1)/(G_A1 G_Anet).
double Friis(double fQ1, double gaQ1, const InterstageNoise& n) {
    return fQ1 + (n.fNetwork - 1) / gaQ1 + (n.fQ2 - 1) / (gaQ1 * n.gaNetwork);
}

double NoNumber() {
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace

InterstageNoise NoiseThrough(const ChainMatrix& m, Complex zSource, const NoiseParameters& q2) {
    // Driven by E through zSource the open output is E / (A + C Zs), behind Zout = (D Zs + B) /
    // (C Zs + A): G_A = Re Zs / (Re Zout |A + C Zs|²).
    InterstageNoise n;
    const Complex den = m.a + m.c * zSource;
    n.q2Source = (m.d * zSource + m.b) / den;
    n.gaNetwork = zSource.real() / (n.q2Source.real() * std::norm(den));
    n.fNetwork = 1 / n.gaNetwork;
    n.fQ2 = NoiseFactor(q2, n.q2Source);
    n.fNetworkQ2 = n.fNetwork + (n.fQ2 - 1) / n.gaNetwork;
    n.ok = n.gaNetwork > 0 && std::isfinite(n.fNetworkQ2) && Finite(n.q2Source);
    return n;
}

ChainMatrix ChainMatrixOf(const TwoPortS& s, double r) {
    const Complex d = 2.0 * s.s21;
    return {((1.0 + s.s11) * (1.0 - s.s22) + s.s12 * s.s21) / d,
            r * ((1.0 + s.s11) * (1.0 + s.s22) - s.s12 * s.s21) / d,
            ((1.0 - s.s11) * (1.0 - s.s22) - s.s12 * s.s21) / d / r,
            ((1.0 - s.s11) * (1.0 + s.s22) + s.s12 * s.s21) / d};
}

InterstageNoise NoiseThrough(const TwoPortS& s, Complex zSource, const NoiseParameters& q2) {
    return NoiseThrough(ChainMatrixOf(s, 50), zSource, q2);
}

namespace {

// Noise-correlation matrices in chain form, in units of 4 k T0 B.
using Correlation = std::array<std::array<Complex, 2>, 2>;

Correlation CorrelationOf(const NoiseParameters& p) {
    const Complex yOpt = 1.0 / p.zOpt;
    const Complex c12 = (p.fMin - 1) / 2 - p.rn * std::conj(yOpt);
    return {{{p.rn, c12}, {std::conj(c12), p.rn * std::norm(yOpt)}}};
}

// C + M D M^H.
Correlation PlusCarried(const Correlation& c, const ChainMatrix& m, const Correlation& d) {
    const std::array<std::array<Complex, 2>, 2> a{{{m.a, m.b}, {m.c, m.d}}};
    Correlation out = c;
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t j = 0; j < 2; ++j) {
            for (std::size_t k = 0; k < 2; ++k) {
                for (std::size_t l = 0; l < 2; ++l) {
                    out[i][j] += a[i][k] * d[k][l] * std::conj(a[j][l]);
                }
            }
        }
    }
    return out;
}

} // namespace

std::vector<NoisePoint> NoiseWithResistor(const NetworkData& bare, bool before, bool series,
                                          double ohm) {
    std::vector<NoisePoint> out;
    const double r0 = bare.noiseReferenceOhm;
    // A series resistor is a noise voltage alone, a shunt one a noise current alone.
    const ChainMatrix resistor = series ? ChainMatrix{1, ohm, 0, 1} : ChainMatrix{1, 0, 1 / ohm, 1};
    const Correlation own =
        series ? Correlation{{{ohm, 0}, {0, 0}}} : Correlation{{{0, 0}, {0, 1 / ohm}}};
    for (const NoisePoint& point : bare.noise) {
        const NoiseParametersAt at = NoiseAt(bare, point.fHz);
        Correlation c{};
        if (before) {
            c = PlusCarried(own, resistor, CorrelationOf(at.p));
        } else {
            const InterpolationOutcome s = SAt(bare, point.fHz);
            if (!s.ok) {
                continue;
            }
            c = PlusCarried(CorrelationOf(at.p), ChainMatrixOf(s.s, bare.referenceOhm), own);
        }
        const double rn = c[0][0].real();
        const double im = (c[0][1] / c[0][0]).imag();
        const double re2 = c[1][1].real() / rn - im * im;
        if (!(rn > 0) || !(re2 > 0)) {
            continue;
        }
        const Complex yOpt(std::sqrt(re2), im);
        const double fMin = 1 + 2 * (c[0][1] + rn * std::conj(yOpt)).real();
        const Complex gamma = GammaOf(1.0 / yOpt, r0);
        if (!(fMin >= 1) || !(std::abs(gamma) < 1)) {
            continue;
        }
        out.emplace_back(point.fHz, 10 * std::log10(fMin), std::abs(gamma),
                         std::arg(gamma) * 180 / Pi, rn / r0);
    }
    return out;
}

NoiseDevices NoiseDevicesOf(const NetworkData* q1, const DeviceAtF* q1At, const NetworkData* q2,
                            const DeviceAtF* q2At) {
    const auto at50 = [](const NetworkData* data, const DeviceAtF* at) {
        return data && at && data->referenceOhm != 50
                   ? GammaOf(ImpedanceOf(at->gammaTermination, data->referenceOhm), 50)
               : at ? at->gammaTermination
                    : Complex(0, 0);
    };
    return {q1, at50(q1, q1At), q2, at50(q2, q2At)};
}

ChainNoise ChainNoiseAt(const Design& design, const NoiseDevices& devices, double fMHz) {
    ChainNoise c;
    c.fMHz = fMHz;
    if (!devices.q2) {
        c.message = "Manca il file di Q2 con i dati di rumore.";
        return c;
    }
    const NoiseParametersAt q2 = NoiseAt(*devices.q2, fMHz * 1e6);
    if (!q2.ok) {
        c.message = "Q2: " + q2.message;
        return c;
    }
    c.q2 = q2.p;
    c.q2Row = q2.row;
    const SampledImpedance zs = Q1OutputAt(design, fMHz);
    if (!zs.ok || !(zs.z.R > 0)) {
        c.message = "A " + SixDigits(fMHz) +
                    " MHz l'uscita di Q1 non ha una parte reale positiva: nessuna cifra di rumore.";
        return c;
    }
    c.q1Output = {zs.z.R, zs.z.X};
    c.through = NoiseThrough(InterstageChainMatrix(design, fMHz), c.q1Output, c.q2);
    if (!c.through.ok) {
        c.message = "A " + SixDigits(fMHz) + " MHz la rete non trasferisce potenza a Q2.";
        return c;
    }
    c.ok = true;
    const NetworkData* q1 = devices.q1;
    if (!q1 || q1->ports != 2) {
        return c;
    }
    const NoiseParametersAt q1Noise = NoiseAt(*q1, fMHz * 1e6);
    const InterpolationOutcome s1 = SAt(*q1, fMHz * 1e6);
    if (!q1Noise.ok || !s1.ok) {
        return c;
    }
    c.q1 = q1Noise.p;
    c.q1Row = q1Noise.row;
    c.q1Source = ImpedanceOf(devices.q1GammaSource, 50);
    c.gaQ1 = AvailableGain(At50(*q1, s1.s), devices.q1GammaSource);
    c.fQ1 = NoiseFactor(c.q1, c.q1Source);
    c.fChain = Friis(c.fQ1, c.gaQ1, c.through);
    c.withQ1 = c.gaQ1 > 0 && std::isfinite(c.fChain);
    return c;
}

NoiseBudget NoiseBudgetOf(const Design& design, const ChainNoise& noise) {
    NoiseBudget budget;
    if (!noise.ok) {
        return budget;
    }
    // Nodes A (port 1), B and P (port 2, open): x = Z's column P, the open voltage at P per unit
    // current into each node. A branch's thermal emf e in series with Z drives e / Z into its
    // nodes, so each noise power at P is R |Δx / Z|², the source's Re Zs |x_A / Zs|².
    const InterstageParts b = PartsOf(design, noise.fMHz);
    const Complex zs = noise.q1Output;
    const Complex yAA = 1.0 / zs + 1.0 / b.rfc + 1.0 / (b.c1 + b.lpar),
                  yAB = -1.0 / (b.c1 + b.lpar);
    const Complex yBB = 1.0 / (b.c1 + b.lpar) + 1.0 / (b.c2 + b.lpar) + 1.0 / b.L, yBP = -1.0 / b.L;
    const Complex yPP = 1.0 / b.L + 1.0 / b.C;
    const Complex bB = yBB - yAB * yAB / yAA;
    const Complex xP = 1.0 / (yPP - yBP * yBP / bB);
    const Complex xB = -yBP * xP / bB;
    const Complex xA = -yAB * xB / yAA;
    const double source = zs.real() * std::norm(xA / zs);
    const auto power = [](Complex z, Complex dx) { return z.real() * std::norm(dx / z); };
    std::array<double, LossyPartCount> ratio{};
    ratio[std::size_t(LossyPart::Rfc)] = power(b.rfc, xA);
    ratio[std::size_t(LossyPart::C1)] = b.c1.real() * std::norm((xA - xB) / (b.c1 + b.lpar));
    ratio[std::size_t(LossyPart::C2)] = b.c2.real() * std::norm(xB / (b.c2 + b.lpar));
    ratio[std::size_t(LossyPart::Lpar)] =
        b.lpar.real() * (std::norm((xA - xB) / (b.c1 + b.lpar)) + std::norm(xB / (b.c2 + b.lpar)));
    ratio[std::size_t(LossyPart::L)] = power(b.L, xB - xP);
    ratio[std::size_t(LossyPart::C)] = power(b.C, xP);
    const double excess = noise.factor() - 1;
    if (!(source > 0) || !(excess > 0)) {
        return budget;
    }
    // Each part's excess noise at the interstage's input, then referred to the chain's input.
    const double toInput = noise.withQ1 ? noise.gaQ1 : 1;
    for (std::size_t k = 0; k < ratio.size(); ++k) {
        budget.partPercent[k] = 100 * (ratio[k] / source / toInput) / excess;
    }
    budget.q1Percent = noise.withQ1 ? 100 * (noise.fQ1 - 1) / excess : 0;
    budget.q2Percent =
        100 * ((noise.through.fQ2 - 1) / (toInput * noise.through.gaNetwork)) / excess;
    budget.ok = std::all_of(budget.partPercent.begin(), budget.partPercent.end(),
                            [](double v) { return std::isfinite(v); }) &&
                std::isfinite(budget.q2Percent);
    return budget;
}

std::vector<Trimmers> TrimmersPresenting(const Design& design, Complex zSource, Complex zTarget) {
    // Presented to Q2: ((A + Z1) ∥ Z2 + ZL) ∥ ZC, A = Zs ∥ Zrfc. Back through C and L the target
    // asks (A + Z1) ∥ Z2 = Zt; with c = −X_C1 and d = −X_C2 > 0, Z1 = p + c v1 and Z2 = p + d v2
    // (p: Lpar, v = 1/Q − j), so Z2 − p = N(c) / D(c), both linear in c, and d real asks
    // Im N conj D = 0: a quadratic in c.
    std::vector<Trimmers> found;
    const double f = design.f;
    const InterstageParts b = PartsOf(design, f);
    const PartQ& q = design.losses;
    const Complex v1(q.C1 == 0 ? 0 : 1 / q.C1, -1), v2(q.C2 == 0 ? 0 : 1 / q.C2, -1);
    const Complex a = 1.0 / (1.0 / zSource + 1.0 / b.rfc) + b.lpar;
    const Complex yt = 1.0 / (1.0 / (1.0 / zTarget - 1.0 / b.C) - b.L);
    const Complex p = b.lpar;
    const Complex n1 = v1 * (1.0 - p * yt), n0 = a * (1.0 - p * yt) + p;
    const Complex d1 = v2 * yt * v1, d0 = v2 * (yt * a - 1.0);
    const double qa = (n1 * std::conj(d1)).imag();
    const double qb = (n1 * std::conj(d0) + n0 * std::conj(d1)).imag();
    const double qc = (n0 * std::conj(d0)).imag();
    std::vector<double> roots;
    if (qa == 0) {
        if (qb != 0) {
            roots.push_back(-qc / qb);
        }
    } else {
        const double disc = qb * qb - 4 * qa * qc;
        if (disc >= 0) {
            const double s = -(qb + std::copysign(std::sqrt(disc), qb)) / 2;
            roots.push_back(s / qa);
            if (s != 0) {
                roots.push_back(qc / s);
            }
        }
    }
    std::sort(roots.begin(), roots.end());
    const double omega = Omega(f);
    for (const double c : roots) {
        const Complex N = n0 + n1 * c, D = d0 + d1 * c;
        const double d = (N * std::conj(D)).real() / std::norm(D);
        if (c > 0 && d > 0 && std::isfinite(c) && std::isfinite(d)) {
            found.push_back({1e6 / (omega * c), 1e6 / (omega * d)});
        }
    }
    return found;
}

namespace {

Design WithTrimmers(Design d, double C1, double C2) {
    d.C1 = C1;
    d.C2 = C2;
    return d;
}

// The noise of interstage and Q2 at the design frequency with the trimmers at e^u, e^v times
// (C1, C2); infinite where it has no value.
class TrimmerNoise {
public:
    TrimmerNoise(const Design& d, Complex zs, const NoiseParameters& q2, double C1, double C2)
        : design_(d)
        , zs_(zs)
        , q2_(q2)
        , C1_(C1)
        , C2_(C2) {}

    double operator()(double u, double v) const {
        const InterstageNoise n = NoiseThrough(
            InterstageChainMatrix(WithTrimmers(design_, C1_ * std::exp(u), C2_ * std::exp(v)),
                                  design_.f),
            zs_, q2_);
        return n.ok ? n.fNetworkQ2 : std::numeric_limits<double>::infinity();
    }
    double C1(double u) const { return C1_ * std::exp(u); }
    double C2(double v) const { return C2_ * std::exp(v); }

private:
    const Design& design_;
    Complex zs_;
    NoiseParameters q2_;
    double C1_, C2_;
};

// Newton on the function in the logarithms of the trimmers, derivatives by central differences,
// each step halved until it lowers the figure; not found where it runs beyond LossySearchRatio.
std::optional<std::pair<double, double>> Minimise(const TrimmerNoise& F) {
    double u = 0, v = 0, f = F(0, 0);
    if (!std::isfinite(f)) {
        return std::nullopt;
    }
    const double reach = std::log(LossySearchRatio);
    for (int iteration = 0; iteration < 200; ++iteration) {
        const double h = 1e-4;
        const double fu1 = F(u + h, v), fu0 = F(u - h, v), fv1 = F(u, v + h), fv0 = F(u, v - h);
        const double gu = (fu1 - fu0) / (2 * h), gv = (fv1 - fv0) / (2 * h);
        const double huu = (fu1 - 2 * f + fu0) / (h * h), hvv = (fv1 - 2 * f + fv0) / (h * h);
        const double huv =
            (F(u + h, v + h) - F(u + h, v - h) - F(u - h, v + h) + F(u - h, v - h)) / (4 * h * h);
        const double det = huu * hvv - huv * huv;
        double du = -gu, dv = -gv;
        if (huu > 0 && det > 0) {
            du = -(hvv * gu - huv * gv) / det;
            dv = -(huu * gv - huv * gu) / det;
        } else {
            const double g = std::hypot(gu, gv);
            du = g > 0 ? -gu / g * 0.1 : 0;
            dv = g > 0 ? -gv / g * 0.1 : 0;
        }
        double t = 1;
        double fNew = F(u + du, v + dv);
        while (!(fNew < f) && t > 1e-12) {
            t /= 2;
            fNew = F(u + t * du, v + t * dv);
        }
        if (!(fNew < f)) {
            break; // nothing lower along the step: at the minimum to the differences' precision
        }
        u += t * du;
        v += t * dv;
        f = fNew;
        if (std::fabs(u) > reach || std::fabs(v) > reach) {
            return std::nullopt;
        }
        if (std::hypot(t * du, t * dv) < 1e-13) {
            break;
        }
    }
    return std::pair{F.C1(u), F.C2(v)};
}

NoiseMatch MatchAt(const Design& design, const NoiseDevices& devices, NoiseMatchKind kind,
                   double C1, double C2) {
    NoiseMatch m;
    m.kind = kind;
    m.C1 = C1;
    m.C2 = C2;
    const Design d = WithTrimmers(design, C1, C2);
    m.noise = ChainNoiseAt(d, devices, design.f);
    const Reflection r = ResponseAt(d, design.f);
    m.returnLossDefined = r.defined();
    m.returnLossDb = r.returnLossDb;
    if (devices.q1 && devices.q2 && devices.q1->ports == 2 && devices.q2->ports == 2) {
        const ChainPoint p = ChainAt(*devices.q1, *devices.q2, d, devices.q1GammaSource,
                                     devices.q2GammaLoad, design.f);
        if (p.ok) {
            m.chainGainDb = Db(p.gtChain);
        }
    }
    return m;
}

bool Near(double a, double b) {
    return std::fabs(a - b) <= 1e-6 * std::max(std::fabs(a), std::fabs(b));
}

} // namespace

NoiseMatches SolveNoiseMatches(const Design& design, const NoiseDevices& devices) {
    NoiseMatches out;
    const ChainNoise atDesign = ChainNoiseAt(design, devices, design.f);
    if (!atDesign.ok) {
        return out;
    }
    const std::vector<Trimmers> zopt =
        TrimmersPresenting(design, atDesign.q1Output, atDesign.q2.zOpt);
    for (const Trimmers& t : zopt) {
        out.matches.push_back(MatchAt(design, devices, NoiseMatchKind::Zopt, t.C1, t.C2));
    }
    // Each Zopt match is where the lossless network's minimum lies; the design's own trimmers
    // start a search where there is none.
    std::vector<Trimmers> starts = zopt;
    if (starts.empty() && design.C1 > 0 && design.C2 > 0) {
        starts.push_back({design.C1, design.C2});
    }
    std::vector<Trimmers> minima;
    for (const Trimmers& start : starts) {
        const TrimmerNoise F(design, atDesign.q1Output, atDesign.q2, start.C1, start.C2);
        const std::optional<std::pair<double, double>> m = Minimise(F);
        if (!m || std::any_of(minima.begin(), minima.end(), [&](const Trimmers& t) {
                return Near(t.C1, m->first) && Near(t.C2, m->second);
            })) {
            continue;
        }
        minima.push_back({m->first, m->second});
        out.matches.push_back(
            MatchAt(design, devices, NoiseMatchKind::Minimum, m->first, m->second));
    }
    out.minimumFound = !minima.empty();
    return out;
}

NoiseGrid NoiseMap(const Design& design, const NoiseDevices& devices, double span, int n) {
    NoiseGrid grid;
    // Q1 and Q2 do not move with the trimmers: their parameters once, the network per cell.
    const ChainNoise base = ChainNoiseAt(design, devices, design.f);
    FillTrimmerMap(design, span, n, grid.c1Pf, grid.c2Pf, grid.nfDb, [&](const Design& at) {
        if (!base.ok) {
            return NoNumber();
        }
        const InterstageNoise t =
            NoiseThrough(InterstageChainMatrix(at, design.f), base.q1Output, base.q2);
        const double factor = base.withQ1 ? Friis(base.fQ1, base.gaQ1, t) : t.fNetworkQ2;
        return t.ok ? NoiseFigureDb(factor) : NoNumber();
    });
    return grid;
}

} // namespace tarvosel
