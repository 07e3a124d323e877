/*
 * Checks what the program derives from transistor files: Q1's box values, the reflection and text
 * at one frequency, the stability verdict, the interstage's S and the gain of the whole chain.
 * FileOf turns a synthetic device into file data through the program's own reader, and Example
 * gives the matched network that the later tests put between two such devices. Expected numbers
 * come largely from a second route, such as a closed formula, the response calculation or a full
 * cascade. Messages are compared with their Italian wording, so a change of text there must be
 * made here too. The tests share no state and can run in any order.
 */
#include "devices.h"

#include "calc/circuit.h"
#include "calc/response.h"
#include "touchstone/device.h"
#include "touchstone/interstage.h"
#include "touchstone/transistors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace tarvosel;
using namespace tarvosel::testing;

// The option line leaves out S and R 50, which are the format's defaults and agree with the form
// passed beside it. Numbers are written in the shortest form that reads back to the same double,
// which is what lets the tests below use tolerances down to 1e-15. EXPECT is used because ASSERT
// cannot return from a function with a value.
NetworkData FileOf(TwoPortS (*device)(double)) {
    const ReadOutcome r = ReadTouchstone(TwoPortFile(device, {1e6, 'S', "RI", 50}, "# MHz RI"), 2);
    EXPECT_TRUE(r.ok) << r.message;
    return r.data;
}

// The boxes hold Q1's output impedance in either model: the window's own formula gives it back.
TEST(Q1Boxes, EitherModelGivesTheImpedanceBack) {
    const double f = 470;
    for (const double CL : {12.9, -4.0}) {
        const Q1Parameters q1{Q1Model::Parallel, 20.3, CL, 1.0, 0};
        const Impedance z = Q1OutputImpedance(q1, f);
        // An impedance holds two numbers and the parallel model three values, so Ls has to be
        // given, and must be the 1.0 used above, for RL and CL to come back.
        const Q1Boxes boxes = Q1BoxesOf(z, Q1Model::Parallel, 1.0, f);
        ASSERT_TRUE(boxes.ok) << boxes.message;
        EXPECT_NEAR(boxes.RL, 20.3, 1e-12);
        EXPECT_NEAR(boxes.CL, CL, 1e-12);
    }
    const Q1Boxes series = Q1BoxesOf({12.7, -6.87}, Q1Model::Series, 0, f);
    ASSERT_TRUE(series.ok);
    // In the series model with Ls = 0 the boxes are the impedance's own two parts, so they are
    // compared exactly.
    EXPECT_EQ(series.RL, 12.7);
    EXPECT_EQ(series.XL, -6.87);
    const Q1Boxes negative = Q1BoxesOf({-3, 10}, Q1Model::Series, 0, f);
    EXPECT_FALSE(negative.ok);
    EXPECT_NE(negative.message.find("non è positiva"), std::string::npos);
    // A positive real part is never called otherwise, however far Ls drives RL and CL.
    const Q1Boxes huge = Q1BoxesOf({61.8747, 2}, Q1Model::Parallel, 1e300, f);
    // 1e300 nH at 470 MHz is about 3e300 ohm. The parallel resistance (R² + X²)/R needs its
    // square, far beyond the 1.8e308 a double can hold, so the refusal must speak of range and not
    // of sign.
    EXPECT_FALSE(huge.ok);
    EXPECT_EQ(huge.message, "Con Ls = 1e+300 nH, RL e CL del modello parallelo per l'impedenza "
                            "d'uscita di Q1 (61.8747 + j2 Ω) andrebbero oltre i numeri "
                            "rappresentabili.");
    EXPECT_EQ(SixDigits(1.0 / 3), "0.333333");
    EXPECT_EQ(SixDigits(-1234567), "-1.23457e+06");
}

