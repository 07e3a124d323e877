/*
 * Checks the texts of the boxes for two commands against fixed tables of steps, then reads the
 * same texts into the numbers calc takes. CheckSizing and CheckMatching each hand their table to
 * Walk, which runs the model's steps in order and stops at the first refusal; numbers are read
 * after a walk that found none. The tables are namespace-scope constants built at start-up in the
 * order they are written, so a shared step has to stand above the tables that copy it. The
 * remaining functions link a design's texts to the boxes and look up the messages for a command
 * without a result.
 */
#include "design/commands.h"

#include "calc/circuit.h"
#include "calc/response.h"
#include "design/checked.h"
#include "designfile/designfile.h"
#include "fieldtext/number.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tarvosel {
namespace {

// One step of a command's walk over its boxes.
struct Check {
    enum Kind {
        Field,   // CheckField with the box's two messages
        RfcRule, // the box must not read as 0; runs before the box's own Field step
    };
    Kind kind;
    Input box;
    std::string emptyMessage;
    std::string badCharactersMessage;
};

// The full message is put together here, once per step at start-up, so BoxMessage can hand out a
// pointer to a finished string during a walk.
Check FieldCheck(Input box, std::string emptyMessage, std::string_view badCharactersHead) {
    return {Check::Field, box, std::move(emptyMessage), BadCharactersMessage(badCharactersHead)};
}

const std::string RfcZeroMessage = "RFC non può essere 0!";

// rfc is read before it is checked: an empty box, 0 and any text without a leading number all
// stop here, which is why the matching tables carry no empty message for rfc.
const Check RfcNotZero{Check::RfcRule, Input::Rfc, {}, {}};

// Steps whose messages both commands share; the RL box of the parallel model, the Xin box and
// the boxes only the matching command checks have their own.

const Check RLSeriesStep = FieldCheck(
    Input::RLSeries, "Hai dimenticato di scrivere la resistenza di uscita RL del transistor in ohm",
    "Errore di inserimento dati per la resistenza uscita RL del transistor in ohm.");
const Check XLStep = FieldCheck(
    Input::XL, "Hai dimenticato di scrivere la reattanza di uscita XL del transistor in ohm",
    "Errore di inserimento dati per la reattanza di uscita XL del transistor in ohm.");
const Check CLStep = FieldCheck(
    Input::CL, "Hai dimenticato di scrivere la capacità di uscita del transistor Q1: CL in pF",
    "Errore di inserimento dati per la capacità di uscita del transistor Q1: CL.");
const Check LsStep = FieldCheck(Input::Ls,
                                "Hai dimenticato di scrivere la induttanza parassita di "
                                "collettore Ls del transistor Q1 in nH",
                                "Errore di inserimento dati per la induttanza parassita di "
                                "collettore del transistor Q1: Ls.");
const Check RinStep = FieldCheck(
    Input::Rin,
    "Hai dimenticato di scrivere la resistenza di ingresso Rin del transistor Q2 in ohm",
    "Errore di inserimento dati per la resistenza di ingresso Rin del transistor Q2 in ohm.");
const Check FrequencyStep =
    FieldCheck(Input::Frequency, "Hai dimenticato di scrivere la frequenza f in MHz",
               "Errore di inserimento dati per la frequenza f in MHz.");

const Check SizingXinStep = FieldCheck(
    Input::Xin, "Hai dimenticato di scrivere la reattanza di ingresso Xin del transistor Q2 in ohm",
    "Errore di inserimento dati per la reattanza di ingresso Xin del transistor Q2 in ohm.");

// The order of the entries decides which message the user sees: with RL and f both empty, the walk
// stops at RL and says nothing about f.
const std::array SizingParallelChecks{
    FieldCheck(Input::RLParallel,
               "Hai dimenticato di scrivere la resistenza di uscita RL del transistor Q1 in ohm",
               "Errore di inserimento dati per la resistenza di uscita del transistor RL."),
    CLStep,
    LsStep,
    RinStep,
    SizingXinStep,
    FrequencyStep,
};

const std::array SizingSeriesChecks{RLSeriesStep, XLStep, RinStep, SizingXinStep, FrequencyStep};

const Check LparStep = FieldCheck(
    Input::Lpar,
    "Hai dimenticato di scrivere la induttanza parassita dei condensatori variabili C1 e C2",
    "Errore di inserimento dati per la induttanza parassita dei condensatori variabili C1 e C2.");
const Check LStep =
    FieldCheck(Input::L, "Hai dimenticato di scrivere la induttanza di adattamento L in nH",
               "Errore di inserimento dati per la induttanza di adattamento L in nH.");
// A text with a leading number other than 0 and a stray character, such as 5x, gets past
// RfcNotZero and is refused by this step.
const Check RfcStep =
    FieldCheck(Input::Rfc, {}, "Errore di inserimento dati per la induttanza choke rfc in nH.");
const Check MatchingXinStep = FieldCheck(
    Input::Xin, "Hai dimenticato di scrivere la reattanza di ingresso del transistor Q2 in ohm",
    "Errore di inserimento dati per la reattanza di ingresso del transistor Q2 in ohm.");

// The C box's two messages differ between the models by one space each.
const std::array MatchingParallelChecks{
    FieldCheck(Input::RLParallel,
               "Hai dimenticato di scrivere la resistenza di uscita del transistor Q1: RL in ohm",
               "Errore di inserimento dati per la resistenza di uscita del transistor Q1, RL."),
    RinStep,
    CLStep,
    LsStep,
    FieldCheck(Input::C, "Hai dimenticato di scrivere la capacità di adattamento C in pF ",
               "Errore di inserimento dati per la capacità di adattamento C in pF."),
    LparStep,
    FrequencyStep,
    LStep,
    RfcNotZero,
    RfcStep,
    MatchingXinStep,
};

// The order differs from the parallel table: there L comes before the rfc steps, here after them.
// With L and rfc both empty, the parallel model complains about L and this one about rfc.
const std::array MatchingSeriesChecks{
    RLSeriesStep,
    XLStep,
    FieldCheck(Input::C, "Hai dimenticato di scrivere la capacità di adattamento C in pF",
               "Errore di inserimento dati per la capacità di adattamento C in pF ."),
    LparStep,
    FrequencyStep,
    RfcNotZero,
    RfcStep,
    LStep,
    RinStep,
    MatchingXinStep,
};

// The spans let tables of different lengths (6 and 5 steps for sizing, 11 and 10 for matching)
// share one type. They own nothing, so they may only view arrays that live as long as they do, as
// the namespace-scope tables above do.
struct ModelChecks {
    std::span<const Check> parallel;
    std::span<const Check> series;
    std::span<const Check> of(Q1Model model) const {
        return model == Q1Model::Parallel ? parallel : series;
    }
};

const ModelChecks SizingChecks{SizingParallelChecks, SizingSeriesChecks};
const ModelChecks MatchingChecks{MatchingParallelChecks, MatchingSeriesChecks};

// The window has no text of its own for these; they follow its "RFC non può essere 0!".
struct UndefinedText {
    Outcome cause;
    std::string message;
};

const std::array UndefinedMessages{
    UndefinedText{Outcome::ZeroFrequency, "La frequenza f non può essere 0!"},
    UndefinedText{Outcome::ZeroCL, "La capacità di uscita CL del transistor Q1 non può essere 0!"},
    UndefinedText{Outcome::ZeroXin,
                  "La reattanza di ingresso Xin del transistor Q2 non può essere 0!"},
    UndefinedText{Outcome::ZeroRin,
                  "La resistenza di ingresso Rin del transistor Q2 non può essere 0!"},
    // Last: also the text for any cause the table does not name.
    UndefinedText{Outcome::Other,
                  "Con questi valori il calcolo non ha un risultato definito: controlla che i "
                  "numeri non siano troppo grandi o troppo piccoli."},
};

// Reads the number the text begins with and reports no failure, so it belongs after a Walk without
// refusal. The walk checks characters, not syntax: 5-3 has only allowed characters and is read as
// 5.
double Read(const BoxTexts& texts, Input box) {
    return ReadLeadingNumber(texts[IndexOf(box)]);
}

// RL has a box of its own in each model, so a text left in the other model's RL box has no effect
// on the result.
Q1Parameters ReadQ1(Q1Model model, const BoxTexts& texts) {
    Q1Parameters q1; // the other model's fields stay 0
    q1.model = model;
    if (model == Q1Model::Parallel) {
        q1.RL = Read(texts, Input::RLParallel);
        q1.CL = Read(texts, Input::CL);
        q1.Ls = Read(texts, Input::Ls);
    } else {
        q1.RL = Read(texts, Input::RLSeries);
        q1.XL = Read(texts, Input::XL);
    }
    return q1;
}

// The command's checks for the model, in the window's order: the first refusal, or none.
std::optional<Checked<bool>> Walk(const ModelChecks& checks, Q1Model model, const BoxTexts& texts) {
    // The bool of the returned Checked is never set. It serves as a carrier for the message and
    // the kind of refusal, which the callers move to their own type with RefusedAs.
    for (const Check& check : checks.of(model)) {
        const std::string_view text = texts[IndexOf(check.box)];
        switch (check.kind) {
        case Check::RfcRule:
            // This step looks at the number before any check of the characters, so x5 gets the
            // zero message and not the one about bad characters.
            if (ReadLeadingNumber(text) == 0) {
                return Checked<bool>::Refused(RfcZeroMessage, Refusal::Rule);
            }
            break;
        case Check::Field:
            if (const std::string* message =
                    BoxMessage(text, check.emptyMessage, check.badCharactersMessage)) {
                return Checked<bool>::Refused(*message);
            }
            break;
        }
    }
    return std::nullopt;
}

// The design file's key of each Input, in Input's order.
constexpr std::array<DesignKey, InputCount> InputKeys{
    DesignKey::RLParallel, DesignKey::CL,  DesignKey::Ls,  DesignKey::RLSeries,
    DesignKey::XL,         DesignKey::Rin, DesignKey::Xin, DesignKey::Frequency,
    DesignKey::Lpar,       DesignKey::Rfc, DesignKey::L,   DesignKey::C};

} // namespace

