/*
 * Carries text between the Qt strings of the boxes and the Qt-free number code, which sees the
 * same UTF-16 memory through a view. Results are written into stack buffers and become QStrings
 * from there. DisplayedText and CopiedText are the step to the screen and back, swapping '-' and
 * U+2212. Nothing here keeps state between calls.
 */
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
    // Tested first because HasOnlyNumberCharacters accepts an empty text.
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
    // NaN goes first: it compares false with 0 and would otherwise come out as "inf".
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

} // namespace

QString ResultText(double value) {
    std::array<char, ResultTextCapacity> text{};
    // Both arguments are evaluated before fromLatin1 reads the buffer, so it is filled by then in
    // either order.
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
        // "-5" and "(-5" change, "3-5" does not; at index 0 the space stands in for the missing
        // neighbour.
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
