#pragma once

// The noise of the chain Q1 – interstage – Q2: each stage's noise factor at the source
// impedance it sees (Q1 from its source termination, the interstage from Q1's output, Q2 from
// what the interstage presents to it), the interstage's lossy parts at T0, Friis' sum with
// available gains; where each part's noise goes; the trimmers for the noise match; the noise
// over the trimmer map. Pure functions of plain values.

#include "calc/lossy.h"
#include "calc/response.h"
#include "touchstone/device.h"
#include "touchstone/interstage.h"
#include "touchstone/noise.h"
#include "touchstone/touchstone.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tarvosel {

// A passive network (S at 50 ohm) driven by zSource, then Q2.
struct InterstageNoise {
    bool ok = false;
    Complex q2Source;      // ohm: what the network presents to Q2
    double gaNetwork = 0;  // the network's available gain from zSource
    double fNetwork = 0;   // 1 / gaNetwork
    double fQ2 = 0;        // Q2's noise factor from q2Source
    double fNetworkQ2 = 0; // fNetwork + (fQ2 − 1) / gaNetwork
};
InterstageNoise NoiseThrough(const TwoPortS& networkAt50, Complex zSource,
                             const NoiseParameters& q2);
// The same from the network's chain matrix.
InterstageNoise NoiseThrough(const ChainMatrix& network, Complex zSource,
                             const NoiseParameters& q2);

// The chain matrix of S at r ohm on both ports.
ChainMatrix ChainMatrixOf(const TwoPortS& s, double r);

// The noise block of a device with a resistor at T0 (ohm, in series or across) at its input
// (before) or its output, from the bare device's block: both noise-correlation matrices in
// cascade. A noise frequency where the combination has no noise parameters, or where the file
// has no S for a resistor at the output, is left out.
std::vector<NoisePoint> NoiseWithResistor(const NetworkData& bare, bool before, bool series,
                                          double ohm);

// The transistors as the chain's noise needs them.
struct NoiseDevices {
    const NetworkData* q1 = nullptr; // a two-port: Q1's gain, and its noise where it has some
    Complex q1GammaSource{0, 0};     // Q1's source termination, at 50 ohm
    const NetworkData* q2 = nullptr; // its noise block gives Q2's noise
    Complex q2GammaLoad{0, 0};       // Q2's load, at 50 ohm (for the chain's gain)
};

// From the files as read and what DeviceAt made of them at f: the terminations it used, moved
// to 50 ohm; a file that is missing (null) stays missing.
NoiseDevices NoiseDevicesOf(const NetworkData* q1, const DeviceAtF* q1At, const NetworkData* q2,
                            const DeviceAtF* q2At);

struct ChainNoise {
    bool ok = false;
    std::string message; // Italian, when not ok
    double fMHz = 0;
    Complex q1Output; // ohm: the design's Q1 output, which drives the interstage
    NoiseParameters q2;
    std::optional<NoisePoint> q2Row; // f is one of Q2's noise rows: its numbers as read
    InterstageNoise through;         // the interstage and Q2 from q1Output
    bool withQ1 = false;             // Q1's file has noise data at f
    NoiseParameters q1;
    std::optional<NoisePoint> q1Row;
    Complex q1Source; // ohm: Q1's source termination
    double fQ1 = 0, gaQ1 = 0;
    double fChain = 0; // F1 + (Fnet − 1)/G_A1 + (F2 − 1)/(G_A1 G_Anet); withQ1 only
    // The chain's noise factor where Q1 has noise data, else the interstage's and Q2's.
    double factor() const { return withQ1 ? fChain : through.fNetworkQ2; }
};
ChainNoise ChainNoiseAt(const Design& design, const NoiseDevices& devices, double fMHz);

// Each lossy part's, Q1's and Q2's share of factor() − 1 at the design frequency, in percent;
// Q1 has none without its noise data. The parts' shares come from their own thermal noise
// through the network, which sums to 1/G_A − 1.
struct NoiseBudget {
    bool ok = false;
    std::array<double, LossyPartCount> partPercent{}; // per LossyPart
    double q1Percent = 0, q2Percent = 0;
};
NoiseBudget NoiseBudgetOf(const Design& design, const ChainNoise& noise);

// The trimmers for the noise match: Zopt presented to Q2, or the least noise of interstage and
// Q2 from Q1's output (the same where the interstage has no loss).
enum class NoiseMatchKind { Zopt, Minimum };
struct NoiseMatch {
    NoiseMatchKind kind = NoiseMatchKind::Zopt;
    double C1 = 0, C2 = 0; // pF
    ChainNoise noise;
    double returnLossDb = 0;           // at Q1's port, as ResponseAt
    bool returnLossDefined = false;    //
    std::optional<double> chainGainDb; // two two-port files only
};
struct NoiseMatches {
    std::vector<NoiseMatch> matches; // every Zopt solution with positive trimmers, then minima
    bool minimumFound = false;       // false: no minimum at positive trimmers
};
NoiseMatches SolveNoiseMatches(const Design& design, const NoiseDevices& devices);

// C1 and C2 (pF) that make the design's network, driven by zSource, present zTarget to Q2 at
// the design frequency, losses included: the condition is a quadratic in C1's reactance, so
// there are at most two; only those with both trimmers positive.
struct Trimmers {
    double C1 = 0, C2 = 0;
};
std::vector<Trimmers> TrimmersPresenting(const Design& design, Complex zSource, Complex zTarget);

// factor() in dB over the trimmer map's axes (TrimmerMap's layout: C2 rows, C1 columns, scaled
// by 1 + u, u over [−span, span]), n × n values, NaN where undefined.
struct NoiseGrid {
    std::vector<double> c1Pf, c2Pf;
    std::vector<double> nfDb;
};
NoiseGrid NoiseMap(const Design& design, const NoiseDevices& devices, double span, int n);

// The constant-noise-figure circles' heights above NFmin, in dB.
inline constexpr std::array NoiseCircleStepsDb{0.1, 0.25, 0.5, 1.0, 2.0};

} // namespace tarvosel
