#include "commands.h"

#include "form1.h"

namespace tarvosel {

void SizingCommand(Form1&) {}
void MatchingCommand(Form1&) {}

} // namespace tarvosel