// At one of the file's rows S reads as the file wrote it; between rows, and wherever the file's
// numbers are not S at one reference, at six significant digits.
TEST(DeviceAtText, FileDigitsAtItsRows) {
    struct Case {
        const char* file;
        int ports;
        double fMHz;
        // Looked for as a substring, so a row may give only the parameters it is about.
        const char* want; // the S part of the text
    };
    const char* ma = "# MHz S MA R 50\n100 0.035 45 2 -30 0.01 60 0.5 -20\n"
                     "200 0.0350004 44.5 2.1 -31 0.011 61 0.45 -21\n"
                     "300 0.04 40 2.2 -32 0.012 62 0.4 -22\n";
    // The row at 250 MHz shows that interpolation works on real and imaginary parts: halfway
    // between 0.0350004∠44.5° and 0.04∠40° it expects 0.0374714, where the mean of the magnitudes
    // would be 0.0375002. The version 2 row keeps all of 2.41234567, which six digits would cut to
    // 2.41235. In the Z row, 1 is normalised to 50 ohm and so gives S11 = 0.
    for (const Case& c : {
             Case{ma, 2, 100, "S11 = 0.035∠45°, S21 = 2∠-30°, S12 = 0.01∠60°, S22 = 0.5∠-20°"},
             Case{ma, 2, 200, "S11 = 0.0350004∠44.5°, S21 = 2.1∠-31°"},
             Case{ma, 2, 300, "S11 = 0.04∠40°, S21 = 2.2∠-32°, S12 = 0.012∠62°, S22 = 0.4∠-22°"},
             Case{ma, 2, 250, "S11 = 0.0374714∠42.0999°"},
             Case{"# GHz S DB R 50\n1 -29.1 45 6.02 -30 -40 60 -6 -20\n", 2, 1000,
                  "S11 = -29.1 dB∠45°, S21 = 6.02 dB∠-30°, S12 = -40 dB∠60°, S22 = -6 dB∠-20°"},
             Case{"# MHz S RI R 50\n100 0.1 -0.2 1.5 0.25 0 0 -0.3 1e-05\n", 2, 100,
                  "S11 = 0.1 − j0.2, S21 = 1.5 + j0.25, S12 = 0 + j0, S22 = -0.3 + j1e-05"},
             Case{"# MHz S MA R 75\n100 0.035 45\n", 1, 100, "S11 = 0.035∠45°"},
             // Version 2 in the order S11 S12 S21 S22: each pair under its own name.
             Case{"[Version] 2.0\n# MHz S MA R 50\n[Number of Ports] 2\n"
                  "[Two-Port Data Order] 12_21\n[Number of Frequencies] 2\n[Network Data]\n"
                  "100 0.35 -90 0.0412345 50.5 2.41234567 70.25 0.38 -50\n"
                  "200 0.34 -96 0.042 48 2.3 64 0.37 -53\n[End]\n",
                  2, 100,
                  "S11 = 0.35∠-90°, S21 = 2.41234567∠70.25°, S12 = 0.0412345∠50.5°, S22 = "
                  "0.38∠-50°"},
             Case{"# MHz Z RI R 50\n100 1 0\n", 1, 100, "S11 = 0∠0°"},
         }) {
        const ReadOutcome r = ReadTouchstone(c.file, c.ports);
        ASSERT_TRUE(r.ok) << r.message;
        const DeviceAtF at = DeviceAt(r.data, DeviceSide::Q1Output, c.fMHz, {});
        ASSERT_TRUE(at.ok) << at.message;
        const std::string text = DeviceAtText(at, DeviceSide::Q1Output, c.fMHz);
        EXPECT_NE(text.find(c.want), std::string::npos) << text;
    }
}

