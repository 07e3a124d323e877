// Stability circles, the chain as built over the files' frequencies and the trimmers' travel,
// and the stabilising resistor, each against an independent form of the same physics.

#include "calc/circuit.h"
#include "calc/response.h"
#include "tests/touchstone/devices.h"
#include "touchstone/device.h"
#include "touchstone/interstage.h"
#include "touchstone/stability.h"
#include "touchstone/twoport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tarvosel {
namespace {

using testing::StableDevice;
using testing::UnstableDevice;

using DeviceModel = TwoPortS (*)(double);

// Samples a model as if it had been read from a file, with both ends included: 100 to 500 in steps
// of 10 gives 41 points. Only the ports, frequencies and S-parameters are filled in; the other
// fields keep their defaults.
NetworkData FileOf(DeviceModel device, double lowMHz, double highMHz, double stepMHz) {
    NetworkData data;
    data.ports = 2;
    // Callers use whole-number steps, which add up exactly in a double, so the loop lands on
    // highMHz. A step such as 0.1 could drift past it and lose the last point.
    for (double f = lowMHz; f <= highMHz; f += stepMHz) {
        data.fHz.push_back(f * 1e6);
        data.s.push_back(device(f));
    }
    return data;
}

// The window's example, matched at 470 MHz.
Design Example() {
    // The same figures go to the matching and to the design, and the two calls must stay in step:
    // C1 and C2 are solved for exactly these values.
    const Q1Parameters q1{Q1Model::Parallel, 20.3, 12.9, 1, 0};
    const MatchResult m = MatchC1C2(q1, 6, 470, 50, 30, 9.4, 1.6, 5.2);
    return DesignOf(q1, 6, 470, 50, 30, 9.4, 1.6, 5.2, m);
}

struct CircleCase {
    const char* name;
    DeviceModel device;
    double fMHz;
};

class Circles : public ::testing::TestWithParam<CircleCase> {};

// The reflection at one port is a bilinear function of the termination at the other. It maps the
// stability circle onto the unit circle and one whole side of it to magnitudes below 1, so one
// radius on each side is enough to test stableInside.
TEST_P(Circles, PointsOnEachCircleReachOneAndTheStableSideIsBelow) {
    const TwoPortS s = GetParam().device(GetParam().fMHz);
    const StabilityCircles c = StabilityCirclesOf(s);
    // The loop needs a centre and a radius, and a circle that has degenerated into a straight line
    // has neither.
    ASSERT_TRUE(c.source.finite && c.load.finite);
    for (int k = 0; k < 24; ++k) {
        // 24 points around the circle, 15 degrees apart.
        const Complex turn = std::polar(1.0, 2 * Pi * k / 24);
        EXPECT_NEAR(std::abs(GammaOut(s, c.source.center + c.source.radius * turn)), 1, 1e-10);
        EXPECT_NEAR(std::abs(GammaIn(s, c.load.center + c.load.radius * turn)), 1, 1e-10);
        // Halfway in and as far out: one side below 1, the other above.
        for (const double scale : {0.5, 1.5}) {
            const bool inside = scale < 1;
            // With stableInside false the test reverses: at half the radius the magnitude must not
            // be below 1, and at 1.5 times the radius it must be.
            EXPECT_EQ(std::abs(GammaOut(s, c.source.center + scale * c.source.radius * turn)) < 1,
                      inside == c.source.stableInside)
                << "source, " << scale;
            EXPECT_EQ(std::abs(GammaIn(s, c.load.center + scale * c.load.radius * turn)) < 1,
                      inside == c.load.stableInside)
                << "load, " << scale;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, Circles,
                         ::testing::Values(CircleCase{"Stable100", StableDevice, 100},
                                           CircleCase{"Stable470", StableDevice, 470},
                                           CircleCase{"Unstable100", UnstableDevice, 100},
                                           CircleCase{"Unstable300", UnstableDevice, 300},
                                           CircleCase{"Unstable500", UnstableDevice, 500}),
                         [](const auto& row) { return std::string(row.param.name); });

// The chain's reflections, formed on impedances, against the cascade of S-parameters.
struct ChainCase {
    const char* name;
    // Factors on the matched C1 and C2, so 1 and 1 is the matched setting and other values detune
    // the trimmers.
    double c1Scale, c2Scale;
    PartQ losses;
    SelfResonance srf;
};

class ChainReflectionsCase : public ::testing::TestWithParam<ChainCase> {};

// ChainReflectionsAt is compared with reflections computed from cascaded S-matrices, and also with
// ChainAt. The setup is built once from the matched design and the trimmer values come in
// separately, while the cascade needs a design that already holds them; that is why there are both
// d and at.
TEST_P(ChainReflectionsCase, AgreeWithTheCascade) {
    const ChainCase& c = GetParam();
    Design d = Example();
    d.losses = c.losses;
    d.srf = c.srf;
    const NetworkData q1 = FileOf(UnstableDevice, 100, 500, 10);
    const NetworkData q2 = FileOf(StableDevice, 100, 500, 10);
    const Complex gs(0.1, -0.2), gl(-0.3, 0.1);
    const ChainSetup setup = ChainSetupOf(d, &q1, gs, &q2, gl);
    const double C1 = d.C1 * c.c1Scale, C2 = d.C2 * c.c2Scale;
    Design at = d;
    at.C1 = C1;
    at.C2 = C2;
    // 137.5 and 305 MHz fall between the 10 MHz file points and so test interpolation; 100 and 500
    // MHz are the ends of the files.
    for (const double f : {100.0, 137.5, 305.0, 470.0, 500.0}) {
        const ChainReflections r = ChainReflectionsAt(setup, C1, C2, f);
        ASSERT_TRUE(r.ok) << f;
        const TwoPortS net = InterstageS(at, f);
        const TwoPortS s1 = SAt(q1, f * 1e6).s, s2 = SAt(q2, f * 1e6).s;
        // What Q1's output sees: the network followed by Q2, with Q2 terminated in gl.
        const Complex load = GammaIn(Cascade(net, s2), gl);
        // What Q2's input sees looking back: Q1 fed from gs, followed by the network.
        const Complex source = GammaOut(Cascade(s1, net), gs);
        // The tolerance is relative, so it stays equally strict for small reflections and for
        // those above 1.
        EXPECT_NEAR(r.q1Load, std::abs(load), 1e-9 * std::abs(load)) << f;
        EXPECT_NEAR(r.q2Source, std::abs(source), 1e-9 * std::abs(source)) << f;
        const ChainPoint p = ChainAt(q1, q2, net, gs, gl, f);
        EXPECT_NEAR(r.q1In, p.gammaInQ1, 1e-9 * p.gammaInQ1) << f;
        EXPECT_NEAR(r.q2Out, p.gammaOutQ2, 1e-9 * p.gammaOutQ2) << f;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ChainReflectionsCase,
    ::testing::Values(
        ChainCase{"Matched", 1, 1, {}, {}}, ChainCase{"Detuned", 0.6, 1.7, {}, {}},
        ChainCase{"Lossy", 1.2, 0.8, PartQ{40, 80, 300, 500, 400, 60}, {}},
        ChainCase{"SelfResonant", 1, 1, PartQ{40, 80, 300, 500, 400, 60}, {.rfc = 250, .L = 390}}),
    [](const auto& row) { return std::string(row.param.name); });

// Every file frequency inside a run and none outside; each edge inside the band found on the
// interpolated chain: unstable there, stable just outside.
struct CheckCase {
    const char* name;
    DeviceModel q1, q2; // nullptr: the typed values
    double c1Scale, c2Scale;
};

class ChainCheckCase : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ChainCheckCase, RunsHoldTheUnstablePointsAndTheirEdges) {
    const CheckCase& c = GetParam();
    const Design d = Example();
    const NetworkData q1 = c.q1 ? FileOf(c.q1, 100, 500, 20) : NetworkData{};
    const NetworkData q2 = c.q2 ? FileOf(c.q2, 150, 600, 25) : NetworkData{};
    // A null pointer makes the setup use the design's typed values for that transistor.
    const ChainSetup setup = ChainSetupOf(d, c.q1 ? &q1 : nullptr, 0, c.q2 ? &q2 : nullptr, 0);
    const double C1 = d.C1 * c.c1Scale, C2 = d.C2 * c.c2Scale;
    const ChainCheck check = CheckChain(setup, C1, C2);
    ASSERT_TRUE(check.checked);
    EXPECT_EQ(check.bothFiles, c.q1 && c.q2);
    // The checked band is the overlap of the files in use. Q1's runs from 100 to 500 MHz and Q2's
    // from 150 to 600, so together they give 150 to 500, and a single file gives its own range.
    EXPECT_EQ(check.lowMHz, c.q2 ? 150 : 100);
    EXPECT_EQ(check.highMHz, c.q1 ? 500 : 600);
    const auto unstable = [&](double f) { return !ChainReflectionsAt(setup, C1, C2, f).stable(); };
    for (const double fHz : CheckFrequencies(setup)) {
        const double f = fHz / 1e6;
        bool inRun = false;
        for (const FrequencyRun& run : check.unstable) {
            inRun |= f >= run.fromMHz && f <= run.toMHz;
        }
        // Checked in both directions: an unstable point outside every run fails, and so does a
        // stable point inside one. Run ends count as inside.
        EXPECT_EQ(inRun, unstable(f)) << f << " MHz";
    }
    for (const FrequencyRun& run : check.unstable) {
        EXPECT_TRUE(unstable(run.fromMHz) && unstable(run.toMHz));
        // A run that starts at the band's lower limit has no stable neighbour within the data, so
        // there is no edge to test. Elsewhere the step of 1e-8 is about 3 Hz at 300 MHz, which
        // sets how closely the edge must be found.
        if (run.fromMHz > check.lowMHz) {
            EXPECT_FALSE(unstable(run.fromMHz * (1 - 1e-8))) << run.fromMHz;
        }
        if (run.toMHz < check.highMHz) {
            EXPECT_FALSE(unstable(run.toMHz * (1 + 1e-8))) << run.toMHz;
        }
    }
    const std::string verdict = ChainCheckVerdict(check);
    // The limits of the band are stated whether or not the chain is stable, because outside the
    // files nothing has been evaluated.
    EXPECT_NE(verdict.find("Non valutato sotto " + SixDigits(check.lowMHz) + " MHz né sopra " +
                           SixDigits(check.highMHz) + " MHz."),
              std::string::npos)
        << verdict;
    // The warning that the chain may oscillate must appear exactly when there is at least one
    // unstable run.
    EXPECT_EQ(verdict.find("lì la catena può oscillare") != std::string::npos,
              !check.unstable.empty())
        << verdict;
}

INSTANTIATE_TEST_SUITE_P(
    Chains, ChainCheckCase,
    ::testing::Values(CheckCase{"BothStable", StableDevice, StableDevice, 1, 1},
                      CheckCase{"BothUnstable", UnstableDevice, UnstableDevice, 1, 1},
                      CheckCase{"UnstableDetuned", UnstableDevice, UnstableDevice, 0.5, 2},
                      CheckCase{"Q1FileQ2Typed", UnstableDevice, nullptr, 1, 1},
                      CheckCase{"Q1TypedQ2File", nullptr, UnstableDevice, 1.5, 0.7}),
    [](const auto& row) { return std::string(row.param.name); });

// With typed values on both sides there are no S-parameters to judge, so both functions must
// report that nothing was checked, not that the chain is stable.
TEST(ChainCheckCase, NothingToCheckWithoutATwoPort) {
    const ChainSetup setup = ChainSetupOf(Example(), nullptr, 0, nullptr, 0);
    EXPECT_FALSE(CheckChain(setup, 1, 1).checked);
    EXPECT_FALSE(StableRegion(setup, 1, 2, 1, 2, 5, 1).checked);
}

TEST(StableRegionCase, SameFlagsWhateverTheThreads) {
    const Design d = Example();
    const NetworkData q1 = FileOf(UnstableDevice, 100, 500, 10);
    const NetworkData q2 = FileOf(StableDevice, 100, 500, 10);
    const ChainSetup setup = ChainSetupOf(d, &q1, 0, &q2, 0);
    // The single-thread result on a 13 by 13 grid, from 0.3 to 3 times the matched trimmers, is
    // the reference for the other thread counts.
    const TravelRegion one = StableRegion(setup, 0.3 * d.C1, 3 * d.C1, 0.3 * d.C2, 3 * d.C2, 13, 1);
    ASSERT_TRUE(one.checked);
    ASSERT_EQ(one.stable.size(), 13u * 13u);
    for (const unsigned threads : {2u, 5u, 0u}) {
        const TravelRegion many =
            StableRegion(setup, 0.3 * d.C1, 3 * d.C1, 0.3 * d.C2, 3 * d.C2, 13, threads);
        EXPECT_EQ(many.stable, one.stable) << threads;
        EXPECT_EQ(many.twentyDbInside, one.twentyDbInside) << threads;
    }
    // Each flag is the check at that setting.
    const std::vector<double> f = CheckFrequencies(setup);
    // C1 varies fastest: flag 20 belongs to c1Pf[7] and c2Pf[1]. A stride of 7 has no common
    // factor with 13, so the 25 samples reach every C1 column instead of repeating a few.
    for (std::size_t i = 0; i < one.stable.size(); i += 7) {
        EXPECT_EQ(one.stable[i] != 0, StableAtEvery(setup, f, one.c1Pf[i % 13], one.c2Pf[i / 13]));
    }
    // Two empty optionals compare equal, so without this line the comparison across threads could
    // pass with no value at all.
    EXPECT_TRUE(one.twentyDbInside.has_value());
}

// The least series and the greatest shunt resistor: μ ≥ 1 everywhere with it, below 1
// somewhere with 1 % less (series) or more (shunt).
struct CureCase {
    const char* name;
    DeviceSide side;
};

class Cure : public ::testing::TestWithParam<CureCase> {};

// Each resistor found has to be sufficient and also the limit: the least μ over the file is at
// least 1 with it and falls below 1 after a 1 % change in the weakening direction.
TEST_P(Cure, TheResistorIsTheEdgeOfStability) {
    const DeviceSide side = GetParam().side;
    const NetworkData data = FileOf(UnstableDevice, 100, 500, 10);
    const DeviceCure cure = CureOf(data, side);
    ASSERT_TRUE(cure.needed);
    int found = 0;
    // A series resistor weakens when made smaller and a shunt one when made larger, hence the
    // factors 0.99 and 1.01.
    for (const auto& [kind, value, beyond] :
         {std::tuple{StabilizerKind::Series, cure.series, 0.99},
          std::tuple{StabilizerKind::Shunt, cure.shunt, 1.01}}) {
        // A kind that cannot stabilise the device is a valid result, provided the message names
        // the right kind.
        if (!value.found) {
            EXPECT_EQ(value.message, kind == StabilizerKind::Series
                                         ? "nessun resistore in serie basta"
                                         : "nessun resistore in parallelo basta");
            continue;
        }
        ++found;
        EXPECT_GE(LeastMu(data, {side, kind, value.ohm}), 1) << value.ohm;
        EXPECT_LT(LeastMu(data, {side, kind, value.ohm * beyond}), 1) << value.ohm;
        EXPECT_GE(value.ohm, StabilizerMinOhm);
        EXPECT_LE(value.ohm, StabilizerMaxOhm);
        // Made part of the device, the file is unconditionally stable at every point.
        EXPECT_TRUE(UnstableRuns(Stabilized(data, {side, kind, value.ohm})).empty());
    }
    // Without this, the test would pass on a device for which neither kind was found.
    EXPECT_GT(found, 0);
}

INSTANTIATE_TEST_SUITE_P(Sides, Cure,
                         ::testing::Values(CureCase{"Q1Output", DeviceSide::Q1Output},
                                           CureCase{"Q2Input", DeviceSide::Q2Input}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Cure, AStableDeviceNeedsNone) {
    EXPECT_FALSE(CureOf(FileOf(StableDevice, 100, 500, 10), DeviceSide::Q1Output).needed);
}

struct StabilizerTextCase {
    const char* text;
    bool ok;
};

class StabilizerTexts : public ::testing::TestWithParam<StabilizerTextCase> {};

// Accepted text is written out and read again. The resistance must return exactly, so the writer
// has to keep enough digits to identify the double.
TEST_P(StabilizerTexts, ReadBackAsWritten) {
    const StabilizerRead r = ReadStabilizer(GetParam().text);
    EXPECT_EQ(r.ok, GetParam().ok) << r.message;
    if (r.ok) {
        const StabilizerRead again = ReadStabilizer(StabilizerText(r.stabilizer));
        ASSERT_TRUE(again.ok);
        EXPECT_EQ(again.stabilizer.ohm, r.stabilizer.ohm);
        EXPECT_EQ(again.stabilizer.side, r.stabilizer.side);
        EXPECT_EQ(again.stabilizer.kind, r.stabilizer.kind);
    } else {
        EXPECT_FALSE(r.message.empty());
    }
}

// The grammar is the side, then serie or parallelo, then a number, with free spacing and nothing
// after it: a trailing "ohm" is refused. 0.01 is accepted and 0.001 is not, so the lower limit
// lies between them or at 0.01.
INSTANTIATE_TEST_SUITE_P(Texts, StabilizerTexts,
                         ::testing::Values(StabilizerTextCase{"q1 serie 12.5", true},
                                           StabilizerTextCase{"  q2   parallelo 470 ", true},
                                           StabilizerTextCase{"q1 serie 0.01", true},
                                           StabilizerTextCase{"q2 serie 1e6", true},
                                           StabilizerTextCase{"q1 serie 0.001", false},
                                           StabilizerTextCase{"q3 serie 10", false},
                                           StabilizerTextCase{"q1 shunt 10", false},
                                           StabilizerTextCase{"q1 serie 10 ohm", false},
                                           StabilizerTextCase{"q1 serie", false},
                                           StabilizerTextCase{"q1 serie nan", false},
                                           StabilizerTextCase{"", false}));

} // namespace
} // namespace tarvosel
