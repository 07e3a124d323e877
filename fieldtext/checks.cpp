/*
 * Turns the texts of the input boxes into either one refusal message or the numbers a command
 * computes with. Each command and model has its own ordered table of steps; CheckInputs walks the
 * chosen table and stops at the first refusal, while the two reading functions convert the same
 * texts without checking them, so they are meant to follow a walk that passed. The remaining
 * functions supply the text for a calculation that ends without a result. The tables are
 * namespace-scope constants built in order of definition, so each step must stand above the tables
 * that copy it.
 */
#include "fieldtext/checks.h"

#include "calc/circuit.h"
#include "fieldtext/fieldtext.h"

#include <QString>
#include <QStringView>

#include <array>
#include <span>
#include <utility>

namespace tarvosel {
namespace {

using namespace Qt::StringLiterals;

// One step of a command's walk over its boxes.
struct Check {
    enum Kind {
        Field,   // CheckField with the box's two messages
        RfcRule, // the box must not read as 0; runs before the box's own Field step
    };
    Kind kind;
    Input box;
    // Both messages stay empty in an RfcRule step, because its refusal takes RfcZeroMessage
    // instead.
    QString emptyMessage;
    QString badCharactersMessage;
};

// The caller gives only the head that names the box; the tail common to such messages is appended
// here. The tail starts with a space, so a head should end with its full stop and no space after
// it.
Check FieldCheck(Input box, QString emptyMessage, const QString& badCharactersHead) {
    return {Check::Field, box, std::move(emptyMessage), BadCharactersMessage(badCharactersHead)};
}

const QString RfcZeroMessage = u"RFC non può essere 0!"_s;

// rfc is read before it is checked: an empty box, 0 and any text without a leading number all
// stop here, which is why the matching tables carry no empty message for rfc.
const Check RfcNotZero{Check::RfcRule, Input::Rfc, {}, {}};

// Steps whose messages both commands share; the RL box of the parallel model, the Xin box and
// the boxes only the matching command checks have their own.

const Check RLSeriesStep =
    FieldCheck(Input::RLSeries,
               u"Hai dimenticato di scrivere la resistenza di uscita RL del transistor in ohm"_s,
               u"Errore di inserimento dati per la resistenza uscita RL del transistor in ohm."_s);
const Check XLStep = FieldCheck(
    Input::XL, u"Hai dimenticato di scrivere la reattanza di uscita XL del transistor in ohm"_s,
    u"Errore di inserimento dati per la reattanza di uscita XL del transistor in ohm."_s);
const Check CLStep = FieldCheck(
    Input::CL, u"Hai dimenticato di scrivere la capacità di uscita del transistor Q1: CL in pF"_s,
    u"Errore di inserimento dati per la capacità di uscita del transistor Q1: CL."_s);
const Check LsStep = FieldCheck(Input::Ls,
                                u"Hai dimenticato di scrivere la induttanza parassita di "
                                u"collettore Ls del transistor Q1 in nH"_s,
                                u"Errore di inserimento dati per la induttanza parassita di "
                                u"collettore del transistor Q1: Ls."_s);
const Check RinStep = FieldCheck(
    Input::Rin,
    u"Hai dimenticato di scrivere la resistenza di ingresso Rin del transistor Q2 in ohm"_s,
    u"Errore di inserimento dati per la resistenza di ingresso Rin del transistor Q2 in ohm."_s);
const Check FrequencyStep =
    FieldCheck(Input::Frequency, u"Hai dimenticato di scrivere la frequenza f in MHz"_s,
               u"Errore di inserimento dati per la frequenza f in MHz."_s);

const Check SizingXinStep = FieldCheck(
    Input::Xin,
    u"Hai dimenticato di scrivere la reattanza di ingresso Xin del transistor Q2 in ohm"_s,
    u"Errore di inserimento dati per la reattanza di ingresso Xin del transistor Q2 in ohm."_s);

// The order of the steps is behaviour: with several bad boxes, only the message of the earliest
// one is shown. The array holds copies of the steps, and its size follows from the list.
const std::array SizingParallelChecks{
    FieldCheck(Input::RLParallel,
               u"Hai dimenticato di scrivere la resistenza di uscita RL del transistor Q1 in ohm"_s,
               u"Errore di inserimento dati per la resistenza di uscita del transistor RL."_s),
    CLStep,
    LsStep,
    RinStep,
    SizingXinStep,
    FrequencyStep,
};

// CL and Ls are not checked for this model, so whatever is left in those boxes cannot block the
// command; ReadQ1 does not read them either.
const std::array SizingSeriesChecks{RLSeriesStep, XLStep, RinStep, SizingXinStep, FrequencyStep};

const Check LparStep = FieldCheck(
    Input::Lpar,
    u"Hai dimenticato di scrivere la induttanza parassita dei condensatori variabili C1 e C2"_s,
    u"Errore di inserimento dati per la induttanza parassita dei condensatori variabili C1 e C2."_s);
const Check LStep =
    FieldCheck(Input::L, u"Hai dimenticato di scrivere la induttanza di adattamento L in nH"_s,
               u"Errore di inserimento dati per la induttanza di adattamento L in nH."_s);
// The empty message is blank, so this step must come after RfcNotZero in a table. Without that
// rule before it, an empty rfc box would have no text to show.
const Check RfcStep =
    FieldCheck(Input::Rfc, {}, u"Errore di inserimento dati per la induttanza choke rfc in nH."_s);
const Check MatchingXinStep = FieldCheck(
    Input::Xin, u"Hai dimenticato di scrivere la reattanza di ingresso del transistor Q2 in ohm"_s,
    u"Errore di inserimento dati per la reattanza di ingresso del transistor Q2 in ohm."_s);

// The C box's two messages differ between the models by one space each.
const std::array MatchingParallelChecks{
    FieldCheck(
        Input::RLParallel,
        u"Hai dimenticato di scrivere la resistenza di uscita del transistor Q1: RL in ohm"_s,
        u"Errore di inserimento dati per la resistenza di uscita del transistor Q1, RL."_s),
    RinStep,
    CLStep,
    LsStep,
    FieldCheck(Input::C, u"Hai dimenticato di scrivere la capacità di adattamento C in pF "_s,
               u"Errore di inserimento dati per la capacità di adattamento C in pF."_s),
    LparStep,
    FrequencyStep,
    LStep,
    RfcNotZero,
    RfcStep,
    MatchingXinStep,
};

// The order differs from the parallel table, and so can the message. With both L and rfc empty,
// the parallel walk reaches L first and reports the forgotten inductance, while this one reaches
// RfcNotZero first and reports that RFC cannot be 0.
const std::array MatchingSeriesChecks{
    RLSeriesStep,
    XLStep,
    FieldCheck(Input::C, u"Hai dimenticato di scrivere la capacità di adattamento C in pF"_s,
               u"Errore di inserimento dati per la capacità di adattamento C in pF ."_s),
    LparStep,
    FrequencyStep,
    RfcNotZero,
    RfcStep,
    LStep,
    RinStep,
    MatchingXinStep,
};

// The spans own nothing: they view the arrays above, which live as long as the program.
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
    QString message;
};

// Searched from the top by UndefinedMessage, which falls back to the last entry, so new causes go
// above Outcome::Other.
const std::array UndefinedMessages{
    UndefinedText{Outcome::ZeroFrequency, u"La frequenza f non può essere 0!"_s},
    UndefinedText{Outcome::ZeroCL,
                  u"La capacità di uscita CL del transistor Q1 non può essere 0!"_s},
    UndefinedText{Outcome::ZeroXin,
                  u"La reattanza di ingresso Xin del transistor Q2 non può essere 0!"_s},
    UndefinedText{Outcome::ZeroRin,
                  u"La resistenza di ingresso Rin del transistor Q2 non può essere 0!"_s},
    // Last: also the text for any cause the table does not name.
    UndefinedText{Outcome::Other,
                  u"Con questi valori il calcolo non ha un risultato definito: controlla che i "
                  u"numeri non siano troppo grandi o troppo piccoli."_s},
};

const QString NoMatchMessage = u"Con questi valori non è possibile l'adattamento coniugato"_s;

// No check is made here: the result alone does not tell a typed 0 from a text without a leading
// number.
double Read(const InputTexts& texts, Input box) {
    return ReadNumber(texts[IndexOf(box)]);
}

// RL has a separate box for each model, so the model decides which text is read as well as which
// fields are filled.
Q1Parameters ReadQ1(Q1Model model, const InputTexts& texts) {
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

} // namespace

// The texts are views, so the strings behind them must stay alive during the call. The outcome
// holds its own QString and does not depend on them afterwards.
CheckOutcome CheckInputs(Command command, Q1Model model, const InputTexts& texts) {
    // Any command other than Sizing takes the matching tables, so a new enumerator would silently
    // get those checks until it is given its own.
    const ModelChecks& checks = command == Command::Sizing ? SizingChecks : MatchingChecks;
    CheckOutcome outcome;
    for (const Check& check : checks.of(model)) {
        const QStringView text = texts[IndexOf(check.box)];
        switch (check.kind) {
        case Check::RfcRule:
            // fieldRejected stays false on this path: an empty rfc box gives passed false,
            // fieldRejected false and RfcZeroMessage, unlike a refusal by a Field step.
            if (ReadNumber(text) == 0) {
                outcome.passed = false;
                outcome.message = RfcZeroMessage;
                return outcome;
            }
            break;
        case Check::Field:
            // A null pointer means the text is accepted and the walk goes on; otherwise it points
            // to the message to show, which is copied into the outcome.
            if (const QString* message =
                    FieldMessage(text, check.emptyMessage, check.badCharactersMessage)) {
                outcome.passed = false;
                outcome.fieldRejected = true;
                outcome.message = *message;
                return outcome;
            }
            break;
        }
    }
    return outcome;
}

SizingInputs ReadSizingInputs(Q1Model model, const InputTexts& texts) {
    // The values are matched by position to q1, Rin, Xin and f. The last three are all double, so
    // swapping two of them would still compile and give wrong results.
    return {ReadQ1(model, texts), Read(texts, Input::Rin), Read(texts, Input::Xin),
            Read(texts, Input::Frequency)};
}

MatchingInputs ReadMatchingInputs(Q1Model model, const InputTexts& texts) {
    MatchingInputs in;
    in.q1 = ReadQ1(model, texts);
    in.Lpar = Read(texts, Input::Lpar);
    in.f = Read(texts, Input::Frequency);
    in.rfc = Read(texts, Input::Rfc);
    in.C = Read(texts, Input::C);
    in.L = Read(texts, Input::L);
    in.Rin = Read(texts, Input::Rin);
    in.Xin = Read(texts, Input::Xin);
    // A C that reads as 0 does not stop the command: the calculation gets ZeroCReplacement, and
    // cReplaced tells the caller that the number used is not the one typed. The test comes after
    // the reading, so in.C holds the final value on return.
    if (in.C == 0) {
        in.C = ZeroCReplacement;
        in.cReplaced = true;
    }
    return in;
}

const QString& UndefinedMessage(Outcome cause) {
    for (const UndefinedText& entry : UndefinedMessages) {
        if (entry.cause == cause) {
            return entry.message;
        }
    }
    // Reached by a cause without an entry of its own, so the caller gets a usable text for every
    // value of Outcome.
    return UndefinedMessages.back().message;
}

// The string is built on the first call and kept until the program ends, so the returned reference
// stays valid.
const QString& NoMatchMessage() {
    static const QString message = u"Con questi valori non è possibile l'adattamento coniugato"_s;
    return message;
}

// Runs while the step constants above are still being initialised, so it must not rely on a
// namespace-scope QString defined later or in another source file.
QString BadCharactersMessage(const QString& head) {
    return head +
           u" Puoi scrivere soltanto numeri razionali con il punto come separatore decimale, anche "
           u"in forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s;
}

} // namespace tarvosel
