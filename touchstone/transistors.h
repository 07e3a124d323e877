#pragma once

// The transistors of a design given by their files, as the design file and the command line
// have them: names, the files' bytes, the terminations; and what they report at f. Pure.

#include "calc/response.h"
#include "touchstone/device.h"
#include "touchstone/stability.h"
#include "touchstone/touchstone.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvosel {

// "coniugato", or "[R, X]" in ohm: the form a design keeps (read back by the design's checks).
std::string TerminationText(const Termination& termination);

struct TransistorFileText {
    std::string name;  // as the user gave it; messages name it
    std::string bytes; // the file's bytes, copied so that a design opens on another machine
};

struct TransistorInputs {
    std::optional<TransistorFileText> q1, q2;
    Termination q1Source, q2Load;
    // A resistor made part of Q1 or Q2: the device is then the two together.
    std::optional<Stabilizer> stabilizer;
};

struct TransistorReport {
    bool ok = false;
    std::string message;               // Italian: the file and what is wrong
    std::optional<DeviceAtF> q1, q2;   // Zout of Q1, Zin of Q2, S and stability at f
    std::optional<double> chainGainDb; // both two-ports and a design: GT of the whole chain
    // Each two-port's stability circles at f, Γ against 50 ohm.
    std::optional<StabilityCircles> q1Circles, q2Circles;
};

// At fMHz; the chain's gain only when a design is given.
TransistorReport ReportTransistors(const TransistorInputs& in, double fMHz, const Design* design);

// The files as read, with the stabiliser in place; not ok as ReportTransistors would not be.
struct TransistorFiles {
    bool ok = false;
    std::string message;
    std::optional<NetworkData> q1, q2;
};
TransistorFiles ReadTransistorFiles(const TransistorInputs& in);

// The chain as built for its check: the files with the stabiliser, the terminations as DeviceAt
// takes them at f, the design for the interstage and for an end without a two-port. None
// where ReportTransistors would give a message.
std::optional<ChainSetup> ChainSetupFor(const TransistorInputs& in, const Design& design,
                                        double fMHz);

// The design with Q1's boxes and Q2's Rin and Xin taken from these impedances at f (ohm) and
// C1, C2 matched to them; the other parts as they are. None without a match.
std::optional<Design> RematchedDesign(const Design& design, Complex q1Output, Complex q2Input,
                                      double fMHz);

// The chain at f with the devices as `in` has them and the trimmers matched again to them, the
// other parts as in design: Q1's boxes and Q2's Rin and Xin taken from the files as "Applica"
// takes them. None without both two-ports or without a match.
struct RematchedChain {
    double gainDb = 0;          // GT of the chain
    std::optional<double> nfDb; // the chain's noise figure, where both files have noise at f
};
std::optional<RematchedChain> RematchedChainAt(const TransistorInputs& in, const Design& design,
                                               double fMHz);
// The same on files already read, with their terminations.
std::optional<RematchedChain> RematchedChainAt(const NetworkData& q1, const Termination& q1Source,
                                               const NetworkData& q2, const Termination& q2Load,
                                               const Design& design, double fMHz);

} // namespace tarvosel
