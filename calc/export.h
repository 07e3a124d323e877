#pragma once

#include "calc/response.h"

#include <string>
#include <vector>

// Texts for outside programs, numbers with '.' whatever the locale.

namespace tarvosel {

// The network as a SPICE netlist in SI units with an AC sweep of `points` frequencies over
// [fLow, fHigh] MHz, whose batch run writes SpiceDataFile in its working directory: per
// frequency f (Hz), Re ZL, Im ZL, Re Gamma, Im Gamma, return loss, mismatch loss and transducer
// loss (dB), ZL looking from Q1's output into the network. The loss of a part of finite Q is a
// resistor whose value follows the frequency (ngspice's hertz), as in ResponseAt. A node that only
// capacitors would hold at DC gets a resistor to ground that is huge at AC, so that the operating
// point exists and the AC result does not move.
inline constexpr const char* SpiceDataFile = "tarvosel-ac.data";
// Where the design takes Q1 or Q2 from a file at every frequency, the netlist cannot: it holds
// them at their values at f. What says so, in the netlist's header and beside its export; empty
// when neither comes from a file.
std::string FrozenAtFNote(const Design& design);
std::string SpiceNetlist(const Design& design, double fLow, double fHigh, int points);

// The sweep as CSV: comment lines (starting with '#') that describe the design, a header row,
// then per point f (MHz), Re ZL, Im ZL (ohm), Re Gamma, Im Gamma, |Gamma|, VSWR, return loss and
// mismatch loss (dB). An undefined point keeps f and leaves the rest empty; a VSWR without
// bound (|Gamma| = 1 to the last digit) is empty too.
std::string SweepCsv(const Design& design, const std::vector<Reflection>& sweep);

} // namespace tarvosel
