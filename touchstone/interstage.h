#pragma once

// The designed interstage network as a two-port, and the chain Q1 – interstage – Q2 built from
// S-parameter files. Port 1 is at Q1's output (the choke across it), port 2 at Q2's input (C
// across it); Q1's XL and Q2's Xin belong to the transistors, not to the network.

#include "calc/response.h"
#include "touchstone/device.h"
#include "touchstone/twoport.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvosel {

// The network's parts at fMHz as impedances in ohm, each with its loss: the choke across port 1
// (its winding capacitance across it where it has a self-resonance), each trimmer alone, their
// lead, L (likewise) and C across port 2; the trimmers at C1 and C2 pF.
struct InterstageParts {
    Complex rfc, c1, c2, lpar, L, C;
};
InterstageParts InterstagePartsAt(const Design& design, double fMHz, double C1, double C2);

// The network's chain matrix [A B; C D] at fMHz (ohm, siemens); every component keeps its value.
struct ChainMatrix {
    Complex a, b, c, d;
};
ChainMatrix InterstageChainMatrix(const Design& design, double fMHz);

// S of the network at fMHz, both ports at r ohm; every component keeps its value.
TwoPortS InterstageS(const Design& design, double fMHz, double r = 50);

// The interstage over [fLow, fHigh] MHz as a version 1 file in Hz, S, RI at 50 ohm.
std::string InterstageS2p(const Design& design, double fLowMHz, double fHighMHz, int points);

// The same network for ngspice: ports 1 and 2 at 50 ohm and its S-parameter analysis over
// `points` frequencies from fLow to fHigh, whose batch run writes f, then S11 S21 S12 S22 as real
// and imaginary parts, to dataFile.
std::string InterstageSpNetlist(const Design& design, double fLowMHz, double fHighMHz, int points,
                                std::string_view dataFile);

// The chain at one frequency: Q1 from its source termination, the interstage, Q2 into its
// load, the terminations held at their value at the design frequency.
struct ChainPoint {
    bool ok = false;
    double fMHz = 0;
    double gtChain = 0;      // transducer gain of the whole chain (ratio)
    double gaQ1 = 0;         // Q1's available gain with its source
    double gtQ2 = 0;         // Q2's transducer gain fed by Q1 and the interstage, into its load
    double gammaInQ1 = 0;    // |Γin| of Q1 with the load the interstage (and Q2) present
    double gammaOutQ2 = 0;   // |Γout| of Q2 with the source the interstage (and Q1) present
    double returnLossDb = 0; // at Q1's output, from the files' impedances at this frequency
};

// Power ratio in dB.
double Db(double ratio);

// Where across the sweep |Γin| of Q1 or |Γout| of Q2 reaches 1, in Italian; or that both stay
// below 1.
std::string ChainCheckText(const std::vector<ChainPoint>& sweep);

// gammaSource, gammaLoad: the terminations at the files' reference (50 ohm assumed for the
// interstage; a file at another reference is renormalised first).
ChainPoint ChainAt(const NetworkData& q1, const NetworkData& q2, const Design& design,
                   Complex gammaSource, Complex gammaLoad, double fMHz);
// points frequencies evenly over [fLow, fHigh] MHz, both included.
std::vector<ChainPoint> ChainSweep(const NetworkData& q1, const NetworkData& q2,
                                   const Design& design, Complex gammaSource, Complex gammaLoad,
                                   double fLowMHz, double fHighMHz, int points);
// The same with any interstage given by its S at 50 ohm at fMHz.
ChainPoint ChainAt(const NetworkData& q1, const NetworkData& q2, const TwoPortS& interstage,
                   Complex gammaSource, Complex gammaLoad, double fMHz);

} // namespace tarvosel
