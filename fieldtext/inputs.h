#pragma once

#include <cstddef>

// The window's twelve input boxes by what they hold, for the tables that walk them (the
// commands' checks, the design file's keys). Plain C++, so that readers without Qt name them too.

namespace tarvosel {

enum class Input {
    RLParallel, // RL of the parallel model, ohm
    CL,         // pF, parallel model
    Ls,         // nH, parallel model
    RLSeries,   // RL of the series model, ohm
    XL,         // ohm, series model
    Rin,        // ohm
    Xin,        // ohm
    Frequency,  // f, MHz
    Lpar,       // nH
    Rfc,        // nH
    L,          // nH
    C,          // pF
};

inline constexpr std::size_t InputCount = std::size_t(Input::C) + 1;

constexpr std::size_t IndexOf(Input input) {
    return static_cast<std::size_t>(input);
}

} // namespace tarvosel
