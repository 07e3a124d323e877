#include "fieldtext/number.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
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

namespace {

// dd.ddE±XX from a first digit's power of ten and four digits.
std::size_t ResultTextOf(bool negative, const char* digits, int power, char* text) {
    char* out = text;
    if (negative) {
        *out++ = '-';
    }
    *out++ = digits[0];
    *out++ = digits[1];
    *out++ = '.';
    *out++ = digits[2];
    *out++ = digits[3];
    *out++ = 'E';
    const int exponent = power - 1;
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) {
        *out++ = '0';
    }
    out = std::to_chars(out, text + ResultTextCapacity, magnitude).ptr;
    return std::size_t(out - text);
}

// to_chars rounds d.ddd correctly from the exact binary value and carries 9.9995 up to
// 1.000e+01 itself.
std::size_t ExactResultText(double value, char* text) {
    std::array<char, 32> scientific{};
    const auto written = std::to_chars(scientific.data(), scientific.data() + scientific.size(),
                                       std::fabs(value), std::chars_format::scientific, 3);
    assert(written.ec == std::errc{});
    const char* const exponentDigits = scientific.data() + 7; // after "d.ddde" and the sign
    int exponent = 0;
    std::from_chars(exponentDigits, written.ptr, exponent);
    exponent = scientific[6] == '-' ? -exponent : exponent;
    const std::array<char, 4> digits{scientific[0], scientific[2], scientific[3], scientific[4]};
    return ResultTextOf(value < 0, digits.data(), exponent, text);
}

// The four digits rounded from the shortest text where that is exact: with six significant
// digits or more, no decimal of five digits or fewer (a tie of the rounding among them) lies
// between the shortest text and the double, or it would read back to the double and be
// shorter. So both round alike, and never to a tie. 0 where the text is shorter than that.
std::size_t ResultTextFromShortest(bool negative, std::string_view shortest, char* text) {
    const char* p = shortest.data() + (negative ? 1 : 0);
    const char* const end = shortest.data() + shortest.size();
    const char* mantissaEnd = p;
    while (mantissaEnd != end && *mantissaEnd != 'e') {
        ++mantissaEnd;
    }
    const char* point = p;
    while (point != mantissaEnd && *point != '.') {
        ++point;
    }
    const char* first = p; // the first significant digit
    while (first != mantissaEnd && (*first == '0' || *first == '.')) {
        ++first;
    }
    int power = first < point ? int(point - first) - 1 : -int(first - point);
    std::array<char, 5> digits{};
    std::size_t count = 0;
    const char* q = first;
    for (; q != mantissaEnd && count < digits.size(); ++q) {
        if (*q != '.') {
            digits[count++] = *q;
        }
    }
    // A sixth significant digit: any but a zero after the fifth.
    bool sixth = false;
    for (; q != mantissaEnd && !sixth; ++q) {
        sixth = *q >= '1' && *q <= '9';
    }
    if (!sixth) {
        return 0;
    }
    if (mantissaEnd != end) {
        int exponent = 0;
        const char* e = mantissaEnd + 1;
        e += *e == '+' ? 1 : 0;
        std::from_chars(e, end, exponent);
        power += exponent;
    }
    if (digits[4] >= '5') {
        std::size_t k = 4;
        while (k > 0 && digits[k - 1] == '9') {
            digits[--k] = '0';
        }
        if (k == 0) {
            digits[0] = '1';
            ++power;
        } else {
            ++digits[k - 1];
        }
    }
    return ResultTextOf(negative, digits.data(), power, text);
}

} // namespace

NumberTextSizes WriteNumberTexts(double value, char* shortest, char* text) {
    NumberTextSizes sizes;
    const auto written = std::to_chars(shortest, shortest + ShortestTextCapacity, value);
    assert(written.ec == std::errc{});
    sizes.shortest = std::size_t(written.ptr - shortest);
    const auto copy = [text](std::string_view fixed) {
        std::copy(fixed.begin(), fixed.end(), text);
        return fixed.size();
    };
    if (!std::isfinite(value)) {
        assert(false && "a result text needs a finite value");
        sizes.result = copy(std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf");
    } else if (value == 0.0) {
        sizes.result = copy("00.00E+00");
    } else {
        sizes.result =
            ResultTextFromShortest(value < 0, std::string_view(shortest, sizes.shortest), text);
        if (sizes.result == 0) {
            sizes.result = ExactResultText(value, text);
        }
    }
    return sizes;
}

std::size_t WriteResultText(double value, char* text) {
    std::array<char, ShortestTextCapacity> shortest{};
    return WriteNumberTexts(value, shortest.data(), text).result;
}

double FourDigitsValue(double value) {
    std::array<char, ResultTextCapacity> text{};
    return ReadLeadingNumber(std::string_view(text.data(), WriteResultText(value, text.data())));
}

} // namespace tarvosel
