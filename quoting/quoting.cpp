/*
 * Turns text into a form fit for a message by walking it one UTF-8 sequence at a time. Each step
 * decodes and validates a sequence, then copies it unchanged, or writes a code in its place if it
 * is malformed or its code point would not show.
 */
#include "quoting/quoting.h"

#include <cstdio>

namespace tarvosel {

namespace {

// The length of the UTF-8 sequence at text[i] and its code point; 0 where it is not one.
std::size_t Sequence(std::string_view text, std::size_t i, unsigned& point) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte < 0x80           ? 1
                               : (byte >> 5) == 0x06 ? 2
                               : (byte >> 4) == 0x0E ? 3
                               : (byte >> 3) == 0x1E ? 4
                                                     : 0;
    // Checked before the loop reads text[i + k], so a sequence cut off by the end of text is
    // refused, not read past it.
    if (length == 0 || i + length > text.size()) {
        return 0;
    }
    // Indexed by length: 0xC3 0xA9 keeps 0x03 of the lead, then gives (0x03 << 6) | 0x29 = 0xE9.
    constexpr unsigned LeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    point = byte & LeadBits[length];
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are not UTF-8 either.
    constexpr unsigned Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < Least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool Invisible(unsigned point) {
    return point < 0x20 || (point >= 0x7F && point < 0xA0) || point == 0xAD || point == 0xFEFF ||
           (point >= 0x200B && point <= 0x200F) || (point >= 0x2028 && point <= 0x202E) ||
           (point >= 0x2060 && point <= 0x2064);
}

} // namespace

std::string VisibleText(std::string_view text, std::size_t characters) {
    std::string shown;
    std::size_t i = 0;
    const auto code = [&shown](const char* format, unsigned value) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, format, value);
        shown += buffer;
    };
    // A written code counts as one character, so the result can be longer than the limit.
    for (std::size_t count = 0; i < text.size() && count < characters; ++count) {
        unsigned point = 0;
        const std::size_t length = Sequence(text, i, point);
        if (length == 0) {
            code("\\x%02X", static_cast<unsigned char>(text[i]));
            // Only one byte is skipped, so decoding resumes at the very next one and a valid
            // character after a broken lead is kept.
            ++i;
            continue;
        }
        if (Invisible(point)) {
            code(point < 0x100 ? "\\x%02X" : "U+%04X", point);
        } else {
            shown.append(text.substr(i, length));
        }
        i += length;
    }
    // Bytes remain only when the count ran out; text of exactly the limit gets no mark.
    if (i < text.size()) {
        shown += "…";
    }
    return shown;
}

} // namespace tarvosel
