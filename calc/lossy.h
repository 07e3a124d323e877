#pragma once

#include "calc/response.h"

#include <array>

// The network as built, with the losses of its parts (Design::losses): where the power goes,
// and C1 and C2 re-solved for it.

namespace tarvosel {

enum class LossyPart { Rfc, L, C, C1, C2, Lpar };
inline constexpr int LossyPartCount = 6;

// Where the power available from Q1 goes at one frequency. Fractions of the available power.
struct PowerBudget {
    ResponseUndefined undefined = ResponseUndefined::None; // as ResponseAt's, or Other when no
                                                           // power reaches Rin; the rest only
                                                           // meaningful when defined()
    double delivered = 0;        // into the network at Q1's port, 1 - |Gamma|^2
    double intoRin = 0;          // into Q2's Rin
    double mismatchLossDb = 0;   // -10 log10 delivered
    double networkLossDb = 0;    // -10 log10 (intoRin / delivered)
    double transducerLossDb = 0; // -10 log10 intoRin, the sum of the two
    std::array<double, LossyPartCount> lostPercent{}; // per LossyPart, % of the available power
    bool defined() const { return undefined == ResponseUndefined::None; }
};
PowerBudget PowerAt(const Design& design, double fMHz);

struct PartLoss {
    LossyPart part = LossyPart::Rfc;
    double percent = 0;
};
// The parts by the power they take, largest first; equal ones in LossyPart's order.
std::array<PartLoss, LossyPartCount> LargestFirst(const PowerBudget& budget);

} // namespace tarvosel
