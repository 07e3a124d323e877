#include "fieldtext.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace tarvosel {

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsAllowed(char16_t c) {
    return IsDigit(c) || c == u'.' || c == u'e' || c == u'E' || c == u'-' || c == u'+';
}

bool IsSign(char16_t c) {
    return c == u'+' || c == u'-';
}

// from_chars leaves the value alone when it is out of range, and by then only its side is
// unknown: a magnitude of 1 or more overflowed, anything smaller underflowed. The side follows
// from where the first significant digit stands and the exponent, which may be far too long for
// any integer type and so saturates: the threshold between the two sides is nowhere near it.
bool Overflows(const char16_t* mantissa, const char16_t* mantissaEnd, const char16_t* exponent,
               const char16_t* exponentEnd) {
    constexpr std::int64_t saturation = 1'000'000'000'000'000;
    std::int64_t decimalExponent = 0; // the first significant digit stands for 10^(this - 1)
    bool significant = false;
    bool afterPoint = false;
    for (const char16_t* p = mantissa; p != mantissaEnd; ++p) {
        if (*p == u'.') {
            afterPoint = true;
        } else if (significant || *p != u'0') {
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
    for (const char16_t* p = exponent; p != exponentEnd; ++p) {
        if (IsSign(*p)) {
            negative = *p == u'-';
        } else if (e < saturation) {
            e = e * 10 + (*p - u'0');
        }
    }
    return decimalExponent + (negative ? -e : e) > 0;
}

QString NonFiniteText(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

} // namespace

const QString* FieldMessage(QStringView text, const QString& emptyMessage,
                            const QString& badCharactersMessage) {
    if (text.isEmpty()) {
        return &emptyMessage;
    }
    const bool allAllowed =
        std::all_of(text.begin(), text.end(), [](QChar c) { return IsAllowed(c.unicode()); });
    return allAllowed ? nullptr : &badCharactersMessage;
}

double ReadNumber(QStringView text) {
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();

    bool negative = false;
    if (p != end && IsSign(*p)) {
        negative = *p == u'-';
        ++p;
    }
    const char16_t* const mantissa = p;
    qsizetype digits = 0;
    bool point = false;
    for (; p != end; ++p) {
        if (IsDigit(*p)) {
            ++digits;
        } else if (*p == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) {
        return 0.0;
    }
    const char16_t* const mantissaEnd = p;
    const char16_t* numberEnd = p;
    if (p != end && (*p == u'e' || *p == u'E')) {
        const char16_t* q = p + 1;
        if (q != end && IsSign(*q)) {
            ++q;
        }
        const char16_t* const exponentDigits = q;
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
    std::transform(mantissa, numberEnd, ascii, [](char16_t c) { return static_cast<char>(c); });
    double value = 0.0;
    const auto [used, error] =
        std::from_chars(ascii, ascii + length, value, std::chars_format::general);
    Q_ASSERT(used == ascii + length);
    if (error == std::errc::result_out_of_range) {
        const char16_t* const exponent = mantissaEnd == numberEnd ? numberEnd : mantissaEnd + 1;
        value = Overflows(mantissa, mantissaEnd, exponent, numberEnd)
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    }
    return negative ? -value : value;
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
    Q_ASSERT(written.ec == std::errc{});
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
    Q_ASSERT(written.ec == std::errc{});
    sizes.shortest = std::size_t(written.ptr - shortest);
    const auto copy = [text](std::string_view fixed) {
        std::copy(fixed.begin(), fixed.end(), text);
        return fixed.size();
    };
    if (!std::isfinite(value)) {
        Q_ASSERT_X(false, "ResultText", "a result text needs a finite value");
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

QString ResultText(double value) {
    std::array<char, ResultTextCapacity> text{};
    return QString::fromLatin1(text.data(), qsizetype(WriteResultText(value, text.data())));
}

QString NumberText(double value) {
    if (!std::isfinite(value)) {
        return NonFiniteText(value);
    }
    // The longest plain text is a subnormal's: "-0." with 323 zeros and then its digits.
    std::array<char, 400> text{};
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    Q_ASSERT(written.ec == std::errc{});
    return QString::fromLatin1(text.data(), written.ptr - text.data());
}

} // namespace tarvosel
