// The noise of the chain against computations written here from other principles: the chain
// matrices' noise-correlation matrices (Hillbrand and Russer), the interstage built anew from
// its parts, and scikit-rf's noisy cascade for a lossless network.

#include "devices.h"

#include "calc/circuit.h"
#include "calc/response.h"
#include "touchstone/chainnoise.h"
#include "touchstone/device.h"
#include "touchstone/interstage.h"
#include "touchstone/noise.h"
#include "touchstone/stability.h"
#include "touchstone/touchstone.h"
#include "touchstone/twoport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tarvosel;
using namespace tarvosel::testing;

// The noise block's frequencies: 200 and 300 MHz lie between them.
const std::vector<double> NoiseMHz{100, 250, 400, 500};

struct NoiseRow {
    double nfMinDb, gammaMag, gammaDeg, rnNormalised; // against the file's reference
};
NoiseRow Q1Noise(double fMHz) {
    const double x = fMHz / 100;
    return {0.6 + 0.15 * x, 0.55 - 0.03 * x, 30 + 12 * x, 0.30 - 0.02 * x};
}
NoiseRow Q2Noise(double fMHz) {
    const double x = fMHz / 100;
    return {0.9 + 0.2 * x, 0.45 - 0.02 * x, 50 + 15 * x, 0.25 - 0.01 * x};
}

// A version 1 file of StableDevice at r ohm with the noise block normalised to r.
std::string VersionOne(NoiseRow (*noise)(double), double r) {
    std::string text =
        TwoPortFile(StableDevice, {1e6, 'S', "RI", r}, "# MHz S RI R " + Num(r)) + "! noise\n";
    for (const double f : NoiseMHz) {
        const NoiseRow n = noise(f);
        text += Num(f) + " " + Num(n.nfMinDb) + " " + Num(n.gammaMag) + " " + Num(n.gammaDeg) +
                " " + Num(n.rnNormalised) + "\n";
    }
    return text;
}

// The same device as a version 2 file: S at 50 ohm, the noise at [Reference] r.
std::string VersionTwo(NoiseRow (*noise)(double), double r) {
    std::string text = "[Version] 2.0\n# Hz S RI R " + Num(r) +
                       "\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n"
                       "[Number of Frequencies] 5\n[Number of Noise Frequencies] 4\n"
                       "[Network Data]\n";
    for (const double f : DeviceMHz) {
        const TwoPortS s = Renormalise(StableDevice(f), 50, 50, r);
        text += Num(f * 1e6) + " " + Pair(s.s11, "RI") + " " + Pair(s.s21, "RI") + " " +
                Pair(s.s12, "RI") + " " + Pair(s.s22, "RI") + "\n";
    }
    text += "[Noise Data]\n";
    for (const double f : NoiseMHz) {
        const NoiseRow n = noise(f);
        text += Num(f * 1e6) + " " + Num(n.nfMinDb) + " " + Num(n.gammaMag) + " " +
                Num(n.gammaDeg) + " " + Num(n.rnNormalised) + "\n";
    }
    return text + "[End]\n";
}

NetworkData Read(const std::string& text) {
    const ReadOutcome r = ReadTouchstone(text, 2);
    EXPECT_TRUE(r.ok) << r.message;
    return r.data;
}

// The noise parameters at f written out from the rows, as the file's physics asks.
NoiseParameters Expected(NoiseRow (*noise)(double), double r, double fMHz) {
    std::size_t hi = 0;
    while (NoiseMHz[hi] < fMHz) {
        ++hi;
    }
    const NoiseRow b = noise(NoiseMHz[hi]);
    NoiseRow a = b;
    double t = 0;
    if (NoiseMHz[hi] != fMHz) {
        a = noise(NoiseMHz[hi - 1]);
        t = (fMHz - NoiseMHz[hi - 1]) / (NoiseMHz[hi] - NoiseMHz[hi - 1]);
    }
    const Complex ga = Polar(a.gammaMag, a.gammaDeg), gb = Polar(b.gammaMag, b.gammaDeg);
    const Complex gamma = ga + (gb - ga) * t;
    const double nf = a.nfMinDb + (b.nfMinDb - a.nfMinDb) * t;
    return {nf, std::pow(10, nf / 10), r * (1.0 + gamma) / (1.0 - gamma),
            r * (a.rnNormalised + (b.rnNormalised - a.rnNormalised) * t)};
}