TEST(DeviceAt, TerminationsAndRefusals) {
    const NetworkData stable = FileOf(StableDevice);
    const TwoPortS s = StableDevice(300);
    const DeviceAtF q1 = DeviceAt(stable, DeviceSide::Q1Output, 300, {});
    ASSERT_TRUE(q1.ok) << q1.message;
    // With the default termination nothing is reflected into the input, so the output's reflection
    // is S22 itself.
    EXPECT_NEAR(std::abs(q1.z - 50.0 * (1.0 + s.s22) / (1.0 - s.s22)), 0, 1e-12);
    const DeviceAtF q2 = DeviceAt(stable, DeviceSide::Q2Input, 300, {false, {25, 10}});
    // Here the load of 25 + j10 ohm does reflect, and reaches the input through S12 and S21.
    EXPECT_NEAR(std::abs(q2.gamma - GammaIn(s, GammaOf({25, 10}, 50))), 0, 1e-15);
    // The conjugate terminations make Q1's output the conjugate of its load.
    const DeviceAtF conj = DeviceAt(stable, DeviceSide::Q1Output, 300, {true, {}});
    ASSERT_TRUE(conj.ok);
    EXPECT_NEAR(std::abs(conj.gamma - std::conj(SimultaneousConjugate(s).gammaLoad)), 0, 1e-12);

    const NetworkData unstable = FileOf(UnstableDevice);
    // K < 1 at 300 MHz, so no pair of terminations matches both ports at once and the request must
    // be refused.
    const DeviceAtF none = DeviceAt(unstable, DeviceSide::Q2Input, 300, {true, {}});
    EXPECT_FALSE(none.ok);
    EXPECT_NE(none.message.find("coniugata simultanea non esiste"), std::string::npos);
    // The file ends at 500 MHz: a frequency outside it is refused and not extrapolated.
    const DeviceAtF outside = DeviceAt(stable, DeviceSide::Q1Output, 600, {});
    EXPECT_FALSE(outside.ok);
    EXPECT_NE(outside.message.find("da 100 a 500 MHz"), std::string::npos) << outside.message;

    const ReadOutcome one = ReadTouchstone("# MHz RI\n100 0.2 0.1\n500 0.4 0.3\n", 1);
    // A one-port has no other side to terminate, so the conjugate option changes nothing. 300 MHz
    // is midway between the rows, hence the mean 0.3 + j0.2.
    const DeviceAtF port = DeviceAt(one.data, DeviceSide::Q2Input, 300, {true, {}});
    ASSERT_TRUE(port.ok);
    EXPECT_NEAR(std::abs(port.gamma - Complex(0.3, 0.2)), 0, 1e-15);
}

// A device stable at the bottom of its band only: the verdict names where it is not.
TEST(Verdict, NamesTheUnstableFrequencies) {
    NetworkData mixed = FileOf(StableDevice);
    // Rows 2 and 3 of the file are 300 and 400 MHz.
    mixed.s[2] = UnstableDevice(300);
    mixed.s[3] = UnstableDevice(400);
    const std::vector<FrequencyRun> runs = UnstableRuns(mixed);
    // Neighbouring unstable rows join into one run, whose ends are frequencies of the file and not
    // estimated crossings.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].fromMHz, 300);
    EXPECT_EQ(runs[0].toMHz, 400);
    const std::string atStable =
        StabilityVerdict(DeviceAt(mixed, DeviceSide::Q1Output, 100, {}), runs, 100);
    EXPECT_NE(atStable.find("A 100 MHz: K = "), std::string::npos) << atStable;
    EXPECT_NE(atStable.find("Incondizionatamente stabile (K > 1"), std::string::npos);
    EXPECT_NE(atStable.find("Non incondizionatamente stabile a 300–400 MHz"), std::string::npos);
    const std::string atUnstable =
        StabilityVerdict(DeviceAt(mixed, DeviceSide::Q1Output, 350, {}), runs, 350);
    // 350 MHz lies between the two unstable rows, so this verdict rests on interpolated S.
    EXPECT_NE(atUnstable.find("dipende da ciò che vede"), std::string::npos) << atUnstable;
    const std::string clean =
        StabilityVerdict(DeviceAt(FileOf(StableDevice), DeviceSide::Q1Output, 200, {}),
                         UnstableRuns(FileOf(StableDevice)), 200);
    EXPECT_NE(clean.find("in tutta la banda"), std::string::npos);
}

