// Feeds arbitrary texts to the check and the reading, and arbitrary doubles to the result text.
// The reading is held against the C library's strtod, which in the "C" locale reads the same
// decimal grammar, correctly rounded; only its extra forms (blanks, inf, nan, hex) are kept out.

#include "fieldtext/fieldtext.h"
#include "tests/fieldtext/four_digits.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_fieldtext: %s\n", what);
        std::abort();
    }
}

bool Same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

const QString EmptyMessage = QStringLiteral("empty");
const QString BadMessage = QStringLiteral("bad");

bool IsAllowed(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'-' ||
           c == u'+';
}

// True when the text passes.
bool CheckFieldMessage(QStringView text) {
    const QString* message = tarvosel::FieldMessage(text, EmptyMessage, BadMessage);
    bool allowed = true;
    for (QChar c : text) {
        allowed = allowed && IsAllowed(c.unicode());
    }
    if (text.isEmpty()) {
        Require(message == &EmptyMessage, "empty text");
    } else if (allowed) {
        Require(message == nullptr, "allowed text rejected");
    } else {
        Require(message == &BadMessage, "bad text accepted");
    }
    return message == nullptr;
}

// The text as strtod sees it: one byte a code unit, anything outside ASCII a byte that no
// number holds, and a NUL where the text ends or holds one.
double Strtod(QStringView text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0) {
            break;
        }
        bytes.push_back(u < 0x80 ? static_cast<char>(u) : '\x01');
    }
    std::size_t start = bytes.empty() || (bytes[0] != '+' && bytes[0] != '-') ? 0 : 1;
    const bool numberFirst =
        start < bytes.size() &&
        (std::isdigit(static_cast<unsigned char>(bytes[start])) || bytes[start] == '.');
    const bool hex = start + 1 < bytes.size() && bytes[start] == '0' &&
                     (bytes[start + 1] == 'x' || bytes[start + 1] == 'X');
    if (!numberFirst) {
        return 0.0;
    }
    if (hex) {
        return bytes[0] == '-' ? -0.0 : 0.0; // we read only the zero before the x
    }
    return std::strtod(bytes.c_str(), nullptr);
}

void CheckReadNumber(QStringView text) {
    const double value = tarvosel::ReadNumber(text);
    Require(Same(value, Strtod(text)), "ReadNumber disagrees with strtod");
}

void CheckResultText(double value) {
    if (!std::isfinite(value)) {
        return; // callers never ask for these
    }
    const QString text = tarvosel::ResultText(value);
    const qsizetype sign = value < 0 ? 1 : 0;
    Require(text.size() >= sign + 9 && text.size() <= sign + 10, "result text length");
    Require(text[sign + 2] == u'.' && text[sign + 5] == u'E', "result text layout");
    Require((text[sign] == u'0') == (value == 0), "result mantissa outside [10, 100)");
    Require(CheckFieldMessage(text), "result text rejected");
    Require(Same(tarvosel::ReadNumber(text), FourDigits(value)), "result text reads back wrong");
    Require(Same(tarvosel::ReadNumber(text), Strtod(text)), "result text against strtod");

    // The command line's entry: the same text, and the shortest text as to_chars writes it.
    std::array<char, tarvosel::ShortestTextCapacity> shortest{};
    std::array<char, tarvosel::ResultTextCapacity> result{};
    const auto sizes = tarvosel::WriteNumberTexts(value, shortest.data(), result.data());
    Require(QString::fromLatin1(result.data(), qsizetype(sizes.result)) == text,
            "both texts at once disagree with ResultText");
    std::array<char, 32> expected{};
    const auto end = std::to_chars(expected.data(), expected.data() + expected.size(), value);
    Require(std::string_view(shortest.data(), sizes.shortest) ==
                std::string_view(expected.data(), std::size_t(end.ptr - expected.data())),
            "shortest text disagrees with to_chars");

    const QString plain = tarvosel::NumberText(value);
    Require(CheckFieldMessage(plain) && !plain.contains(u'e') && !plain.contains(u'E'),
            "number text form");
    Require(Same(tarvosel::ReadNumber(plain), value), "number text reads back wrong");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C"); // the oracle's decimal point is '.'
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString utf8 =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckFieldMessage(utf8);
    CheckReadNumber(utf8);

    std::u16string utf16(size / 2, u'\0');
    std::memcpy(utf16.data(), data, utf16.size() * sizeof(char16_t));
    CheckFieldMessage(utf16);
    CheckReadNumber(utf16);

    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        CheckResultText(value);
    }
    return 0;
}