// Both strings must outlive the use of the result, because the pointer leads to one of them; a
// temporary passed here would leave it dangling. Walk passes the strings of its static tables.
const std::string* BoxMessage(std::string_view text, const std::string& emptyMessage,
                              const std::string& badCharactersMessage) {
    if (text.empty()) {
        return &emptyMessage;
    }
    return HasOnlyNumberCharacters(text) ? nullptr : &badCharactersMessage;
}

// KeyOf and BoxTextsOf share the InputKeys table, so a box's key and the text read for it cannot
// drift apart.
DesignKey KeyOf(Input input) {
    return InputKeys[IndexOf(input)];
}

// Nothing is refused here: an empty text or another spelling, such as Serie, gives the parallel
// model.
Q1Model ModelOf(const DesignTexts& design) {
    return design[DesignKey::Model] == "serie" ? Q1Model::Series : Q1Model::Parallel;
}

// The result must not be used after the design is gone or its texts have been changed.
BoxTexts BoxTextsOf(const DesignTexts& design) {
    BoxTexts texts;
    for (std::size_t i = 0; i < InputCount; ++i) {
        texts[i] = design[InputKeys[i]];
    }
    return texts;
}

Checked<SizingInputs> CheckSizing(Q1Model model, const BoxTexts& texts) {
    if (const auto refused = Walk(SizingChecks, model, texts)) {
        return Checked<SizingInputs>::RefusedAs(*refused);
    }
    // The braces fill SizingInputs by position. Rin, Xin and f are all doubles, so a changed order
    // in the struct would still compile and swap the values without a warning.
    return Checked<SizingInputs>::Passed({ReadQ1(model, texts), Read(texts, Input::Rin),
                                          Read(texts, Input::Xin), Read(texts, Input::Frequency)});
}

