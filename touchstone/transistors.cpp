/*
 * Turns the bytes of up to two device files, their terminations and an optional resistor into
 * results at one frequency: each device's reading and circles, the chain's gain and noise, and a
 * design matched again to the devices. Entry points that take TransistorInputs parse the files
 * anew on each call and get the resistor already merged into the data. Terminations are then
 * evaluated at the file's own reference and moved to 50 ohm before they reach the chain's
 * functions. Nothing is kept between calls.
 */
#include "touchstone/transistors.h"

#include "touchstone/chainnoise.h"
#include "touchstone/interstage.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tarvosel {

namespace {

// Goes through the impedance, which does not depend on the reference as Γ does: Γ = 0 at 75 ohm is
// 75 ohm, hence (75 − 50) / (75 + 50) = 0.2 at 50 ohm.
Complex At50(const NetworkData& data, Complex gamma) {
    return GammaOf(ImpedanceOf(gamma, data.referenceOhm), 50);
}

} // namespace

std::string TerminationText(const Termination& t) {
    if (t.conjugate) {
        return "coniugato";
    }
    // The shortest text of a double takes at most 24 characters, so two of them and the four signs
    // need 52: to_chars cannot run out of room and its error code is not read.
    char buffer[64];
    char* p = buffer;
    *p++ = '[';
    p = std::to_chars(p, buffer + sizeof buffer, t.z.real()).ptr;
    *p++ = ',';
    *p++ = ' ';
    p = std::to_chars(p, buffer + sizeof buffer, t.z.imag()).ptr;
    *p++ = ']';
    return std::string(buffer, p);
}

// A file not given is no error: ok is then true with that side empty. Reading stops at the first
// failure, when q1 may already be filled, so callers look at ok first.
TransistorFiles ReadTransistorFiles(const TransistorInputs& in) {
    TransistorFiles files;
    for (const bool first : {true, false}) {
        const std::optional<TransistorFileText>& file = first ? in.q1 : in.q2;
        if (!file) {
            continue;
        }
        ReadOutcome r = ReadTouchstone(file->bytes, PortsFromName(file->name));
        if (!r.ok) {
            files.message = "Il file «" + file->name + "» non è stato letto. " + r.message;
            return files;
        }
        const DeviceSide side = first ? DeviceSide::Q1Output : DeviceSide::Q2Input;
        // Merged before the data is stored, so every later step sees device and resistor as one. A
        // resistor on the side without a file has no effect.
        if (in.stabilizer && in.stabilizer->side == side) {
            r.data = Stabilized(r.data, *in.stabilizer);
        }
        (first ? files.q1 : files.q2) = std::move(r.data);
    }
    files.ok = true;
    return files;
}

TransistorReport ReportTransistors(const TransistorInputs& in, double fMHz, const Design* design) {
    TransistorReport report;
    const TransistorFiles files = ReadTransistorFiles(in);
    if (!files.ok) {
        report.message = files.message;
        return report;
    }
    const std::optional<NetworkData>&q1 = files.q1, &q2 = files.q2;
    for (const bool first : {true, false}) {
        const std::optional<TransistorFileText>& file = first ? in.q1 : in.q2;
        if (!file) {
            continue;
        }
        // The dereference holds because files.ok means that every file given was read and stored.
        const DeviceAtF at =
            DeviceAt(first ? *q1 : *q2, first ? DeviceSide::Q1Output : DeviceSide::Q2Input, fMHz,
                     first ? in.q1Source : in.q2Load);
        if (!at.ok) {
            report.message = (first ? "Q1 («" : "Q2 («") + file->name + "»): " + at.message;
            return report;
        }
        (first ? report.q1 : report.q2) = at;
        if (at.twoPort) {
            const TwoPortS& sAt = at.s;
            // Circles lie in the Γ plane of their S-parameters' reference, so S is brought to 50
            // ohm first; at exactly 50 it passes through without rounding.
            const double r0 = (first ? q1 : q2)->referenceOhm;
            (first ? report.q1Circles : report.q2Circles) =
                StabilityCirclesOf(r0 == 50 ? sAt : Renormalise(sAt, r0, r0, 50));
        }
    }
    // Both terminations exist here, since the loop returns on any device that fails. A chain that
    // cannot be computed leaves the gain empty and the report still ok.
    if (design && q1 && q2 && q1->ports == 2 && q2->ports == 2) {
        const ChainPoint p = ChainAt(*q1, *q2, *design, At50(*q1, report.q1->gammaTermination),
                                     At50(*q2, report.q2->gammaTermination), fMHz);
        if (p.ok) {
            report.chainGainDb = Db(p.gtChain);
        }
    }
    report.ok = true;
    return report;
}

