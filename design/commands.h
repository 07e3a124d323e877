#pragma once

#include "calc/circuit.h"
#include "calc/response.h"
#include "design/checked.h"
#include "designfile/designfile.h"
#include "fieldtext/inputs.h"

#include <array>
#include <string>
#include <string_view>

// The main window's two commands on the boxes' texts: each walks its own boxes in its own order
// and gives the numbers calc takes, or the first refusal in the window's words. The window and
// the command line both read the boxes here, so a text refused or read by one is refused or read
// alike by the other. Plain C++; texts are UTF-8.

namespace tarvosel {

// The boxes' texts, indexed by Input.
using BoxTexts = std::array<std::string_view, InputCount>;

// The design's key of a box, the model its texts name, and its boxes' texts (views into it).
DesignKey KeyOf(Input input);
Q1Model ModelOf(const DesignTexts& design);
BoxTexts BoxTextsOf(const DesignTexts& design);

struct SizingInputs {
    Q1Parameters q1; // the other model's fields 0
    double Rin = 0, Xin = 0, f = 0;
};

struct MatchingInputs {
    Q1Parameters q1; // the other model's fields 0
    double Lpar = 0, f = 0, rfc = 0, C = 0, L = 0, Rin = 0, Xin = 0;
    bool cReplaced = false; // C read as 0 and is calc's ZeroCReplacement, which the window shows
    // The network with the match's trimmers (0 where it found none).
    Design designOf(const MatchResult& match) const;
};

// "Dimensiona rfc, L e C" and "Calcola C1 e C2": the model's checks in the window's order; the
// first refusal ends the walk. A refusal by the rfc rule is Refusal::Rule, every other
// Refusal::Box (the window's FieldRejected).
Checked<SizingInputs> CheckSizing(Q1Model model, const BoxTexts& texts);
Checked<MatchingInputs> CheckMatching(Q1Model model, const BoxTexts& texts);

// A box's message for its text: emptyMessage for an empty text, badCharactersMessage for a
// character outside 0-9 . e E - +, none (nullptr) for a text that passes: the main window's
// rule (FieldMessage), on UTF-8. The pointer is one of the two arguments.
const std::string* BoxMessage(std::string_view text, const std::string& emptyMessage,
                              const std::string& badCharactersMessage);

// Why a command has no result, in the window's words.
const std::string& UndefinedMessage(Outcome cause);
const std::string& NoMatchMessage();

// A box's bad-characters message: the head that names the box, then the text every such
// message of the program ends with.
std::string BadCharactersMessage(std::string_view head);

} // namespace tarvosel
