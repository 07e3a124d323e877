#pragma once

// Text that came from outside (a file, a line of input) as a message quotes it. Plain C++.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvosel {

// At most `characters` characters of text, cut between two of them ("…" where cut), and whatever
// would not show written as its code: a control character or a byte that is not UTF-8 as \xNN,
// an invisible mark (the byte order mark, a zero-width space, a soft hyphen) as U+NNNN.
std::string VisibleText(std::string_view text, std::size_t characters);

} // namespace tarvosel