// Each far termination is evaluated once, at fMHz, and that one Γ goes into the setup: a conjugate
// one does not follow the frequency when the setup is swept.
std::optional<ChainSetup> ChainSetupFor(const TransistorInputs& in, const Design& design,
                                        double fMHz) {
    const TransistorFiles files = ReadTransistorFiles(in);
    if (!files.ok) {
        return std::nullopt;
    }
    // Stays 0 for an end without a two-port, which has no far port to terminate.
    std::array<Complex, 2> far{};
    for (const bool first : {true, false}) {
        const std::optional<NetworkData>& data = first ? files.q1 : files.q2;
        if (!data || data->ports != 2) {
            continue;
        }
        const DeviceAtF at = DeviceAt(*data, first ? DeviceSide::Q1Output : DeviceSide::Q2Input,
                                      fMHz, first ? in.q1Source : in.q2Load);
        if (!at.ok) {
            return std::nullopt;
        }
        far[first ? 0 : 1] = At50(*data, at.gammaTermination);
    }
    return ChainSetupOf(design, files.q1 ? &*files.q1 : nullptr, far[0],
                        files.q2 ? &*files.q2 : nullptr, far[1]);
}

std::optional<Design> RematchedDesign(const Design& design, Complex q1Output, Complex q2Input,
                                      double fMHz) {
    Q1Parameters q1 = design.q1;
    const Q1Boxes boxes = Q1BoxesOf({q1Output.real(), q1Output.imag()}, q1.model, q1.Ls, fMHz);
    if (!boxes.ok) {
        return std::nullopt;
    }
    // Only the reactive value of the model in use is replaced; the other keeps what the design
    // had.
    q1.RL = boxes.RL;
    (q1.model == Q1Model::Series ? q1.XL : q1.CL) =
        q1.model == Q1Model::Series ? boxes.XL : boxes.CL;
    const double Rin = q2Input.real(), Xin = q2Input.imag();
    const MatchResult match =
        MatchC1C2(q1, design.Lpar, fMHz, design.rfc, design.C, design.L, Rin, Xin);
    if (!match.done()) {
        return std::nullopt;
    }
    // Takes the same arguments as the match above; the two must stay in step, or the design would
    // carry C1 and C2 solved for other values.
    Design matched =
        DesignOf(q1, design.Lpar, fMHz, design.rfc, design.C, design.L, Rin, Xin, match);
    // Neither the match nor DesignOf is given these, so they are copied by hand.
    matched.losses = design.losses;
    matched.srf = design.srf;
    return matched;
}

std::optional<RematchedChain> RematchedChainAt(const NetworkData& q1Data,
                                               const Termination& q1Source,
                                               const NetworkData& q2Data, const Termination& q2Load,
                                               const Design& design, double fMHz) {
    const DeviceAtF a = DeviceAt(q1Data, DeviceSide::Q1Output, fMHz, q1Source);
    const DeviceAtF b = DeviceAt(q2Data, DeviceSide::Q2Input, fMHz, q2Load);
    if (!a.ok || !b.ok || q1Data.ports != 2 || q2Data.ports != 2) {
        return std::nullopt;
    }
    const std::optional<Design> rematched = RematchedDesign(design, a.z, b.z, fMHz);
    if (!rematched) {
        return std::nullopt;
    }
    const Design& matched = *rematched;
    const ChainPoint p = ChainAt(q1Data, q2Data, matched, At50(q1Data, a.gammaTermination),
                                 At50(q2Data, b.gammaTermination), fMHz);
    if (!p.ok) {
        return std::nullopt;
    }
    // The noise figure stays empty when the noise cannot be computed or leaves Q1 out; the gain is
    // returned all the same.
    RematchedChain out{Db(p.gtChain), std::nullopt};
    const ChainNoise noise = ChainNoiseAt(matched, NoiseDevicesOf(&q1Data, &a, &q2Data, &b), fMHz);
    if (noise.ok && noise.withQ1) {
        out.nfDb = NoiseFigureDb(noise.fChain);
    }
    return out;
}

// Differs from the overload on NetworkData in that the resistor is applied here, by the reading;
// the other takes its data as given.
std::optional<RematchedChain> RematchedChainAt(const TransistorInputs& in, const Design& design,
                                               double fMHz) {
    const TransistorFiles files = ReadTransistorFiles(in);
    if (!files.ok || !files.q1 || !files.q2) {
        return std::nullopt;
    }
    return RematchedChainAt(*files.q1, in.q1Source, *files.q2, in.q2Load, design, fMHz);
}

} // namespace tarvosel
