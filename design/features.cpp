/*
 * Turns the design's texts for real parts, trimmer travel, yield, analysis spans and held trimmers
 * into typed records, or into the first refusal with its Italian message. Many of the numbers go
 * through CheckNumberBox, which settles emptiness, characters and syntax; its callers then add
 * their own range rules, refused as Refusal::Rule. A refusal met on the way is handed up with
 * RefusedAs, keeping its message and kind. The checks share no changing state, but CheckYield
 * needs the outcome of CheckTravel as an argument.
 */
#include "design/features.h"

#include "calc/eseries.h"
#include "calc/response.h"
#include "calc/yield.h"
#include "design/checked.h"
#include "design/commands.h"
#include "designfile/designfile.h"
#include "fieldtext/number.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace tarvosel {
namespace {

// Joins up to four pieces; a longer message nests one call in another. The inner call's temporary
// string lives until the end of the full expression, so the view of it stays valid while the outer
// call copies it.
std::string Cat(std::string_view a, std::string_view b, std::string_view c = {},
                std::string_view d = {}) {
    std::string out;
    out.reserve(a.size() + b.size() + c.size() + d.size());
    out.append(a).append(b).append(c).append(d);
    return out;
}

// The spreads as the panel's messages name them, in SpreadPart's order.
constexpr std::array<std::string_view, SpreadPartCount> SpreadWhat{
    "la dispersione di rfc",       "la dispersione di C",         "la dispersione di L",
    "la dispersione di Lpar",      "la dispersione di RL",        "la dispersione di CL",
    "la dispersione di Ls",        "la dispersione di XL",        "la dispersione di Rin",
    "la dispersione di Xin",       "la dispersione del Q di rfc", "la dispersione del Q di L",
    "la dispersione del Q di C",   "la dispersione del Q di C1",  "la dispersione del Q di C2",
    "la dispersione del Q di Lpar"};

// Index 0 is C1 and index 1 is C2 here, in TravelWhat and in TravelKeys; CheckTravel uses one
// index for all three, so their order must stay the same.
constexpr std::array<std::string_view, 2> Trimmers{"C1", "C2"};
constexpr std::array<std::array<std::string_view, 2>, 2> TravelWhat{
    {{"il minimo di C1 in pF", "il massimo di C1 in pF"},
     {"il minimo di C2 in pF", "il massimo di C2 in pF"}}};

// Digits only, as an unsigned number; none past 2^64 - 1 or for any other character.
std::optional<std::uint64_t> Digits(std::string_view text) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // The scan above has ruled out signs and other characters, so what can still fail is the size:
    // 18446744073709551616, one past the largest value, makes from_chars report an error and gives
    // none. Leading zeros do no harm: 007 reads as 7.
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Digits gives none both for a wrong character and for a number that is too large. CheckBoards
// uses this test to tell the two apart and choose the right message.
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A span's percent text among its row's choices, as a fraction.
std::optional<double> SpanOf(DesignKey key, const std::string& text) {
    // The text has to match a choice exactly: where 20 is offered it gives 0.2, while 20.0 is
    // refused although it is the same number.
    const auto& choices = RowOf(key).choices;
    if (std::find(choices.begin(), choices.end(), text) == choices.end()) {
        return std::nullopt;
    }
    return ReadLeadingNumber(text) / 100;
}

// Digits that are not all zero read as zero: the number lies below the smallest double.
bool BelowTheDoubles(std::string_view text, double value) {
    if (value != 0) {
        return false;
    }
    // Only digits before the exponent count. 1e-400 reads as 0 but has a 1 there, so it is too
    // small for a double; 0e5 is a true zero, and its 5 must not be taken for a digit of the
    // number.
    for (const char c : text) {
        if (c == 'e' || c == 'E') {
            break;
        }
        if (c >= '1' && c <= '9') {
            return true;
        }
    }
    return false;
}

} // namespace

// Without an emptyValue an empty text is a refusal; with one, it passes as that value. The range
// is left to the caller: -5 passes here.
Checked<double> CheckNumberBox(std::string_view text, std::string_view what,
                               std::optional<double> emptyValue) {
    if (text.empty()) {
        if (emptyValue) {
            return Checked<double>::Passed(*emptyValue);
        }
        return Checked<double>::Refused(Cat("Hai dimenticato di scrivere ", what));
    }
    if (!HasOnlyNumberCharacters(text)) {
        return Checked<double>::Refused(
            BadCharactersMessage(Cat("Errore di inserimento dati per ", what, ".")));
    }
    // Allowed characters alone do not make a number: 1.2.3 gets past the check above and is
    // refused here, so the text is never cut short to its first part.
    const std::optional<double> value = ReadWholeNumber(text);
    if (!value) {
        return Checked<double>::Refused(Cat("Errore di inserimento dati per ", what, ": «",
                                            Cat(text, "» non si legge come un numero solo.")));
    }
    return Checked<double>::Passed(*value);
}