Checked<MatchingInputs> CheckMatching(Q1Model model, const BoxTexts& texts) {
    if (const auto refused = Walk(MatchingChecks, model, texts)) {
        return Checked<MatchingInputs>::RefusedAs(*refused);
    }
    MatchingInputs in;
    in.q1 = ReadQ1(model, texts);
    in.Lpar = Read(texts, Input::Lpar);
    in.f = Read(texts, Input::Frequency);
    in.rfc = Read(texts, Input::Rfc);
    in.C = Read(texts, Input::C);
    in.L = Read(texts, Input::L);
    in.Rin = Read(texts, Input::Rin);
    in.Xin = Read(texts, Input::Xin);
    // An empty C was refused by the walk, so this catches a text that reads as zero, such as 0 or
    // 0.0. Unlike a zero rfc, it is replaced and not refused, and cReplaced records that the
    // number differs from the text.
    if (in.C == 0) {
        in.C = ZeroCReplacement;
        in.cReplaced = true;
    }
    return Checked<MatchingInputs>::Passed(in);
}

// Uses the stored numbers, so after a zero C the network is built with ZeroCReplacement.
Design MatchingInputs::designOf(const MatchResult& match) const {
    return DesignOf(q1, Lpar, f, rfc, C, L, Rin, Xin, match);
}

// The reference leads into the static table and stays valid after the call. A cause without an
// entry falls through to the last one, so a new Outcome still gets a text.
const std::string& UndefinedMessage(Outcome cause) {
    for (const UndefinedText& entry : UndefinedMessages) {
        if (entry.cause == cause) {
            return entry.message;
        }
    }
    return UndefinedMessages.back().message;
}

const std::string& NoMatchMessage() {
    static const std::string message = "Con questi valori non è possibile l'adattamento coniugato";
    return message;
}

// The added text begins with a space, so the head should end with its full stop and no space.
// FieldCheck calls this while the tables are being built, so it must not depend on constants that
// are set up later.
std::string BadCharactersMessage(std::string_view head) {
    return std::string(head) +
           " Puoi scrivere soltanto numeri razionali con il punto come separatore decimale, anche "
           "in forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3";
}

} // namespace tarvosel
