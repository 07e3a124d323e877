#pragma once

#include "calc/response.h"
#include "calc/yield.h"
#include "design/chain.h"
#include "touchstone/device.h"
#include "touchstone/interstage.h"
#include "touchstone/stability.h"
#include "touchstone/touchstone.h"
#include "touchstone/transistors.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The chain Q1 – interstage – Q2 of one evaluation where transistors come from files: every
// figure the chain and stability panels, their report sections and the command line show of it,
// computed once. Plain C++.

namespace tarvosel {

inline constexpr int ChainPoints = 201;     // the chain's curves and each plane's trace
inline constexpr int TravelGridSide = 21;   // the stable region over the travel
inline constexpr int StabilityMapSide = 41; // the region drawn over the return loss

// A transistor's file at f as the transistor window states it: S at f, the termination, Γ and
// Z, then K, |Δ|, μ, μ′ and the verdict over the file's band. The stability is judged with a
// plain termination, and the conjugate one is used only where the device allows it.
struct DeviceReport {
    DeviceAtF plain, at; // with the plain termination; with the one in force
    bool conjugateOffered = false;
    std::string text;
};
DeviceReport DeviceReportAt(const NetworkData& data, DeviceSide side, double fMHz,
                            const Termination& termination);

// The far termination of a two-port (Q1's source, Q2's load) at fMHz as Γ against 50 ohm, as
// the chain holds it fixed across the band; 0 for a one-port or where the device has no value.
Complex FarGammaAt50(const NetworkData& data, DeviceSide side, double fMHz,
                     const Termination& termination);

// The chain's inputs from files as read (the stabilizer in place), at fMHz.
ChainInputs ChainInputsOf(const TransistorFiles& files, const TransistorInputs& in, double fMHz);

// What the chain is evaluated over.
struct ChainScope {
    std::optional<std::array<double, 2>> band{}; // MHz: the chain's curves, the planes' traces
    std::optional<double> mapSpan{}; // the stability map's excursion around C1 and C2; none: no map
    int mapSide = StabilityMapSide;
    std::array<std::optional<Travel>, 2> travel{};
    unsigned threads = 0; // for the region; 0: every core
    bool cures = true;    // each two-port's stabilizer and the chain with it in place
};

// A two-port's cure: the least series and greatest shunt resistor, each with the chain at f
// once it is in place and C1, C2 are matched again.
struct ChainCure {
    DeviceSide side = DeviceSide::Q1Output;
    DeviceCure cure;
    // The design has room for one resistor: on a device that holds one there is no chain.
    bool holdsResistor = false;
    std::optional<RematchedChain> series, shunt;
};

struct ChainRecord {
    ChainInputs inputs; // what it was computed with
    Design design;
    ChainScope scope;
    std::array<std::optional<DeviceReport>, 2> devices{}; // each file at f, Q1 then Q2

    // Both ends two-port files: the chain's gains at f and over the band.
    bool chain = false;
    ChainPoint atF{};
    std::vector<ChainPoint> sweep;

    // A two-port at either end: the stability.
    bool stability = false;
    std::array<std::optional<StabilityCircles>, 2> circles{}; // each two-port's at f, Q1 then Q2
    ChainCheck check;                                         // over the files' frequencies
    std::optional<TravelRegion> region;                       // with both travels
    TrimmerGrid map;                                          // where a map span was given
    // On the map: 1 stable, 0 not, NaN outside the travel; empty without both travels.
    std::vector<double> stableOnMap;
    std::array<std::optional<ChainCure>, 2> cures{}; // each two-port's, Q1 then Q2
    // What the interstage presents to Q1's load and to Q2's source across the band, where defined.
    std::vector<ChainReflections> presented;
};

ChainRecord EvaluateChain(const ChainInputs& inputs, const Design& design, const ChainScope& scope);
// The same record over another travel: the region and its flags on the map again.
ChainRecord WithTravel(ChainRecord record, const std::array<std::optional<Travel>, 2>& travel);

} // namespace tarvosel