// The exact comparison with 0 works because CheckQBoxes refuses a written 0, so a zero cannot come
// from a text it accepted. Self-resonances and the series play no part in the answer.
bool RealParts::ideal() const {
    return std::all_of(QBoxFields.begin(), QBoxFields.end(),
                       [this](double PartQ::*field) { return q.*field == 0; });
}

// The texts must come in the order of QBoxParts and QBoxFields, since one index picks the text,
// the name in the message and the field to fill.
Checked<PartQ> CheckQBoxes(const std::array<std::string_view, 6>& texts) {
    PartQ q;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // An empty box is an ideal part: nothing to check, and no message to put together.
        if (texts[i].empty()) {
            continue;
        }
        const std::string what = Cat("il Q di ", QBoxParts[i]);
        const Checked<double> value = CheckNumberBox(texts[i], what, 0.0);
        if (!value.ok()) {
            return Checked<PartQ>::RefusedAs(value);
        }
        if (!std::isfinite(value.value())) {
            return Checked<PartQ>::Refused(Cat("Il valore scritto per ", what, " è fuori scala"),
                                           Refusal::Rule);
        }
        // Has to come before the test for zero: 1e-400 reads as 0, and the user would otherwise be
        // told to write a number greater than zero after doing just that.
        if (BelowTheDoubles(texts[i], value.value())) {
            return Checked<PartQ>::Refused(
                Cat("Il valore scritto per ", what, " è fuori scala, troppo vicino a zero"),
                Refusal::Rule);
        }
        if (value.value() <= 0) {
            return Checked<PartQ>::Refused(Cat("Il Q di ", QBoxParts[i],
                                               " deve essere maggiore di zero; lascia vuoto per "
                                               "un componente ideale"),
                                           Refusal::Rule);
        }
        q.*QBoxFields[i] = value.value();
    }
    return Checked<PartQ>::Passed(q);
}

// Follows the same pattern as CheckQBoxes with the SrfBox tables, but infinite, zero and negative
// values share one message.
Checked<SelfResonance> CheckSrfBoxes(const std::array<std::string_view, 2>& texts) {
    SelfResonance srf;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty()) {
            continue;
        }
        const std::string what = Cat("l'autorisonanza di ", SrfBoxParts[i], " in MHz");
        const Checked<double> value = CheckNumberBox(texts[i], what, 0.0);
        if (!value.ok()) {
            return Checked<SelfResonance>::RefusedAs(value);
        }
        if (!std::isfinite(value.value()) || value.value() <= 0) {
            return Checked<SelfResonance>::Refused(
                Cat("L'autorisonanza di ", SrfBoxParts[i],
                    " deve essere una frequenza maggiore di zero; lascia vuoto per nessuna"),
                Refusal::Rule);
        }
        srf.*SrfBoxFields[i] = value.value();
    }
    return Checked<SelfResonance>::Passed(srf);
}

Checked<RealParts> CheckRealParts(const DesignTexts& design) {
    std::array<std::string_view, 6> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = design[QBoxKeys[i]];
    }
    // The Q boxes come first, so a refused Q hides a refused self-resonance until it is corrected.
    const Checked<PartQ> q = CheckQBoxes(texts);
    if (!q.ok()) {
        return Checked<RealParts>::RefusedAs(q);
    }
    const Checked<SelfResonance> srf =
        CheckSrfBoxes({design[SrfBoxKeys[0]], design[SrfBoxKeys[1]]});
    if (!srf.ok()) {
        return Checked<RealParts>::RefusedAs(srf);
    }
    // The series has no refusal of its own: whatever SeriesNamed gives for the text goes into the
    // record.
    return Checked<RealParts>::Passed(
        {q.value(), SeriesNamed(design[DesignKey::Series]), srf.value()});
}

