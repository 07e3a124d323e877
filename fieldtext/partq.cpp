/*
 * Turns the texts of six boxes into a PartQ, or into one Italian message saying why a text was
 * refused. A non-empty text passes the character check, then must read as one number in full, then
 * must be finite and above zero, and each test relies on the ones before it. One index ties a text
 * to its name in QBoxParts and its member in QBoxFields, so all three arrays must keep the same
 * order.
 */
#include "fieldtext/partq.h"

#include "calc/response.h"
#include "fieldtext/checks.h"
#include "fieldtext/fieldtext.h"

#include <QString>
#include <QStringView>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace tarvosel {

using namespace Qt::StringLiterals;

namespace {

// The number the whole text writes, or none where only a part of it reads as one ("5-3",
// "1.2.3"); beyond the doubles, an infinity. The text has passed the characters' check.
std::optional<double> WholeText(QStringView text) {
    // One byte per character, since the character check has left nothing but ASCII.
    std::string ascii = text.toLatin1().toStdString();
    bool negative = false;
    std::size_t start = 0;
    if (!ascii.empty() && (ascii[0] == '+' || ascii[0] == '-')) {
        negative = ascii[0] == '-';
        start = 1;
    }
    const char* first = ascii.data() + start;
    const char* last = ascii.data() + ascii.size();
    // from_chars accepts a minus of its own, so without this test "--5" would read as -5 and be
    // negated to 5. A lone sign stops here too.
    if (first == last || *first == '+' || *first == '-') {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // Tested before the range error because from_chars reports the end of the number even when its
    // value does not fit.
    if (end != last) {
        return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range) {
        // Too small rounds to 0 and is refused as such; too large is an infinity.
        const double read = ReadNumber(text);
        // Only the magnitude is kept, since the sign is applied below: "-1e999" gives +infinity
        // here and returns -infinity.
        value = std::isinf(read) ? std::numeric_limits<double>::infinity() : 0;
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace

QBoxesOutcome CheckQBoxes(const std::array<QStringView, 6>& texts) {
    QBoxesOutcome outcome;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QStringView text = texts[i];
        if (text.isEmpty()) {
            continue;
        }
        const QString what = u"il Q di "_s + QBoxParts[i].toString();
        const QString bad =
            BadCharactersMessage(u"Errore di inserimento dati per "_s + what + u"."_s);
        // Values stored from earlier boxes are cleared, so a refusal never carries a half-filled
        // q.
        auto refuse = [&](const QString& message) {
            outcome.passed = false;
            outcome.q = {};
            outcome.message = message;
            return outcome;
        };
        // Empty texts were skipped above, so the pointer can only be to bad, never to the
        // temporary empty message.
        if (const QString* message = FieldMessage(text, QString(), bad)) {
            return refuse(*message);
        }
        const std::optional<double> value = WholeText(text);
        if (!value) {
            return refuse(u"Errore di inserimento dati per %1: «%2» non si legge come un numero "
                          u"solo."_s.arg(what, text.toString()));
        }
        // Comes before the sign test, so that -infinity is also reported as out of scale.
        if (!std::isfinite(*value)) {
            return refuse(u"Il valore scritto per %1 è fuori scala"_s.arg(what));
        }
        // Also catches a text too small for a double, such as "1e-999", which has become 0.
        if (*value <= 0) {
            return refuse(u"Il Q di %1 deve essere maggiore di zero; lascia vuoto per un "
                          u"componente ideale"_s.arg(QBoxParts[i].toString()));
        }
        outcome.q.*QBoxFields[i] = *value;
    }
    return outcome;
}

} // namespace tarvosel
