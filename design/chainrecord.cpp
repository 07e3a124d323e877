/*
 * Turns two transistors' network data and an interstage design into a ChainRecord of gains,
 * stability and cures. ChainInputsOf gathers the data and fixes the far terminations at one
 * frequency; EvaluateChain computes the record, and WithTravel redoes just the part that depends
 * on the trimmers' travel. The record keeps its inputs, design and scope, so the setup for the
 * stability checks can be rebuilt from it alone. Stability needs a two-port at either end, gains
 * need one at both.
 */
#include "design/chainrecord.h"

#include "touchstone/twoport.h"

#include <cmath>
#include <limits>

namespace tarvosel {

namespace {

const NetworkData* TwoPort(const NetworkData* data) {
    return data && data->ports == 2 ? data : nullptr;
}

// S at f against 50 Ω.
std::optional<TwoPortS> SAt50(const NetworkData& data, double fMHz) {
    const InterpolationOutcome s = SAt(data, fMHz * 1e6);
    if (!s.ok) {
        return std::nullopt;
    }
    const double r = data.referenceOhm;
    return r == 50 ? s.s : Renormalise(s.s, r, r, 50);
}

ChainSetup SetupOf(const ChainRecord& r) {
    return ChainSetupOf(r.design, TwoPort(r.inputs.q1.get()), r.inputs.gammaSource,
                        TwoPort(r.inputs.q2.get()), r.inputs.gammaLoad);
}

void EvaluateTravel(ChainRecord& r, const ChainSetup& setup,
                    const std::array<std::optional<Travel>, 2>& travel) {
    r.scope.travel = travel;
    // Cleared before the early returns, so a record whose travel was taken away keeps no region or
    // flags from the old one.
    r.region.reset();
    r.stableOnMap.clear();
    if (!travel[0] || !travel[1]) {
        return;
    }
    r.region = StableRegion(setup, travel[0]->min, travel[0]->max, travel[1]->min, travel[1]->max,
                            TravelGridSide, r.scope.threads);
    if (r.map.c1Pf.empty()) {
        return;
    }
    const std::vector<double>&c1Pf = r.map.c1Pf, &c2Pf = r.map.c2Pf;
    const std::vector<char> flags = StableOnGrid(setup, c1Pf, c2Pf, r.scope.threads);
    r.stableOnMap.reserve(flags.size());
    for (std::size_t i = 0; i < flags.size(); ++i) {
        // C1 varies fastest: with 41 values of C1, flag 85 belongs to c1Pf[3] and c2Pf[2].
        const double c1 = c1Pf[i % c1Pf.size()], c2 = c2Pf[i / c1Pf.size()];
        const bool inside = c1 >= travel[0]->min && c1 <= travel[0]->max && c2 >= travel[1]->min &&
                            c2 <= travel[1]->max;
        r.stableOnMap.push_back(inside ? double(flags[i])
                                       : std::numeric_limits<double>::quiet_NaN());
    }
}

} // namespace

DeviceReport DeviceReportAt(const NetworkData& data, DeviceSide side, double fMHz,
                            const Termination& termination) {
    DeviceReport r;
    r.plain = DeviceAt(data, side, fMHz, {false, termination.z});
    r.conjugateOffered = r.plain.ok && r.plain.twoPort && r.plain.stability.unconditional;
    // Asking for the conjugate termination on a device that is not unconditionally stable falls
    // back to the plain result.
    r.at = termination.conjugate && r.conjugateOffered ? DeviceAt(data, side, fMHz, termination)
                                                       : r.plain;
    r.text = DeviceAtText(r.at, side, fMHz);
    if (r.plain.ok) {
        r.text += "\n" + StabilityVerdict(r.plain, UnstableRuns(data), fMHz);
    }
    return r;
}

Complex FarGammaAt50(const NetworkData& data, DeviceSide side, double fMHz,
                     const Termination& termination) {
    const DeviceAtF at = DeviceAt(data, side, fMHz, termination);
    // Γ is relative to the file's reference, so it goes through the impedance: Γ = 0 at a 75 Ω
    // reference is 75 Ω, which against 50 Ω is 25/125 = 0.2.
    return at.ok && at.twoPort ? GammaOf(ImpedanceOf(at.gammaTermination, data.referenceOhm), 50)
                               : Complex(0, 0);
}

ChainInputs ChainInputsOf(const TransistorFiles& files, const TransistorInputs& in, double fMHz) {
    ChainInputs chain;
    // An end is filled only when both its data and its input entry exist; otherwise it stays null
    // with Γ 0. The data is copied, so the chain does not depend on the life of files.
    if (files.q1 && in.q1) {
        chain.q1 = std::make_shared<const NetworkData>(*files.q1);
        chain.q1Name = in.q1->name;
        chain.q1Source = in.q1Source;
        chain.gammaSource = FarGammaAt50(*files.q1, DeviceSide::Q1Output, fMHz, in.q1Source);
    }
    if (files.q2 && in.q2) {
        chain.q2 = std::make_shared<const NetworkData>(*files.q2);
        chain.q2Name = in.q2->name;
        chain.q2Load = in.q2Load;
        chain.gammaLoad = FarGammaAt50(*files.q2, DeviceSide::Q2Input, fMHz, in.q2Load);
    }
    if (in.stabilizer &&
        (in.stabilizer->side == DeviceSide::Q1Output ? chain.q1 : chain.q2) != nullptr) {
        chain.stabilizer = in.stabilizer;
    }
    return chain;
}

ChainRecord EvaluateChain(const ChainInputs& in, const Design& d, const ChainScope& scope) {
    ChainRecord r;
    r.inputs = in;
    r.design = d;
    r.scope = scope;
    for (const auto& [k, data, side, termination] :
         {std::tuple{0, in.q1.get(), DeviceSide::Q1Output, &in.q1Source},
          std::tuple{1, in.q2.get(), DeviceSide::Q2Input, &in.q2Load}}) {
        if (data) {
            r.devices[std::size_t(k)] = DeviceReportAt(*data, side, d.f, *termination);
        }
    }

    const NetworkData* q1 = TwoPort(in.q1.get());
    const NetworkData* q2 = TwoPort(in.q2.get());
    r.chain = q1 && q2;
    if (r.chain) {
        r.atF = ChainAt(*q1, *q2, d, in.gammaSource, in.gammaLoad, d.f);
        if (scope.band) {
            r.sweep = ChainSweep(*q1, *q2, d, in.gammaSource, in.gammaLoad, (*scope.band)[0],
                                 (*scope.band)[1], ChainPoints);
        }
    }

    r.stability = q1 || q2;
    if (!r.stability) {
        return r;
    }
    const ChainSetup setup = SetupOf(r);
    for (std::size_t k = 0; k < 2; ++k) {
        const NetworkData* data = k == 0 ? q1 : q2;
        if (const std::optional<TwoPortS> s = data ? SAt50(*data, d.f) : std::nullopt) {
            r.circles[k] = StabilityCirclesOf(*s);
        }
    }
    r.check = CheckChain(setup, d.C1, d.C2);
    // EvaluateTravel flags the points of r.map, so the map has to be built before it runs.
    if (scope.mapSpan) {
        r.map = TrimmerMap(d, *scope.mapSpan, scope.mapSide);
    }
    EvaluateTravel(r, setup, scope.travel);

    for (const auto& [k, data, side] :
         {std::tuple{0, q1, DeviceSide::Q1Output}, std::tuple{1, q2, DeviceSide::Q2Input}}) {
        if (!data || !scope.cures) {
            continue;
        }
        ChainCure& cure = r.cures[std::size_t(k)].emplace();
        cure.side = side;
        cure.cure = CureOf(*data, side);
        cure.holdsResistor = in.stabilizer && in.stabilizer->side == side;
        // The cure itself is already stored here, so a device that needs none, or already holds a
        // resistor, is still reported; just the rematched chains are skipped.
        if (!cure.cure.needed || cure.holdsResistor || !q1 || !q2) {
            continue;
        }
        const bool first = side == DeviceSide::Q1Output;
        for (const auto& [kind, value, chain] :
             {std::tuple{StabilizerKind::Series, &cure.cure.series, &cure.series},
              std::tuple{StabilizerKind::Shunt, &cure.cure.shunt, &cure.shunt}}) {
            if (value->found) {
                // Each resistor is tried alone, on separate data, while the other transistor keeps
                // its place and its data: a cure for Q2 pairs *q1 with the modified network.
                const NetworkData with = Stabilized(*data, {side, kind, value->ohm});
                *chain = RematchedChainAt(first ? with : *q1, in.q1Source, first ? *q2 : with,
                                          in.q2Load, d, d.f);
            }
        }
    }

    if (scope.band) {
        const double fLow = (*scope.band)[0], fHigh = (*scope.band)[1];
        for (int i = 0; i < ChainPoints; ++i) {
            // The last point is fHigh itself, free of rounding. From 100 to 200 MHz with 201
            // points, i = 50 gives 100 + 100 * 50 / 200 = 125 MHz.
            const double f =
                i == ChainPoints - 1 ? fHigh : fLow + (fHigh - fLow) * i / (ChainPoints - 1);
            // Undefined points are dropped, so presented can be shorter than ChainPoints and an
            // index into it does not give the frequency.
            if (const ChainReflections p = ChainReflectionsAt(setup, d.C1, d.C2, f); p.ok) {
                r.presented.push_back(p);
            }
        }
    }
    return r;
}

ChainRecord WithTravel(ChainRecord record, const std::array<std::optional<Travel>, 2>& travel) {
    if (record.stability) {
        EvaluateTravel(record, SetupOf(record), travel);
    } else {
        // Without stability there is nothing to recompute, but the scope still records the travel
        // asked for.
        record.scope.travel = travel;
    }
    return record;
}

} // namespace tarvosel
