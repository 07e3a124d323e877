#include "devices.h"

#include "touchstone/touchstone.h"
#include "touchstone/twoport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace tarvosel;
using namespace tarvosel::testing;

void ExpectNear(Complex got, Complex want, double tolerance, const char* what = "") {
    EXPECT_NEAR(got.real(), want.real(), tolerance) << what;
    EXPECT_NEAR(got.imag(), want.imag(), tolerance) << what;
}

void ExpectNear(const TwoPortS& got, const TwoPortS& want, double tolerance) {
    ExpectNear(got.s11, want.s11, tolerance, "S11");
    ExpectNear(got.s21, want.s21, tolerance, "S21");
    ExpectNear(got.s12, want.s12, tolerance, "S12");
    ExpectNear(got.s22, want.s22, tolerance, "S22");
}

// Stability figures of the two synthetic devices and of a unilateral one (S12 == 0, K
// unbounded), at each frequency: the three criteria agree.
TEST(Stability, VerdictsOfTheDevices) {
    for (const double f : DeviceMHz) {
        const Stability stable = StabilityOf(StableDevice(f));
        EXPECT_TRUE(stable.unconditional) << f;
        EXPECT_GT(stable.K, 1) << f;
        EXPECT_LT(stable.deltaMag, 1) << f;
        EXPECT_GT(stable.mu, 1) << f;
        EXPECT_GT(stable.muPrime, 1) << f;
        const Stability unstable = StabilityOf(UnstableDevice(f));
        EXPECT_FALSE(unstable.unconditional) << f;
        EXPECT_LT(unstable.K, 1) << f;
        EXPECT_LT(unstable.mu, 1) << f;
        EXPECT_LT(unstable.muPrime, 1) << f;
        EXPECT_FALSE(SimultaneousConjugate(UnstableDevice(f)).exists) << f;
    }
    const Stability unilateral = StabilityOf({Polar(0.5, -30), Polar(3, 90), 0, Polar(0.6, 20)});
    EXPECT_TRUE(unilateral.unconditional);
    EXPECT_NEAR(unilateral.mu, 1 / 0.6, 1e-15);
    // A hand-worked case: S11 = S22 = 0.5, S21 = 2, S12 = 0.1 (real): Δ = 0.05, K = 2.5025.
    const Stability hand = StabilityOf({0.5, 2, 0.1, 0.5});
    EXPECT_NEAR(hand.deltaMag, 0.05, 1e-15);
    EXPECT_NEAR(hand.K, (1 - 0.25 - 0.25 + 0.0025) / 0.4, 1e-15);
    EXPECT_NEAR(hand.mu, 0.75 / (0.5 - 0.025 + 0.2), 1e-15);
}

// At the simultaneous conjugate terminations each port sees its own conjugate, and the
// transducer gain, the available gain and the maximum available gain agree.
TEST(Conjugate, TerminationsMatchBothPorts) {
    for (const double f : DeviceMHz) {
        const TwoPortS s = StableDevice(f);
        const ConjugateMatch m = SimultaneousConjugate(s);
        ASSERT_TRUE(m.exists) << f;
        ExpectNear(GammaIn(s, m.gammaLoad), std::conj(m.gammaSource), 1e-12, "in");
        ExpectNear(GammaOut(s, m.gammaSource), std::conj(m.gammaLoad), 1e-12, "out");
        const Stability st = StabilityOf(s);
        const double mag = std::abs(s.s21 / s.s12) * (st.K - std::sqrt(st.K * st.K - 1));
        EXPECT_NEAR(TransducerGain(s, m.gammaSource, m.gammaLoad), mag, 1e-12 * mag);
        EXPECT_NEAR(AvailableGain(s, m.gammaSource), mag, 1e-12 * mag);
    }
}

TEST(Reflections, ThroughTheDevice) {
    const TwoPortS s = UnstableDevice(300);
    ExpectNear(GammaIn(s, 0), s.s11, 0);
    ExpectNear(GammaOut(s, 0), s.s22, 0);
    // Γout is the S22 of the device behind a one-port source of reflection Γs.
    const Complex gs = Polar(0.3, 70);
    ExpectNear(GammaOut(s, gs), Cascade({0, 1, 1, gs}, s).s22, 1e-14);
    EXPECT_NEAR(ImpedanceOf(0, 50).real(), 50, 0);
    ExpectNear(ImpedanceOf(GammaOf({30, -20}, 75), 75), {30, -20}, 1e-13);
    ExpectNear(GammaOf({25, 0}, 50), -1.0 / 3, 1e-16);
}

