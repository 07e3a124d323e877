#include "ui/commands.h"

#include "calc/circuit.h"
#include "calc/response.h"
#include "fieldtext/fieldtext.h"
#include "ui/analysisreport.h"
#include "ui/controls.h"
#include "ui/form1.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>

namespace tarvosel {
namespace {

using namespace Qt::StringLiterals;

// C1, C2, Req, Xeq, R, X, in the order they are written.
constexpr std::array ResultCaptions{Control::C1Result,  Control::C2Result, Control::ReqResult,
                                    Control::XeqResult, Control::RResult,  Control::XResult};

// One step of a command's walk over its boxes.
struct Check {
    enum Kind {
        Field,   // CheckField with the box's two messages
        RfcRule, // the box must not read as 0; runs before the box's own Field step
    };
    Kind kind;
    Control box;
    QString emptyMessage;
    QString badCharactersMessage;
};

Check FieldCheck(Control box, QString emptyMessage, const QString& badCharactersHead) {
    return {Check::Field, box, std::move(emptyMessage), BadCharactersMessage(badCharactersHead)};
}

const QString RfcZeroMessage = u"RFC non può essere 0!"_s;

// rfc is read before it is checked: an empty box, 0 and any text without a leading number all
// stop here, which is why the matching tables carry no empty message for rfc.
const Check RfcNotZero{Check::RfcRule, Control::RfcBox, {}, {}};

// Steps whose messages both commands share; the RL box of the parallel model, the Xin box and
// the boxes only the matching command checks have their own.

const Check RLSeriesStep =
    FieldCheck(Control::RLSeriesBox,
               u"Hai dimenticato di scrivere la resistenza di uscita RL del transistor in ohm"_s,
               u"Errore di inserimento dati per la resistenza uscita RL del transistor in ohm."_s);
const Check XLStep = FieldCheck(
    Control::XLBox,
    u"Hai dimenticato di scrivere la reattanza di uscita XL del transistor in ohm"_s,
    u"Errore di inserimento dati per la reattanza di uscita XL del transistor in ohm."_s);
const Check CLStep =
    FieldCheck(Control::CLBox,
               u"Hai dimenticato di scrivere la capacità di uscita del transistor Q1: CL in pF"_s,
               u"Errore di inserimento dati per la capacità di uscita del transistor Q1: CL."_s);
const Check LsStep = FieldCheck(Control::LsBox,
                                u"Hai dimenticato di scrivere la induttanza parassita di "
                                u"collettore Ls del transistor Q1 in nH"_s,
                                u"Errore di inserimento dati per la induttanza parassita di "
                                u"collettore del transistor Q1: Ls."_s);
const Check RinStep = FieldCheck(
    Control::RinBox,
    u"Hai dimenticato di scrivere la resistenza di ingresso Rin del transistor Q2 in ohm"_s,
    u"Errore di inserimento dati per la resistenza di ingresso Rin del transistor Q2 in ohm."_s);
const Check FrequencyStep =
    FieldCheck(Control::FrequencyBox, u"Hai dimenticato di scrivere la frequenza f in MHz"_s,
               u"Errore di inserimento dati per la frequenza f in MHz."_s);

const Check SizingXinStep = FieldCheck(
    Control::XinBox,
    u"Hai dimenticato di scrivere la reattanza di ingresso Xin del transistor Q2 in ohm"_s,
    u"Errore di inserimento dati per la reattanza di ingresso Xin del transistor Q2 in ohm."_s);

const std::array SizingParallelChecks{
    FieldCheck(Control::RLParallelBox,
               u"Hai dimenticato di scrivere la resistenza di uscita RL del transistor Q1 in ohm"_s,
               u"Errore di inserimento dati per la resistenza di uscita del transistor RL."_s),
    CLStep,
    LsStep,
    RinStep,
    SizingXinStep,
    FrequencyStep,
};

const std::array SizingSeriesChecks{RLSeriesStep, XLStep, RinStep, SizingXinStep, FrequencyStep};

const Check LparStep = FieldCheck(
    Control::LparBox,
    u"Hai dimenticato di scrivere la induttanza parassita dei condensatori variabili C1 e C2"_s,
    u"Errore di inserimento dati per la induttanza parassita dei condensatori variabili C1 e C2."_s);
const Check LStep =
    FieldCheck(Control::LBox, u"Hai dimenticato di scrivere la induttanza di adattamento L in nH"_s,
               u"Errore di inserimento dati per la induttanza di adattamento L in nH."_s);
const Check RfcStep = FieldCheck(
    Control::RfcBox, {}, u"Errore di inserimento dati per la induttanza choke rfc in nH."_s);
const Check MatchingXinStep = FieldCheck(
    Control::XinBox,
    u"Hai dimenticato di scrivere la reattanza di ingresso del transistor Q2 in ohm"_s,
    u"Errore di inserimento dati per la reattanza di ingresso del transistor Q2 in ohm."_s);

// The C box's two messages differ between the models by one space each.
const std::array MatchingParallelChecks{
    FieldCheck(
        Control::RLParallelBox,
        u"Hai dimenticato di scrivere la resistenza di uscita del transistor Q1: RL in ohm"_s,
        u"Errore di inserimento dati per la resistenza di uscita del transistor Q1, RL."_s),
    RinStep,
    CLStep,
    LsStep,
    FieldCheck(Control::CBox, u"Hai dimenticato di scrivere la capacità di adattamento C in pF "_s,
               u"Errore di inserimento dati per la capacità di adattamento C in pF."_s),
    LparStep,
    FrequencyStep,
    LStep,
    RfcNotZero,
    RfcStep,
    MatchingXinStep,
};

const std::array MatchingSeriesChecks{
    RLSeriesStep,
    XLStep,
    FieldCheck(Control::CBox, u"Hai dimenticato di scrivere la capacità di adattamento C in pF"_s,
               u"Errore di inserimento dati per la capacità di adattamento C in pF ."_s),
    LparStep,
    FrequencyStep,
    RfcNotZero,
    RfcStep,
    LStep,
    RinStep,
    MatchingXinStep,
};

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

const QString& UndefinedMessage(Outcome cause) {
    for (const UndefinedText& entry : UndefinedMessages) {
        if (entry.cause == cause) {
            return entry.message;
        }
    }
    return UndefinedMessages.back().message;
}

// The first rejected step has shown its one message; nothing after it is looked at.
bool PassChecks(Form1& form, std::span<const Check> checks) {
    for (const Check& check : checks) {
        const QString text = form.boxText(check.box);
        switch (check.kind) {
        case Check::RfcRule:
            if (ReadNumber(text) == 0) {
                ShowMessage(RfcZeroMessage);
                return false;
            }
            break;
        case Check::Field:
            CheckField(text, check.emptyMessage, check.badCharactersMessage, form.fieldRejected());
            if (form.fieldRejected() == 1) {
                return false;
            }
            break;
        }
    }
    return true;
}

double Read(const Form1& form, Control box) {
    return ReadNumber(form.boxText(box));
}

Q1Parameters ReadQ1(const Form1& form, Q1Model model) {
    Q1Parameters q1; // the other model's fields stay 0
    q1.model = model;
    if (model == Q1Model::Parallel) {
        q1.RL = Read(form, Control::RLParallelBox);
        q1.CL = Read(form, Control::CLBox);
        q1.Ls = Read(form, Control::LsBox);
    } else {
        q1.RL = Read(form, Control::RLSeriesBox);
        q1.XL = Read(form, Control::XLBox);
    }
    return q1;
}

// The model in force once its boxes have all passed; empty when none is set (the click does
// nothing) or when a box was rejected (its message has been shown).
std::optional<Q1Model> CheckedModel(Form1& form, const ModelChecks& checks) {
    const std::optional<Q1Model> model = form.q1Model();
    if (!model || !PassChecks(form, checks.of(*model))) {
        return std::nullopt;
    }
    return model;
}

} // namespace

QString BadCharactersMessage(const QString& head) {
    return head +
           u" Puoi scrivere soltanto numeri razionali con il punto come separatore decimale, anche "
           u"in forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s;
}

void SizingCommand(Form1& form) {
    const std::optional<Q1Model> model = CheckedModel(form, SizingChecks);
    if (!model) {
        return;
    }
    const SizingOutcome sizing =
        SizeRfcLC(ReadQ1(form, *model), Read(form, Control::RinBox), Read(form, Control::XinBox),
                  Read(form, Control::FrequencyBox));
    if (!sizing.done()) {
        ShowMessage(UndefinedMessage(sizing.outcome));
        return;
    }
    form.setBoxText(Control::RfcBox, ResultText(sizing.result.rfc));
    form.setBoxText(Control::CBox, ResultText(sizing.result.C));
    form.setBoxText(Control::LBox, ResultText(sizing.result.L));
}

void MatchingCommand(Form1& form) {
    const std::optional<Q1Model> model = CheckedModel(form, MatchingChecks);
    if (!model) {
        return;
    }
    double C = Read(form, Control::CBox);
    if (C == 0) {
        // Shown before the calculation, so the box tells what was used whatever the outcome.
        C = ZeroCReplacement;
        form.setBoxText(Control::CBox, NumberText(C));
    }
    const Q1Parameters q1 = ReadQ1(form, *model);
    const double Lpar = Read(form, Control::LparBox), f = Read(form, Control::FrequencyBox),
                 rfc = Read(form, Control::RfcBox), L = Read(form, Control::LBox),
                 Rin = Read(form, Control::RinBox), Xin = Read(form, Control::XinBox);
    const MatchResult match = MatchC1C2(q1, Lpar, f, rfc, C, L, Rin, Xin);
    // Whatever the outcome, the analysis hears of the network: its second root may match.
    form.matchingDone(
        {DesignOf(q1, Lpar, f, rfc, C, L, Rin, Xin, match.done() ? match : MatchResult{}),
         match.done()});
    if (IsUndefined(match.outcome)) {
        // Earlier results stay on show: they are still the last ones that meant something.
        ShowMessage(UndefinedMessage(match.outcome));
        return;
    }
    if (match.outcome == Outcome::NoMatch) {
        for (const Control caption : ResultCaptions) {
            form.setCaption(caption, {});
        }
        ShowMessage(NoMatchMessage);
        return;
    }
    const std::array values{match.C1, match.C2, match.Req, match.Xeq, match.R, match.X};
    for (std::size_t i = 0; i < ResultCaptions.size(); ++i) {
        form.setCaption(ResultCaptions[i], ResultText(values[i]));
    }
}

} // namespace tarvosel
