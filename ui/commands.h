#pragma once

#include "fieldtext/inputs.h"
#include "ui/controls.h"

namespace tarvosel {

class Form1;

// "Dimensiona rfc, L e C": checks the model's boxes, sizes rfc, C and L, writes their boxes.
void SizingCommand(Form1& form);

// "Calcola C1 e C2": checks the model's boxes, matches, writes the six results or says why not.
void MatchingCommand(Form1& form);

// The window's box for each input (the design file and the checks name inputs, not boxes).
Control BoxOf(Input input);

} // namespace tarvosel