TEST(NoiseParameters, BothVersionsDeNormalisedAndInterpolated) {
    for (const double r : {50.0, 75.0}) {
        for (const NetworkData& d : {Read(VersionOne(Q2Noise, r)), Read(VersionTwo(Q2Noise, r))}) {
            EXPECT_EQ(d.noiseReferenceOhm, r);
            for (const double f : {100.0, 175.0, 250.0, 300.0, 470.0, 500.0}) {
                const NoiseParametersAt at = NoiseAt(d, f * 1e6);
                ASSERT_TRUE(at.ok) << at.message;
                const NoiseParameters want = Expected(Q2Noise, r, f);
                EXPECT_NEAR(at.p.nfMinDb, want.nfMinDb, 1e-13) << f;
                EXPECT_NEAR(at.p.fMin, want.fMin, 1e-13) << f;
                EXPECT_NEAR(std::abs(at.p.zOpt - want.zOpt), 0, 1e-11) << f;
                EXPECT_NEAR(at.p.rn, want.rn, 1e-12) << f;
                // F at Zopt is Fmin; a conductance away from it adds Rn/Gs |ΔY|².
                EXPECT_NEAR(NoiseFactor(at.p, at.p.zOpt), at.p.fMin, 1e-13);
                const Complex ys = 1.0 / at.p.zOpt + Complex(0.004, -0.002);
                EXPECT_NEAR(NoiseFactor(at.p, 1.0 / ys),
                            at.p.fMin + at.p.rn / ys.real() * std::norm(Complex(0.004, -0.002)),
                            1e-13);
            }
        }
    }
    const NetworkData d = Read(VersionOne(Q2Noise, 50));
    for (const double f : {99.9e6, 500.1e6}) {
        const NoiseParametersAt out = NoiseAt(d, f);
        EXPECT_FALSE(out.ok);
        EXPECT_NE(out.message.find("da 100 a 500 MHz: il programma non estrapola"),
                  std::string::npos)
            << out.message;
    }
    const NoiseParametersAt none = NoiseAt(Read(TwoPortFile(StableDevice, {}, "# GHz")), 3e8);
    EXPECT_EQ(none.message, "Il file non ha dati di rumore.");
}

// ---- The chain from the correlation matrices, written independently of the library. ----

using M = std::array<std::array<Complex, 2>, 2>;

M Mul(const M& a, const M& b) {
    M c{};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j];
        }
    }
    return c;
}
M H(const M& a) {
    return {{{std::conj(a[0][0]), std::conj(a[1][0])}, {std::conj(a[0][1]), std::conj(a[1][1])}}};
}
M Add(const M& a, const M& b) {
    return {{{a[0][0] + b[0][0], a[0][1] + b[0][1]}, {a[1][0] + b[1][0], a[1][1] + b[1][1]}}};
}
M Series(Complex z) {
    return {{{1, z}, {0, 1}}};
}
M Shunt(Complex z) {
    return {{{1, 0}, {1.0 / z, 1}}};
}

// The chain matrix of S at 50 ohm.
M AbcdOf(const TwoPortS& s) {
    const Complex d = 2.0 * s.s21;
    return {{{((1.0 + s.s11) * (1.0 - s.s22) + s.s12 * s.s21) / d,
              50.0 * ((1.0 + s.s11) * (1.0 + s.s22) - s.s12 * s.s21) / d},
             {((1.0 - s.s11) * (1.0 - s.s22) - s.s12 * s.s21) / d / 50.0,
              ((1.0 - s.s11) * (1.0 + s.s22) + s.s12 * s.s21) / d}}};
}

// A device's chain-form correlation matrix, in units of 4 k T0 B.
M DeviceCorrelation(const NoiseParameters& p) {
    const Complex yOpt = 1.0 / p.zOpt;
    const Complex c12 = (p.fMin - 1) / 2 - p.rn * std::conj(yOpt);
    return {{{p.rn, c12}, {std::conj(c12), p.rn * std::norm(yOpt)}}};
}

