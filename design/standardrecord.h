#pragma once

#include "calc/analysis.h"
#include "calc/circuit.h"
#include "calc/eseries.h"
#include "calc/lossy.h"
#include "calc/response.h"

#include <array>

// The standard values of a design and what they do, as the window and the command line show
// them. Plain C++.

namespace tarvosel {

// One trimmer's 20 dB tolerance on the standard values: how far it may go each way, and the
// values in pF it may go between.
struct StandardTolerance {
    TwoSidedTolerance sides;
    double lowPf = 0, highPf = 0;
};

struct StandardRecord {
    StandardParts parts;
    // Where the standard values give C1 and C2 (every part found, the match with trimmers): the
    // trimmers' tolerances where return loss at f reaches their level, and the bands over the
    // span, found as the analysis finds its own.
    bool figured = false;
    bool toleranceReached = false;
    std::array<StandardTolerance, 2> tolerances{}; // C1, C2
    Bands bands{};
    double span = 0; // around f, as a fraction
};

// `design` with its losses and resonances, rounded to the series and re-solved there.
StandardRecord StandardRecordOf(const Design& design, ESeries series, double span);

} // namespace tarvosel
