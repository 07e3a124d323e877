#include "circuit.h"

namespace tarvosel {
// Filled in by the calculations work.
} // namespace tarvosel