// A passive network at T0 from its chain matrix: C_Z = Re Z, moved to the chain form.
M PassiveCorrelation(const M& a) {
    const Complex c = a[1][0];
    const M z{{{a[0][0] / c, (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / c}, {1.0 / c, a[1][1] / c}}};
    const M herm{{{z[0][0].real(), (z[0][1] + std::conj(z[1][0])) / 2.0},
                  {(z[1][0] + std::conj(z[0][1])) / 2.0, z[1][1].real()}}};
    const M t{{{1, -a[0][0]}, {0, -c}}};
    return Mul(Mul(t, herm), H(t));
}

double FactorOf(const M& c, Complex zs) {
    const std::array<Complex, 2> w{1, std::conj(zs)};
    Complex q = 0;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            q += std::conj(w[i]) * c[i][j] * w[j];
        }
    }
    return 1 + q.real() / zs.real();
}

Complex WithLoss(double X, double Q) {
    return {Q == 0 ? 0 : std::fabs(X) / Q, X};
}

// The interstage from its parts: the choke across port 1, C1 and Lpar in series, C2 and Lpar
// across, L in series, C across port 2.
M InterstageAbcd(const Design& d, double f) {
    const PartQ& q = d.losses;
    const Complex lpar = WithLoss(IndReactance(d.Lpar, f), q.Lpar);
    return Mul(Mul(Mul(Mul(Shunt(WithLoss(IndReactance(d.rfc, f), q.rfc)),
                           Series(WithLoss(CapReactance(d.C1, f), q.C1) + lpar)),
                       Shunt(WithLoss(CapReactance(d.C2, f), q.C2) + lpar)),
                   Series(WithLoss(IndReactance(d.L, f), q.L))),
               Shunt(WithLoss(CapReactance(d.C, f), q.C)));
}

// The chain as the window builds it from two files: matched at 300 MHz, Q1 from 50 ohm, Q2 into
// 50 ohm, the files' impedances across the band.
struct Chain {
    NetworkData q1, q2;
    Design design;
    NoiseDevices devices() const { return {&q1, {0, 0}, &q2, {0, 0}}; }
};

Chain MakeChain(const PartQ& losses, double rq1 = 50, double rq2 = 75) {
    Chain c{Read(VersionTwo(Q1Noise, rq1)), Read(VersionOne(Q2Noise, rq2)), {}};
    const double f = 300;
    const DeviceAtF q1 = DeviceAt(c.q1, DeviceSide::Q1Output, f, {});
    const DeviceAtF q2 = DeviceAt(c.q2, DeviceSide::Q2Input, f, {});
    const Q1Parameters p{Q1Model::Series, q1.z.real(), 0, 0, q1.z.imag()};
    const SizingOutcome sized = SizeRfcLC(p, q2.z.real(), q2.z.imag(), f);
    EXPECT_TRUE(sized.done());
    const SizingResult& s = sized.result;
    const MatchResult m = MatchC1C2(p, 2, f, s.rfc, s.C, s.L, q2.z.real(), q2.z.imag());
    EXPECT_TRUE(m.done());
    c.design = DesignOf(p, 2, f, s.rfc, s.C, s.L, q2.z.real(), q2.z.imag(), m);
    c.design.losses = losses;
    c.design.q1Output = std::make_shared<ImpedanceSamples>(
        DeviceImpedanceSamples(c.q1, DeviceSide::Q1Output, f, {}, "q1"));
    c.design.q2Input = std::make_shared<ImpedanceSamples>(
        DeviceImpedanceSamples(c.q2, DeviceSide::Q2Input, f, {}, "q2"));
    return c;
}

const PartQ Lossless{};
const PartQ Lossy{40, 80, 200, 300, 250, 60};

class ChainFigure : public ::testing::TestWithParam<PartQ> {};

