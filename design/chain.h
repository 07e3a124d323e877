#pragma once

#include "calc/response.h"
#include "touchstone/device.h"
#include "touchstone/stability.h"
#include "touchstone/touchstone.h"

#include <memory>
#include <optional>
#include <string>

namespace tarvosel {

// What the chain needs from the transistors' files, as the main window has them now: each file
// only while the boxes still hold what "Applica" wrote from it, and the terminations at f.
struct ChainInputs {
    std::shared_ptr<const NetworkData> q1, q2;
    std::string q1Name, q2Name;                 // each file's name as shown
    Complex gammaSource{0, 0}, gammaLoad{0, 0}; // at 50 ohm
    Termination q1Source, q2Load;               // as chosen in the transistor window
    // The resistor made part of q1 or q2 (already in its data), if any.
    std::optional<Stabilizer> stabilizer;
};

} // namespace tarvosel
