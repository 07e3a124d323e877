// Feeds arbitrary bytes to the reader as a one-port, a two-port and a file of unknown ports, and
// traps any outcome that is neither a refusal with a message nor data that holds together:
// rising finite frequencies, finite S, one S per frequency, interpolation defined inside the
// band (its own first and last frequency included) and refused outside it; noise blocks within
// their physics, interpolated inside and refused outside; and the dialog's and the chain's
// figures, noise included, of whatever reads.

#include "calc/response.h"
#include "touchstone/chainnoise.h"
#include "touchstone/device.h"
#include "touchstone/interstage.h"
#include "touchstone/stability.h"
#include "touchstone/touchstone.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_touchstone: %s\n", what);
        std::abort();
    }
}

bool Finite(tarvosel::Complex c) {
    return std::isfinite(c.real()) && std::isfinite(c.imag());
}

// A noise block that reads holds what the physics asks, gives parameters inside its frequencies
// and none outside; the chain's figure is a value or a message.
void CheckNoise(const tarvosel::NetworkData& d, tarvosel::Design design) {
    const std::vector<tarvosel::NoisePoint>& n = d.noise;
    for (std::size_t i = 0; i < n.size(); ++i) {
        Require(n[i].nfMinDb >= 0 && n[i].gammaOptMag >= 0 && n[i].gammaOptMag < 1 &&
                    n[i].rnNormalised >= 0,
                "a noise row out of range");
        Require(i == 0 || n[i].fHz > n[i - 1].fHz, "noise frequencies that do not rise");
    }
    if (n.empty()) {
        Require(!tarvosel::NoiseAt(d, 1e6).ok, "noise parameters without a noise block");
        return;
    }
    const double mid = n.front().fHz + (n.back().fHz - n.front().fHz) / 2;
    const tarvosel::NoiseParametersAt at = tarvosel::NoiseAt(d, mid);
    Require(at.ok && at.p.fMin >= 1 && at.p.rn >= 0, "no noise parameters inside the block");
    Require(!tarvosel::NoiseAt(d, n.back().fHz * 2 + 1).ok, "noise beyond the block");
    design.f = mid / 1e6;
    const tarvosel::NoiseDevices devices{&d, 0, &d, 0};
    const tarvosel::ChainNoise chain = tarvosel::ChainNoiseAt(design, devices, design.f);
    Require(chain.ok || !chain.message.empty(), "a noise figure refused without a message");
    if (chain.ok) {
        (void)tarvosel::NoiseBudgetOf(design, chain);
        (void)tarvosel::SolveNoiseMatches(design, devices);
    }
}

void Check(std::string_view bytes, int ports) {
    const tarvosel::ReadOutcome r = tarvosel::ReadTouchstone(bytes, ports);
    if (!r.ok) {
        Require(!r.message.empty(), "a refusal without a message");
        return;
    }
    const tarvosel::NetworkData& d = r.data;
    Require(r.message.empty(), "data with a message");
    Require(d.ports == 1 || d.ports == 2, "ports other than 1 or 2");
    Require(ports == 0 || d.ports == ports, "ports other than the name's");
    Require(!d.fHz.empty() && d.fHz.size() == d.s.size(), "frequencies and S disagree");
    Require(d.referenceOhm > 0 && std::isfinite(d.referenceOhm), "a bad reference");
    for (std::size_t i = 0; i < d.fHz.size(); ++i) {
        Require(std::isfinite(d.fHz[i]) && d.fHz[i] >= 0, "a bad frequency");
        Require(i == 0 || d.fHz[i] > d.fHz[i - 1], "frequencies that do not rise");
        const tarvosel::TwoPortS& s = d.s[i];
        Require(Finite(s.s11) && Finite(s.s21) && Finite(s.s12) && Finite(s.s22), "S not finite");
    }
    const double mid = d.fHz.front() + (d.fHz.back() - d.fHz.front()) / 2;
    const tarvosel::InterpolationOutcome in = tarvosel::SAt(d, mid);
    Require(in.ok && Finite(in.s.s11) && Finite(in.s.s21), "no value inside the band");
    Require(!tarvosel::SAt(d, d.fHz.back() * 2 + 1).ok, "a value beyond the band");
    Require(d.firstMHz <= d.lastMHz && tarvosel::SAtMHz(d, d.firstMHz).ok &&
                tarvosel::SAtMHz(d, d.lastMHz).ok,
            "an edge of the band outside it");

    // What the dialog and the chain make of any file that reads: a value or a message, never a
    // fault (the sanitizers watch the arithmetic).
    for (const bool conjugate : {false, true}) {
        for (const auto side : {tarvosel::DeviceSide::Q1Output, tarvosel::DeviceSide::Q2Input}) {
            const tarvosel::DeviceAtF at =
                tarvosel::DeviceAt(d, side, mid / 1e6, {conjugate, {50, 0}});
            Require(at.ok || !at.message.empty(), "a device refused without a message");
            Require(!tarvosel::StabilityVerdict(at, tarvosel::UnstableRuns(d), mid / 1e6).empty(),
                    "no verdict");
            const tarvosel::ImpedanceSamples samples =
                tarvosel::DeviceImpedanceSamples(d, side, mid / 1e6, {conjugate, {50, 0}}, "");
            for (std::size_t i = 1; i < samples.points.size(); ++i) {
                Require(samples.points[i].fMHz > samples.points[i - 1].fMHz,
                        "samples that do not rise");
            }
        }
    }
    if (d.ports == 2) {
        tarvosel::Design design;
        design.q1 = {tarvosel::Q1Model::Parallel, 20.3, 12.9, 1, 0};
        design = {design.q1, 6, mid / 1e6, 50, 30, 9.4, 1.6, 5.2, 3.3, 20};
        const tarvosel::ChainPoint p = tarvosel::ChainAt(d, d, design, 0, 0, mid / 1e6);
        Require(!p.ok || (std::isfinite(p.gtChain) && p.gtChain >= 0), "a chain gain out of range");
        // The chain's check and the circles on whatever S the file holds.
        const tarvosel::ChainSetup setup = tarvosel::ChainSetupOf(design, &d, 0, &d, 0);
        const tarvosel::ChainCheck check = tarvosel::CheckChain(setup, design.C1, design.C2);
        Require(check.checked && check.lowMHz <= check.highMHz, "a chain check without a band");
        for (const tarvosel::FrequencyRun& run : check.unstable) {
            Require(run.fromMHz <= run.toMHz && run.fromMHz >= check.lowMHz &&
                        run.toMHz <= check.highMHz,
                    "an unstable run outside the band");
        }
        Require(!tarvosel::ChainCheckVerdict(check).empty(), "no chain verdict");
        (void)tarvosel::StabilityCirclesOf(in.s);
        if (d.fHz.size() <= 8) {
            const tarvosel::DeviceCure cure = tarvosel::CureOf(d, tarvosel::DeviceSide::Q1Output);
            Require(!cure.needed || cure.series.found || !cure.series.message.empty(),
                    "a cure without a value or a message");
        }
        CheckNoise(d, design);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The design key of the stabilising resistor, as any text.
    const tarvosel::StabilizerRead st = tarvosel::ReadStabilizer(bytes);
    Require(st.ok != !st.message.empty(), "a stabiliser's text neither read nor refused");
    for (const int ports : {1, 2, 0}) {
        Check(bytes, ports);
    }
    return 0;
}