// At f, at a noise frequency and between noise frequencies (at the files' S frequencies, where
// Q1's output is the file's own).
TEST_P(ChainFigure, AgreesWithTheCorrelationMatrices) {
    const Chain c = MakeChain(GetParam());
    for (const double f : {100.0, 200.0, 300.0, 400.0, 500.0}) {
        const ChainNoise n = ChainNoiseAt(c.design, c.devices(), f);
        ASSERT_TRUE(n.ok) << n.message;
        ASSERT_TRUE(n.withQ1);
        const TwoPortS s1 = SAt(c.q1, f * 1e6).s;
        const Complex zout = 50.0 * (1.0 + s1.s22) / (1.0 - s1.s22); // Q1 from 50 ohm
        EXPECT_NEAR(std::abs(n.q1Output - zout), 0, 1e-12 * std::abs(zout));
        const M net = InterstageAbcd(c.design, f);
        const M q1 = AbcdOf(s1);
        const M cq2 = DeviceCorrelation(Expected(Q2Noise, 75, f));
        const M cq1 = DeviceCorrelation(Expected(Q1Noise, 50, f));
        const M tail = Add(PassiveCorrelation(net), Mul(Mul(net, cq2), H(net)));
        const M chain = Add(cq1, Mul(Mul(q1, tail), H(q1)));
        EXPECT_NEAR(NoiseFigureDb(n.fChain), NoiseFigureDb(FactorOf(chain, 50)), 1e-9) << f;
        EXPECT_NEAR(NoiseFigureDb(n.through.fNetworkQ2), NoiseFigureDb(FactorOf(tail, zout)), 1e-9)
            << f;
        // What the network presents to Q2: its output with Q1 at its input.
        const Complex zq2 = (net[1][1] * zout + net[0][1]) / (net[1][0] * zout + net[0][0]);
        EXPECT_NEAR(std::abs(n.through.q2Source - zq2), 0, 1e-9 * std::abs(zq2)) << f;
    }
}

// Each part's, Q1's and Q2's shares: the parts from their own thermal noise through the network,
// the whole from Friis' sum; they meet at 100 %.
TEST_P(ChainFigure, BudgetSumsToTheWhole) {
    const Chain c = MakeChain(GetParam());
    for (const bool withQ1 : {true, false}) {
        NoiseDevices devices = c.devices();
        if (!withQ1) {
            devices.q1 = nullptr;
        }
        const ChainNoise n = ChainNoiseAt(c.design, devices, 300);
        const NoiseBudget b = NoiseBudgetOf(c.design, n);
        ASSERT_TRUE(b.ok);
        double sum = b.q1Percent + b.q2Percent;
        for (const double p : b.partPercent) {
            EXPECT_GE(p, 0);
            sum += p;
        }
        EXPECT_NEAR(sum, 100, 1e-9);
        EXPECT_EQ(b.q1Percent > 0, withQ1);
        if (GetParam().rfc == 0) {
            EXPECT_NEAR(b.q1Percent + b.q2Percent, 100, 1e-9); // no loss, no share
        } else {
            EXPECT_GT(b.partPercent[std::size_t(LossyPart::Rfc)], 0);
        }
    }
}

// Zopt presented exactly, by every solution; the minimum kind lower than anything near it and
// than the Zopt matches, and Fmin itself on a lossless network.
TEST_P(ChainFigure, NoiseMatches) {
    const Chain c = MakeChain(GetParam());
    const NoiseMatches matches = SolveNoiseMatches(c.design, c.devices());
    ASSERT_TRUE(matches.minimumFound);
    const ChainNoise atF = ChainNoiseAt(c.design, c.devices(), 300);
    int zopt = 0;
    double least = INFINITY;
    for (const NoiseMatch& m : matches.matches) {
        ASSERT_TRUE(m.noise.ok);
        ASSERT_TRUE(m.chainGainDb.has_value());
        EXPECT_GT(m.C1, 0);
        EXPECT_GT(m.C2, 0);
        if (m.kind == NoiseMatchKind::Zopt) {
            ++zopt;
            EXPECT_NEAR(std::abs(m.noise.through.q2Source - atF.q2.zOpt), 0,
                        1e-9 * std::abs(atF.q2.zOpt));
            least = std::min(least, m.noise.through.fNetworkQ2);
            continue;
        }
        const double f0 = m.noise.through.fNetworkQ2;
        EXPECT_LE(f0, least + 1e-15);
        if (GetParam().rfc == 0) {
            EXPECT_NEAR(f0, atF.q2.fMin, 1e-12);
        }
        for (const double du : {-1e-3, 0.0, 1e-3}) {
            for (const double dv : {-1e-3, 0.0, 1e-3}) {
                Design near = c.design;
                near.C1 = m.C1 * (1 + du);
                near.C2 = m.C2 * (1 + dv);
                EXPECT_GE(ChainNoiseAt(near, c.devices(), 300).through.fNetworkQ2, f0 - 1e-15)
                    << du << " " << dv;
            }
        }
    }
    EXPECT_GE(zopt, 1);
}

