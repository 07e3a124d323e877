#include "fieldtext/number.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tarvosel {

namespace {

template <class Char> bool IsDigit(Char c) {
    return c >= '0' && c <= '9';
}

template <class Char> bool IsAllowed(Char c) {
    return IsDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+';
}

template <class Char> bool IsSign(Char c) {
    return c == '+' || c == '-';
}

// from_chars leaves the value alone when it is out of range, and by then only its side is
// unknown: a magnitude of 1 or more overflowed, anything smaller underflowed. The side follows
// from where the first significant digit stands and the exponent, which may be far too long for
// any integer type and so saturates: the threshold between the two sides is nowhere near it.
template <class Char>
bool Overflows(const Char* mantissa, const Char* mantissaEnd, const Char* exponent,
               const Char* exponentEnd) {
    constexpr std::int64_t saturation = 1'000'000'000'000'000;
    std::int64_t decimalExponent = 0; // the first significant digit stands for 10^(this - 1)
    bool significant = false;
    bool afterPoint = false;
    for (const Char* p = mantissa; p != mantissaEnd; ++p) {
        if (*p == '.') {
            afterPoint = true;
        } else if (significant || *p != '0') {
            significant = true;
            if (afterPoint) {
                break;
            }
            ++decimalExponent;
        } else if (afterPoint) {
            --decimalExponent;
        }
    }
    std::int64_t e = 0;
    bool negative = false;
    for (const Char* p = exponent; p != exponentEnd; ++p) {
        if (IsSign(*p)) {
            negative = *p == '-';
        } else if (e < saturation) {
            e = e * 10 + (*p - '0');
        }
    }
    return decimalExponent + (negative ? -e : e) > 0;
}

template <class Char> double LeadingNumber(std::basic_string_view<Char> text) {
    const Char* p = text.data();
    const Char* const end = p + text.size();

    bool negative = false;
    if (p != end && IsSign(*p)) {
        negative = *p == '-';
        ++p;
    }
    const Char* const mantissa = p;
    std::size_t digits = 0;
    bool point = false;
    for (; p != end; ++p) {
        if (IsDigit(*p)) {
            ++digits;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) {
        return 0.0;
    }
    const Char* const mantissaEnd = p;
    const Char* numberEnd = p;
    if (p != end && (*p == 'e' || *p == 'E')) {
        const Char* q = p + 1;
        if (q != end && IsSign(*q)) {
            ++q;
        }
        const Char* const exponentDigits = q;
        while (q != end && IsDigit(*q)) {
            ++q;
        }
        if (q != exponentDigits) {
            numberEnd = q;
        }
    }

    // Everything from the mantissa on is ASCII by now; the sign stays out because from_chars
    // refuses a '+'. A box's usual text fits on the stack.
    const std::size_t length = static_cast<std::size_t>(numberEnd - mantissa);
    std::array<char, 64> shortText;
    std::string longText;
    char* const ascii =
        length <= shortText.size() ? shortText.data() : (longText.resize(length), longText.data());
    std::transform(mantissa, numberEnd, ascii, [](Char c) { return static_cast<char>(c); });
    double value = 0.0;
    const auto [used, error] =
        std::from_chars(ascii, ascii + length, value, std::chars_format::general);
    assert(used == ascii + length);
    if (error == std::errc::result_out_of_range) {
        const Char* const exponent = mantissaEnd == numberEnd ? numberEnd : mantissaEnd + 1;
        value = Overflows(mantissa, mantissaEnd, exponent, numberEnd)
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    }
    return negative ? -value : value;
}

template <class Char> bool OnlyNumberCharacters(std::basic_string_view<Char> text) {
    return std::all_of(text.begin(), text.end(), [](Char c) { return IsAllowed(c); });
}

// The grammar LeadingNumber reads in full: where it matches the whole text, so is its value.
template <class Char> std::optional<double> WholeNumber(std::basic_string_view<Char> text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto digitsFrom = [&] {
        const std::size_t start = i;
        while (i < n && IsDigit(text[i])) {
            ++i;
        }
        return i - start;
    };
    if (i < n && IsSign(text[i])) {
        ++i;
    }
    std::size_t digits = digitsFrom();
    if (i < n && text[i] == '.') {
        ++i;
        digits += digitsFrom();
    }
    if (digits == 0) {
        return std::nullopt;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && IsSign(text[i])) {
            ++i;
        }
        if (digitsFrom() == 0) {
            return std::nullopt;
        }
    }
    if (i != n) {
        return std::nullopt;
    }
    return LeadingNumber(text);
}

} // namespace

bool HasOnlyNumberCharacters(std::string_view text) {
    return OnlyNumberCharacters(text);
}
bool HasOnlyNumberCharacters(std::u16string_view text) {
    return OnlyNumberCharacters(text);
}
double ReadLeadingNumber(std::string_view text) {
    return LeadingNumber(text);
}
double ReadLeadingNumber(std::u16string_view text) {
    return LeadingNumber(text);
}
std::optional<double> ReadWholeNumber(std::string_view text) {
    return WholeNumber(text);
}
std::optional<double> ReadWholeNumber(std::u16string_view text) {
    return WholeNumber(text);
}

} // namespace tarvosel
