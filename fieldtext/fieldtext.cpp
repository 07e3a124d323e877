#include "fieldtext.h"

namespace tarvosel {
// Filled in by the field text work.
} // namespace tarvosel