// The map's cells are the figure at their trimmers.
TEST_P(ChainFigure, MapCellsAreTheFigure) {
    const Chain c = MakeChain(GetParam());
    const NoiseGrid grid = NoiseMap(c.design, c.devices(), 0.2, 5);
    ASSERT_EQ(grid.nfDb.size(), 25u);
    for (const std::size_t cell : {0u, 7u, 12u, 24u}) {
        Design at = c.design;
        at.C1 = grid.c1Pf[cell % 5];
        at.C2 = grid.c2Pf[cell / 5];
        EXPECT_NEAR(grid.nfDb[cell], NoiseFigureDb(ChainNoiseAt(at, c.devices(), 300).factor()),
                    1e-12)
            << cell;
    }
    EXPECT_EQ(grid.c1Pf, TrimmerMap(c.design, 0.2, 5).c1Pf);
}

INSTANTIATE_TEST_SUITE_P(Parts, ChainFigure, ::testing::Values(Lossless, Lossy),
                         [](const ::testing::TestParamInfo<PartQ>& p) {
                             return p.param.rfc == 0 ? "Lossless" : "Lossy";
                         });

// The closed form presents any target through lossy parts, and with ideal parts it is the
// conjugate match to the target's conjugate.
TEST(TrimmersPresenting, TargetPresented) {
    const Chain c = MakeChain(Lossy);
    const ChainNoise n = ChainNoiseAt(c.design, c.devices(), 300);
    const Complex zs = n.q1Output;
    // Q2's input conjugated is what the design's own match presents.
    for (const Complex target :
         {Complex(20, 15), n.q2.zOpt, Complex(c.design.Rin, -c.design.Xin)}) {
        for (const PartQ& q : {Lossless, Lossy}) {
            Design d = c.design;
            d.losses = q;
            const std::vector<Trimmers> found = TrimmersPresenting(d, zs, target);
            ASSERT_FALSE(found.empty()) << target;
            for (const Trimmers& t : found) {
                d.C1 = t.C1;
                d.C2 = t.C2;
                const Complex presented =
                    ImpedanceOf(GammaOut(InterstageS(d, 300), GammaOf(zs, 50)), 50);
                EXPECT_NEAR(std::abs(presented - target), 0, 1e-9 * std::abs(target));
            }
            if (q.rfc == 0) {
                const Q1Parameters p{Q1Model::Series, zs.real(), 0, 0, zs.imag()};
                const MatchResult m =
                    MatchC1C2(p, d.Lpar, 300, d.rfc, d.C, d.L, target.real(), -target.imag());
                if (m.done()) {
                    EXPECT_NEAR(found.front().C1, m.C1, 1e-9 * m.C1);
                }
            }
        }
    }
}

TEST(NoiseCircles, PointsLieAtTheirFigure) {
    const NetworkData d = Read(VersionOne(Q2Noise, 75));
    const NoiseParameters p = NoiseAt(d, 300e6).p;
    for (const double r0 : {50.0, 75.0}) {
        for (const double step : NoiseCircleStepsDb) {
            const std::optional<Circle> circle = NoiseFigureCircle(p, step, r0);
            ASSERT_TRUE(circle);
            EXPECT_LT(std::abs(circle->centre) + circle->radius, 1);
            for (int k = 0; k < 12; ++k) {
                const Complex g = circle->centre + std::polar(circle->radius, k * Pi / 6);
                EXPECT_NEAR(NoiseFigureDb(NoiseFactor(p, ImpedanceOf(g, r0))), p.nfMinDb + step,
                            1e-9);
            }
        }
    }
    NoiseParameters flat = p;
    flat.rn = 0;
    EXPECT_FALSE(NoiseFigureCircle(flat, 1, 50));
}

// A stabilising resistor adds its own noise: before Q2 it is a passive network ahead of the
// device (1/G_A and Friis), after Q1 a passive network behind it; the combination's block
// from the correlation matrices gives the same figure from any source.
struct StabilizerCase {
    DeviceSide side;
    StabilizerKind kind;
    double ohm;
};

class Stabilised : public ::testing::TestWithParam<StabilizerCase> {};