Checked<TravelSetting> CheckTravel(const DesignTexts& design) {
    TravelSetting setting;
    for (std::size_t t = 0; t < TravelKeys.size(); ++t) {
        const std::string& minText = design[TravelKeys[t][0]];
        const std::string& maxText = design[TravelKeys[t][1]];
        // Two empty boxes leave this trimmer without a travel, which is no error. With just one
        // filled, say a minimum of 5, the loop below refuses the empty one, because no emptyValue
        // is passed.
        if (minText.empty() && maxText.empty()) {
            continue;
        }
        std::array<double, 2> ends{};
        for (std::size_t end = 0; end < 2; ++end) {
            const Checked<double> value =
                CheckNumberBox(end == 0 ? minText : maxText, TravelWhat[t][end]);
            if (!value.ok()) {
                return Checked<TravelSetting>::RefusedAs(value);
            }
            ends[end] = value.value();
        }
        const std::string_view trimmer = Trimmers[t];
        auto refuse = [](std::string message) {
            return Checked<TravelSetting>::Refused(std::move(message), Refusal::Rule);
        };
        if (!std::isfinite(ends[0]) || !std::isfinite(ends[1])) {
            return refuse(Cat("La corsa di ", trimmer, " è fuori scala"));
        }
        if (BelowTheDoubles(minText, ends[0]) || BelowTheDoubles(maxText, ends[1])) {
            return refuse(Cat("La corsa di ", trimmer, " è fuori scala, troppo vicino a zero"));
        }
        // Testing the minimum is enough: the two tests below make the maximum larger than it, so
        // an accepted travel has 0 < minimum < maximum.
        if (ends[0] <= 0) {
            return refuse(Cat("Il minimo di ", trimmer, " deve essere maggiore di zero"));
        }
        if (ends[0] > ends[1]) {
            return refuse(Cat("Il minimo di ", trimmer, " supera il massimo"));
        }
        if (ends[0] == ends[1]) {
            return refuse(
                Cat("La corsa di ", trimmer, " non ha larghezza: il minimo è uguale al massimo"));
        }
        (t == 0 ? setting.c1 : setting.c2) = Travel{ends[0], ends[1]};
    }
    return Checked<TravelSetting>::Passed(setting);
}

Checked<std::int64_t> CheckBoards(std::string_view text) {
    if (!AllDigits(text)) {
        return Checked<std::int64_t>::Refused(
            "Il numero di schede si scrive con le sole cifre, senza segno, punto o esponente: "
            "da 1 a 10000000.");
    }
    const std::optional<std::uint64_t> boards = Digits(text);
    // Serves to get the message from YieldErrorText, so these refusals are worded like those
    // CheckYield takes from CheckYieldInput.
    YieldCheck check;
    if (boards && *boards == 0) {
        check.error = YieldError::NoBoards;
    } else if (!boards || *boards > std::uint64_t(MaxYieldBoards)) {
        check.error = YieldError::TooManyBoards;
    } else {
        return Checked<std::int64_t>::Passed(std::int64_t(*boards));
    }
    return Checked<std::int64_t>::Refused(YieldErrorText(check), Refusal::Rule);
}

// A wrong character and a number past the range get the same message and the same kind,
// Refusal::Box.
Checked<std::uint64_t> CheckSeed(std::string_view text) {
    if (const std::optional<std::uint64_t> seed = Digits(text)) {
        return Checked<std::uint64_t>::Passed(*seed);
    }
    return Checked<std::uint64_t>::Refused(
        "Il seme deve essere un numero intero tra 0 e 18446744073709551615, senza segno né "
        "decimali.");
}

bool YieldAsked(const DesignTexts& design) {
    // Walks the keys by their numeric order, so it relies on the yield keys lying together from
    // YieldBoards to SpreadQLpar. A key added between them counts too, one placed outside does
    // not. Any text that is not empty counts, even one CheckYield would refuse.
    for (std::size_t i = IndexOf(DesignKey::YieldBoards); i <= IndexOf(DesignKey::SpreadQLpar);
         ++i) {
        if (!design.text[i].empty()) {
            return true;
        }
    }
    return false;
}

