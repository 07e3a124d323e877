#pragma once

#include "calc/circuit.h"
#include "calc/response.h"

#include <vector>

// The trimmers turned backwards: the C1 and C2 under which the network presents a chosen
// impedance to Q1's output at the design frequency.

namespace tarvosel {

struct TrimmerSetting {
    double C1 = 0, C2 = 0; // pF, both > 0
};

// Every setting (at most two) whose ZL at design.f is `target`, found in closed form on the
// ideal trimmer arms and then, where the parts have losses or their impedances come from files,
// polished by Newton's method on ResponseAt itself until ZL is within 1e-12 relative of target.
// Nearest the design's own C1, C2 (by ratio) first. Empty where the target cannot be reached:
// Re target <= 0, or no positive C1 and C2 present it.
std::vector<TrimmerSetting> TrimmersPresentingToQ1(const Design& design, Impedance target);

// The impedance whose reflection against `reference` is gamma: (Zref* + gamma Zref) /
// (1 - gamma); not finite at gamma == 1.
Impedance ImpedanceOfGamma(double gammaRe, double gammaIm, Impedance reference);

} // namespace tarvosel