TEST_P(Stabilised, ResistorNoiseByFriis) {
    const StabilizerCase& c = GetParam();
    const NetworkData bare = Read(VersionOne(Q2Noise, 75));
    const NetworkData with = Stabilized(bare, {c.side, c.kind, c.ohm});
    ASSERT_EQ(with.noise.size(), bare.noise.size());
    const bool series = c.kind == StabilizerKind::Series;
    const double g = series ? c.ohm / 50 : 50 / c.ohm;
    const TwoPortS resistor = series
                                  ? TwoPortS{g / (g + 2), 2 / (g + 2), 2 / (g + 2), g / (g + 2)}
                                  : TwoPortS{-g / (g + 2), 2 / (g + 2), 2 / (g + 2), -g / (g + 2)};
    for (const double f : {100.0, 400.0, 500.0}) { // noise frequencies with S of their own
        const NoiseParameters p = NoiseAt(bare, f * 1e6).p;
        const NoiseParameters q = NoiseAt(with, f * 1e6).p;
        for (const Complex zs : {Complex(50, 0), Complex(20, -15), p.zOpt}) {
            double want = 0;
            if (c.side == DeviceSide::Q2Input) {
                want = NoiseThrough(resistor, zs, p).fNetworkQ2;
            } else {
                const TwoPortS s = Renormalise(SAt(bare, f * 1e6).s, 75, 75, 50);
                const Complex gs = GammaOf(zs, 50);
                const Complex zout = ImpedanceOf(GammaOut(s, gs), 50);
                const double fR = NoiseThrough(resistor, zout, NoiseParameters{}).fNetwork;
                want = NoiseFactor(p, zs) + (fR - 1) / AvailableGain(s, gs);
            }
            EXPECT_NEAR(NoiseFigureDb(NoiseFactor(q, zs)), NoiseFigureDb(want), 1e-9) << f << zs;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Resistors, Stabilised,
    ::testing::Values(StabilizerCase{DeviceSide::Q2Input, StabilizerKind::Series, 10},
                      StabilizerCase{DeviceSide::Q2Input, StabilizerKind::Shunt, 300},
                      StabilizerCase{DeviceSide::Q1Output, StabilizerKind::Series, 22},
                      StabilizerCase{DeviceSide::Q1Output, StabilizerKind::Shunt, 500}));

// ---- scikit-rf's noisy cascade ----

std::string Arg(Complex c) {
    return Num(c.real()) + "," + Num(c.imag());
}

double SkrfFigure(const TwoPortS& s, Complex zs, const NoiseParameters& p) {
    const std::string command = std::string("/usr/bin/python3 ") + TARVOSEL_SKRF_NOISE + " " +
                                Num(3e8) + " " + Arg(s.s11) + " " + Arg(s.s21) + " " + Arg(s.s12) +
                                " " + Arg(s.s22) + " " + Arg(zs) + " " + Num(p.nfMinDb) + " " +
                                Arg(GammaOf(p.zOpt, 50)) + " " + Num(p.rn) + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output, last;
    char buffer[512];
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
    }
    EXPECT_EQ(pipe ? ::pclose(pipe) : -1, 0) << command << "\n" << output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        last = line;
    }
    return std::stod(last);
}

// A lossless interstage: both agree. A 10 ohm series resistor from 50 ohm before a device whose
// figure from 60 ohm makes the noiseless-resistor cascade read 1.30 dB: its own noise makes it
// 1.90 dB.
TEST(Skrf, NoisyCascade) {
    const Chain c = MakeChain(Lossless);
    const ChainNoise n = ChainNoiseAt(c.design, c.devices(), 300);
    const TwoPortS net = InterstageS(c.design, 300);
    EXPECT_NEAR(NoiseFigureDb(n.through.fNetworkQ2), SkrfFigure(net, n.q1Output, n.q2), 1e-9);

    const TwoPortS resistor{Complex(10, 0) / 110.0, 100.0 / 110.0, 100.0 / 110.0,
                            Complex(10, 0) / 110.0};
    const double f60 = 1 + (std::pow(10, 0.13) - 1) / 1.2;
    const NoiseParameters device{10 * std::log10(f60), f60, 60, 8};
    const InterstageNoise through = NoiseThrough(resistor, 50, device);
    const double noiseless = SkrfFigure(resistor, 50, device);
    EXPECT_NEAR(noiseless, 1.30, 1e-9);
    EXPECT_NEAR(NoiseFigureDb(through.fNetworkQ2), 1.90, 0.001);
    EXPECT_NEAR(through.fNetwork, 1.2, 1e-14); // 1 / G_A of 10 ohm after 50 ohm
    EXPECT_NEAR(through.fNetworkQ2, std::pow(10, noiseless / 10) + 0.2, 1e-12);
}

} // namespace
