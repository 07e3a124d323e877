#pragma once

// The transistors a design names, checked once for the window and the command line alike: each
// file's bytes read once and parsed, its termination, and the stabilizer.

#include "design/checked.h"
#include "designfile/designfile.h"
#include "touchstone/touchstone.h"
#include "touchstone/transistors.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvosel {

// One file: the bytes parsed are the bytes kept, whatever the file on disk becomes.
struct TransistorFileSetting {
    TransistorFileText text;
    NetworkData data;
};

struct TransistorSetting {
    std::optional<TransistorFileSetting> q1, q2;
    Termination q1Source, q2Load;
    std::optional<Stabilizer> stabilizer;
    // As the touchstone library takes them.
    TransistorInputs inputs() const;
};

// The file under path, read once and parsed with the ports of its extension; the message names
// it as shown ("Il file «q1.s2p» non è stato letto. Riga 2: …").
Checked<TransistorFileSetting> ReadTransistorFile(const std::string& path,
                                                  const std::string& shown);

// Where a name without a copy leads: the command line reads the file; an opened design holds
// nothing but its copies.
enum class FileReading { CopiesAndFiles, CopiesOnly };

// A termination typed as R + jX ohm, Q1's source or Q2's load: each box a number box, R above 0.
Checked<Termination> CheckTerminationBoxes(DeviceSide side, std::string_view r, std::string_view x);
// As a design holds it: "coniugato", or "[R, X]" with the two boxes' texts as typed (blanks
// around the whole; ", " between them, or a lone ',').
Checked<Termination> CheckTermination(DeviceSide side, std::string_view text);

// q1_touchstone/q2_touchstone with their copies, q1_source/q2_load and stabilizer, in that
// order; the first Italian message.
Checked<TransistorSetting> CheckTransistors(const DesignTexts& design, FileReading reading);

} // namespace tarvosel
