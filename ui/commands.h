#pragma once

namespace tarvosel {

class Form1;

// "Dimensiona rfc, L e C": checks the model's boxes, sizes rfc, C and L, writes Text7/8/13.
void SizingCommand(Form1& form);

// "Calcola C1 e C2": checks the model's boxes, matches, writes Label31..Label36 or says why not.
void MatchingCommand(Form1& form);

} // namespace tarvosel
