#pragma once

#include "calc/circuit.h"
#include "fieldtext/inputs.h"

#include <QString>
#include <QStringView>

#include <array>

// The two commands' checks and readings of the boxes, shared by the window and the command
// line so that both refuse the same texts with the same message and compute from the same
// numbers. Qt Core only; showing a message is the caller's business.

namespace tarvosel {

enum class Command {
    Sizing,   // "Dimensiona rfc, L e C"
    Matching, // "Calcola C1 e C2"
};

// The boxes' texts, indexed by Input.
using InputTexts = std::array<QStringView, InputCount>;

struct CheckOutcome {
    bool passed = true;
    // The window's FieldRejected flag after the walk: set when a box's own check refused it,
    // clear when the walk passed or a rule (rfc not 0) stopped it.
    bool fieldRejected = false;
    QString message; // the one message to show when !passed
};

// The command's checks for the model, in the window's order; the first refusal ends the walk.
CheckOutcome CheckInputs(Command command, Q1Model model, const InputTexts& texts);

struct SizingInputs {
    Q1Parameters q1; // the other model's fields 0
    double Rin = 0, Xin = 0, f = 0;
};
SizingInputs ReadSizingInputs(Q1Model model, const InputTexts& texts);

struct MatchingInputs {
    Q1Parameters q1; // the other model's fields 0
    double Lpar = 0, f = 0, rfc = 0, C = 0, L = 0, Rin = 0, Xin = 0;
    bool cReplaced = false; // C read as 0 and is calc's ZeroCReplacement, which the window shows
};
MatchingInputs ReadMatchingInputs(Q1Model model, const InputTexts& texts);

// Why a command has no result, in the window's words.
const QString& UndefinedMessage(Outcome cause);
const QString& NoMatchMessage();

// A box's bad-characters message: the head that names the box, then the text every such
// message of the program ends with.
QString BadCharactersMessage(const QString& head);

} // namespace tarvosel
