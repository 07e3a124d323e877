#include "fieldtext/fieldtext.h"

#include "fieldtext/number.h"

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

const QString* FieldMessage(QStringView text, const QString& emptyMessage,
                            const QString& badCharactersMessage) {
    if (text.isEmpty()) {
        return &emptyMessage;
    }
    return HasOnlyNumberCharacters(std::u16string_view(text.utf16(), std::size_t(text.size())))
               ? nullptr
               : &badCharactersMessage;
}

double ReadNumber(QStringView text) {
    return ReadLeadingNumber(std::u16string_view(text.utf16(), std::size_t(text.size())));
}

namespace {

QString NonFiniteText(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

} // namespace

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

QString DisplayedText(QStringView text) {
    QString out = text.toString();
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] != u'-' || i + 1 >= out.size()) {
            continue;
        }
        const QChar next = out[i + 1];
        if (!next.isDigit() && next != u'.') {
            continue;
        }
        // An exponent's sign stays as the main window writes it ("48.45E-01").
        const QChar before = i > 0 ? out[i - 1] : QChar(u' ');
        if (!before.isLetterOrNumber()) {
            out[i] = QChar(u'\u2212');
        }
    }
    return out;
}

QString CopiedText(QStringView text) {
    QString out = text.toString();
    out.replace(QChar(u'\u2212'), QLatin1Char('-'));
    return out;
}

} // namespace tarvosel
