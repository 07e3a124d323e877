#pragma once

#include <QString>

namespace tarvosel {

class Form1;

// "Dimensiona rfc, L e C": checks the model's boxes, sizes rfc, C and L, writes their boxes.
void SizingCommand(Form1& form);

// "Calcola C1 e C2": checks the model's boxes, matches, writes the six results or says why not.
void MatchingCommand(Form1& form);

// A box's bad-characters message: the head that names the box, then the text every such
// message of the program ends with.
QString BadCharactersMessage(const QString& head);

} // namespace tarvosel