// The window's example match.
Design Example() {
    const Q1Parameters q1{Q1Model::Parallel, 20.3, 12.9, 1, 0};
    // The match and the design must get the same values, or C1 and C2 would belong to another
    // network.
    const MatchResult m = MatchC1C2(q1, 6, 470, 50, 30, 9.4, 1.6, 5.2);
    EXPECT_TRUE(m.done());
    return DesignOf(q1, 6, 470, 50, 30, 9.4, 1.6, 5.2, m);
}

// The two-port network loaded by Q2 shows Q1 the impedance the response computes, with ideal
// parts (lossless and reciprocal then) and with lossy ones.
TEST(Interstage, AgreesWithTheResponse) {
    Design lossy = Example();
    // C1 and C2 stay as matched without losses. The comparison needs no match, only the same
    // network on both sides.
    lossy.losses = {40, 80, 300, 500, 400, 60};
    for (const Design& d : {Example(), lossy}) {
        const bool ideal = d.losses.rfc == 0;
        const double xinL = d.Xin / (0.001 * Omega(d.f)); // Xin > 0: a fixed inductor, nH
        for (const double f : {300.0, 470.0, 600.0}) {
            const Reflection r = ResponseAt(d, f);
            ASSERT_TRUE(r.defined());
            // Q2's reactance has to follow the frequency as the response's does: 5.2 ohm at 470
            // MHz is 5.2 × 300 / 470, about 3.32 ohm, at 300 MHz.
            const Complex zq2(d.Rin, IndReactance(xinL, f));
            const TwoPortS s = InterstageS(d, f);
            const Complex zl = ImpedanceOf(GammaIn(s, GammaOf(zq2, 50)), 50);
            EXPECT_NEAR(zl.real(), r.ZL.R, 1e-9 * std::abs(zl)) << f << (ideal ? "" : " lossy");
            EXPECT_NEAR(zl.imag(), r.ZL.X, 1e-9 * std::abs(zl)) << f << (ideal ? "" : " lossy");
            // Losses do not make the network one-way, so this holds for both designs.
            EXPECT_NEAR(std::abs(s.s12 - s.s21), 0, 1e-12);
            // What enters port 1 is either reflected or passed on if nothing is dissipated, so the
            // sum is 1 only for ideal parts.
            const double power = std::norm(s.s11) + std::norm(s.s21);
            if (ideal) {
                EXPECT_NEAR(power, 1, 1e-12);
            } else {
                EXPECT_LT(power, 0.999);
            }
        }
    }
    const Design d = Example();
    const std::string file = InterstageS2p(d, 400, 540, 15);
    const ReadOutcome back = ReadTouchstone(file, 2);
    ASSERT_TRUE(back.ok) << back.message;
    ASSERT_EQ(back.data.fHz.size(), 15u);
    EXPECT_EQ(back.data.fHz.back(), 540e6);
    // 15 points from 400 to 540 MHz are 10 MHz apart, so index 7 is 470. Equality is exact because
    // the file must keep every digit of the double.
    EXPECT_EQ(back.data.s[7].s21, InterstageS(d, 470).s21);
}