// The cascade against the chain-matrix route, and the gain identities that the chain relies
// on: GT of a cascade is the first stage's GA times the second's GT fed by the first.
TEST(Cascade, AgreesWithChainMatrices) {
    const auto abcd = [](const TwoPortS& s) {
        const Complex d = 2.0 * s.s21;
        const Complex x = s.s12 * s.s21;
        return std::array<Complex, 4>{((1.0 + s.s11) * (1.0 - s.s22) + x) / d,
                                      50.0 * ((1.0 + s.s11) * (1.0 + s.s22) - x) / d,
                                      ((1.0 - s.s11) * (1.0 - s.s22) - x) / (d * 50.0),
                                      ((1.0 - s.s11) * (1.0 + s.s22) + x) / d};
    };
    const auto fromAbcd = [](const std::array<Complex, 4>& m) {
        const Complex A = m[0], B = m[1] / 50.0, C = m[2] * 50.0, D = m[3];
        const Complex den = A + B + C + D;
        return TwoPortS{(A + B - C - D) / den, 2.0 / den, 2.0 * (A * D - m[1] * m[2]) / den,
                        (-A + B - C + D) / den};
    };
    const TwoPortS a = StableDevice(200), b = UnstableDevice(400);
    const auto ma = abcd(a), mb = abcd(b);
    const std::array<Complex, 4> m{ma[0] * mb[0] + ma[1] * mb[2], ma[0] * mb[1] + ma[1] * mb[3],
                                   ma[2] * mb[0] + ma[3] * mb[2], ma[2] * mb[1] + ma[3] * mb[3]};
    ExpectNear(Cascade(a, b), fromAbcd(m), 1e-12);

    const Complex gs = Polar(0.4, -120), gl = Polar(0.2, 30);
    const double gt = TransducerGain(Cascade(a, b), gs, gl);
    const double split = AvailableGain(a, gs) * TransducerGain(b, GammaOut(a, gs), gl);
    EXPECT_NEAR(gt, split, 1e-12 * gt);
    EXPECT_GT(std::abs(gt - TransducerGain(a, gs, 0) * TransducerGain(b, 0, gl)), 1e-3 * gt)
        << "the stages' transducer gains do not multiply";
}

TEST(Conversions, RoundTrips) {
    const TwoPortS s = UnstableDevice(250);
    ExpectNear(SFromZ(ZFromS(s, 50), 50, 50, false), s, 1e-13);
    // Renormalising there and back.
    const TwoPortS at75 = SFromZ(ZFromS(s, 50), 75, 30, false);
    ExpectNear(Renormalise(at75, 75, 30, 50), s, 1e-13);
    ExpectNear(Renormalise(s, 50, 50, 50), s, 1e-15);
}

// The writer's file reads back bit for bit, in Hz, S, RI at 50 ohm.
TEST(Writer, ReadsBackExactly) {
    std::vector<double> f;
    std::vector<TwoPortS> s;
    for (int i = 0; i < 7; ++i) {
        f.push_back(1e8 + i * (1e8 / 3));
        s.push_back({Complex(1.0 / 3, -Pi / (i + 1)), Polar(1 + i / 7.0, i * 13.1),
                     Complex(1e-300, -0.0), Complex(-0.1 * i, 2.0 / 3)});
    }
    const std::string text = WriteS2p(f, s, "rete interstadio\nTarvosel");
    EXPECT_EQ(text.rfind("! rete interstadio\n! Tarvosel\n# Hz S RI R 50\n", 0), 0u) << text;
    const ReadOutcome r = ReadTouchstone(text, 2);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.data.fHz, f);
    for (std::size_t i = 0; i < f.size(); ++i) {
        EXPECT_EQ(r.data.s[i].s11, s[i].s11);
        EXPECT_EQ(r.data.s[i].s21, s[i].s21);
        EXPECT_EQ(r.data.s[i].s12, s[i].s12);
        EXPECT_EQ(r.data.s[i].s22, s[i].s22);
    }
}

} // namespace