Checked<YieldInput> CheckYield(const DesignTexts& design, const Checked<TravelSetting>& travel) {
    YieldInput in;
    for (std::size_t i = 0; i < SpreadKeys.size(); ++i) {
        // An empty spread is 0 percent. SpreadKeys, SpreadWhat and spreadPercent share the index,
        // so their orders must agree.
        const Checked<double> spread = CheckNumberBox(design[SpreadKeys[i]], SpreadWhat[i], 0.0);
        if (!spread.ok()) {
            return Checked<YieldInput>::RefusedAs(spread);
        }
        in.spreadPercent[i] = spread.value();
    }
    // An empty text keeps the default distribution. DistributionOfKey fills in.distribution
    // itself, so a recognised key needs no further step.
    if (const std::string& d = design[DesignKey::YieldDistribution];
        !d.empty() && !DistributionOfKey(d, in.distribution)) {
        return Checked<YieldInput>::Refused("La distribuzione deve essere «uniforme» o «normale».");
    }
    if (const std::string& n = design[DesignKey::YieldBoards]; !n.empty()) {
        const Checked<std::int64_t> boards = CheckBoards(n);
        if (!boards.ok()) {
            return Checked<YieldInput>::RefusedAs(boards);
        }
        in.boards = boards.value();
    }
    if (const std::string& s = design[DesignKey::YieldSeed]; !s.empty()) {
        const Checked<std::uint64_t> seed = CheckSeed(s);
        if (!seed.ok()) {
            return Checked<YieldInput>::RefusedAs(seed);
        }
        in.seed = seed.value();
    }
    // The record's own default is passed as the value for an empty box, so an empty target leaves
    // it unchanged.
    const Checked<double> target =
        CheckNumberBox(design[DesignKey::YieldTarget], "l'obiettivo in dB", in.targetDb);
    if (!target.ok()) {
        return Checked<YieldInput>::RefusedAs(target);
    }
    in.targetDb = target.value();
    // The travel's refusal is looked at after the yield's own texts, so a bad seed is reported
    // before a bad travel. This test also has to precede the reads of travel-> below, since
    // value() asserts that there is one.
    if (!travel.ok()) {
        return Checked<YieldInput>::RefusedAs(travel);
    }
    if (!travel->c1 || !travel->c2) {
        return Checked<YieldInput>::Refused(std::string(YieldTravelMissingMessage), Refusal::Rule);
    }
    in.c1 = *travel->c1;
    in.c2 = *travel->c2;
    // Runs last because it judges the record as a whole, once the numbers and both travels are in
    // place.
    if (const YieldCheck check = CheckYieldInput(in); !check.ok()) {
        return Checked<YieldInput>::Refused(YieldErrorText(check), Refusal::Rule);
    }
    return Checked<YieldInput>::Passed(in);
}

Checked<AnalysisChoices> CheckAnalysisChoices(const DesignTexts& design) {
    AnalysisChoices choices;
    // Each key is paired with the address of the field it fills. The span is checked before the
    // map's span, so its refusal is the one shown when both are wrong.
    for (const auto& [key, into] : {std::pair{DesignKey::Span, &choices.span},
                                    std::pair{DesignKey::MapSpan, &choices.mapSpan}}) {
        const std::string& text = design[key];
        if (text.empty()) {
            continue; // the default
        }
        const std::optional<double> span = SpanOf(key, text);
        if (!span) {
            return Checked<AnalysisChoices>::Refused(
                Cat("L'ampiezza «", text, "» non è tra quelle offerte"));
        }
        *into = *span;
    }
    return Checked<AnalysisChoices>::Passed(choices);
}

// Compares the numbers and not the spelling: 100 and 1E2 are the same frequency. A text without a
// leading number reads as 0 and so equals 0.
bool SameFrequencyText(std::string_view a, std::string_view b) {
    return ReadLeadingNumber(a) == ReadLeadingNumber(b);
}

std::string FileNotAtFNote(std::string_view side, std::string_view appliedMHz) {
    return Cat(side, " dal file applicato a ", appliedMHz, " MHz, non a f: premi «Applica»");
}

Checked<HeldTrimmers> CheckHeldTrimmers(const DesignTexts& design) {
    constexpr std::array<std::pair<DesignKey, std::string_view>, 2> Keys{
        {{DesignKey::C1Set, "C1_set"}, {DesignKey::C2Set, "C2_set"}}};
    const bool c1 = !design[Keys[0].first].empty(), c2 = !design[Keys[1].first].empty();
    if (!c1 && !c2) {
        return Checked<HeldTrimmers>::Passed({});
    }
    // One trimmer alone is refused before either text is read, so a lone C1_set of abc gets this
    // message and not the one about its characters.
    if (c1 != c2) {
        return Checked<HeldTrimmers>::Refused(
            "C1_set e C2_set vanno dati insieme: i due compensatori fermi, in pF.", Refusal::Rule);
    }
    std::array<double, 2> values{};
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        const std::string& text = design[Keys[i].first];
        const std::optional<double> value =
            HasOnlyNumberCharacters(text) ? ReadWholeNumber(text) : std::nullopt;
        if (!value) {
            return Checked<HeldTrimmers>::Refused(
                Cat(Keys[i].second, ": «", text,
                    "» non è un numero; il compensatore fermo va dato in pF."));
        }
        // The negated comparison also refuses a NaN, which a plain test for <= 0 would let
        // through.
        if (!(*value > 0) || !std::isfinite(*value)) {
            return Checked<HeldTrimmers>::Refused(
                Cat(Keys[i].second,
                    ": il compensatore fermo deve essere maggiore di zero e finito, in pF."),
                Refusal::Rule);
        }
        values[i] = *value;
    }
    return Checked<HeldTrimmers>::Passed({values});
}

} // namespace tarvosel