// The chain's gain: Q1's available gain times Q2's gain fed through a lossless interstage; a
// lossy one takes its loss out of the chain, which only the whole cascade shows.
TEST(Chain, GainOfTheCascade) {
    const NetworkData q1 = FileOf(StableDevice);
    const NetworkData q2 = FileOf(StableDevice);
    const Design d = Example();
    const ConjugateMatch m1 = SimultaneousConjugate(StableDevice(470));
    const ConjugateMatch m2 = SimultaneousConjugate(StableDevice(470));
    const ChainPoint ideal = ChainAt(q1, q2, d, m1.gammaSource, m2.gammaLoad, 470);
    ASSERT_TRUE(ideal.ok);
    // A lossless network hands on all of Q1's available power, so the gain splits into these two
    // factors with nothing left over.
    EXPECT_NEAR(ideal.gtChain, ideal.gaQ1 * ideal.gtQ2, 1e-12 * ideal.gtChain);
    EXPECT_LT(ideal.gammaInQ1, 1);
    EXPECT_LT(ideal.gammaOutQ2, 1);

    // The design's own losses, and a matched 1.9 dB pad after the network.
    Design lossyDesign = d;
    lossyDesign.losses = {40, 80, 300, 500, 400, 60};
    const double k = 0.8;
    // No reflection, and 0.8 of the wave either way, so 0.64 of the power passes. It adds loss
    // without changing the match seen by Q1.
    const TwoPortS pad{0, k, k, 0};
    const TwoPortS s1 = SAt(q1, 470e6).s, s2 = SAt(q2, 470e6).s;
    for (const TwoPortS& lossy :
         {InterstageS(lossyDesign, 470), Cascade(InterstageS(d, 470), pad)}) {
        const ChainPoint withLoss = ChainAt(q1, q2, lossy, m1.gammaSource, m2.gammaLoad, 470);
        ASSERT_TRUE(withLoss.ok);
        const double full =
            TransducerGain(Cascade(Cascade(s1, lossy), s2), m1.gammaSource, m2.gammaLoad);
        EXPECT_NEAR(withLoss.gtChain, full, 1e-12 * full);
        // The split holds again once the network's loss is counted with Q1, by taking the
        // available gain of the two together.
        EXPECT_NEAR(withLoss.gtChain,
                    AvailableGain(Cascade(s1, lossy), m1.gammaSource) * withLoss.gtQ2,
                    1e-12 * full);
        // Makes sure that the loss is large enough to matter: with a negligible one, the checks
        // above would pass even if the chain left it out.
        EXPECT_LT(withLoss.gtChain, 0.99 * withLoss.gaQ1 * withLoss.gtQ2);
    }
    // Passing the design must equal passing its S at the same frequency, to the last bit.
    const ChainPoint byDesign = ChainAt(q1, q2, lossyDesign, m1.gammaSource, m2.gammaLoad, 470);
    EXPECT_EQ(
        byDesign.gtChain,
        ChainAt(q1, q2, InterstageS(lossyDesign, 470), m1.gammaSource, m2.gammaLoad, 470).gtChain);
    // 700 MHz is above the files' last row.
    EXPECT_FALSE(ChainAt(q1, q2, d, 0, 0, 700).ok);
}

} // namespace

namespace {

// The command line's report, from the files' bytes alone.
TEST(Transistors, Report) {
    const std::string file = TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50");
    TransistorInputs in;
    in.q1 = TransistorFileText{"q1.s2p", file};
    in.q2 = TransistorFileText{"q2.s2p", file};
    // Q1's source keeps its default, which is why the expected chain below has a source reflection
    // of 0 and Q2's conjugate load.
    in.q2Load.conjugate = true;
    const Design d = Example();
    const TransistorReport r = ReportTransistors(in, 470, &d);
    ASSERT_TRUE(r.ok) << r.message;
    // All three are optional values and are dereferenced below.
    ASSERT_TRUE(r.q1 && r.q2 && r.chainGainDb);
    EXPECT_EQ(r.q1->z, DeviceAt(FileOf(StableDevice), DeviceSide::Q1Output, 470, {}).z);
    const ChainPoint p =
        ChainAt(FileOf(StableDevice), FileOf(StableDevice), d, 0,
                SimultaneousConjugate(SAt(FileOf(StableDevice), 470e6).s).gammaLoad, 470);
    EXPECT_NEAR(*r.chainGainDb, Db(p.gtChain), 1e-12);

    // A two-port row needs a frequency and eight numbers, and this one has two. One unreadable
    // file fails the whole report although Q1's is good, and the message must name the file and
    // the line.
    in.q2 = TransistorFileText{"q2.s2p", "# MHz\n100 1 2\n"};
    const TransistorReport bad = ReportTransistors(in, 470, &d);
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.message.find("«q2.s2p»"), std::string::npos) << bad.message;
    EXPECT_NE(bad.message.find("non è stato letto. Riga 2:"), std::string::npos) << bad.message;
}

} // namespace
