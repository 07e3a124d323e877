#include "commands.h"

#include "circuit.h"
#include "fieldtext.h"
#include "form1.h"
#include "response.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>

namespace tarvosel {
namespace {

using namespace Qt::StringLiterals;

// Where each quantity lives in the window. A hidden box keeps its text, so the model in force
// alone decides which of RL's two boxes is read.
namespace box {
constexpr QStringView RLParallel = u"Text1";
constexpr QStringView CL = u"Text4";
constexpr QStringView Ls = u"Text10";
constexpr QStringView RLSeries = u"Text2";
constexpr QStringView XL = u"Text5";
constexpr QStringView Rin = u"Text14";
constexpr QStringView Xin = u"Text15";
constexpr QStringView f = u"Text9";
constexpr QStringView Lpar = u"Text6";
constexpr QStringView rfc = u"Text7";
constexpr QStringView C = u"Text8";
constexpr QStringView L = u"Text13";
} // namespace box

// C1, C2, Req, Xeq, R, X, in the order they are written.
constexpr std::array<QStringView, 6> ResultCaptions{u"Label31", u"Label32", u"Label33",
                                                    u"Label34", u"Label35", u"Label36"};

// One step of a command's walk over its boxes.
struct Check {
    enum Kind {
        Field,   // CheckField with the box's two messages
        RfcRule, // the box must not read as 0; runs before the box's own Field step
    };
    Kind kind;
    QStringView box;
    QString emptyMessage;
    QString badCharactersMessage;
};

Check FieldCheck(QStringView name, QString emptyMessage, QString badCharactersMessage) {
    return {Check::Field, name, std::move(emptyMessage), std::move(badCharactersMessage)};
}

const QString RfcZeroMessage = u"RFC non può essere 0!"_s;

// rfc is read before it is checked: an empty box, 0 and any text without a leading number all
// stop here, which is why the matching tables carry no empty message for rfc.
const Check RfcNotZero{Check::RfcRule, box::rfc, {}, {}};

// The sizing command's messages, word for word; several differ from the matching command's.

const std::array SizingParallelChecks{
    FieldCheck(
        box::RLParallel,
        u"Hai dimenticato di scrivere la resistenza di uscita RL del transistor Q1 in ohm"_s,
        u"Errore di inserimento dati per la resistenza di uscita del transistor RL. Puoi "
        u"scrivere soltanto numeri razionali con il punto come separatore decimale, anche in "
        u"forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s),
    FieldCheck(
        box::CL, u"Hai dimenticato di scrivere la capacità di uscita del transistor Q1: CL in pF"_s,
        u"Errore di inserimento dati per la capacità di uscita del transistor Q1: CL. Puoi "
        u"scrivere soltanto numeri razionali con il punto come separatore decimale, anche in "
        u"forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s),
    FieldCheck(box::Ls,
               u"Hai dimenticato di scrivere la induttanza parassita di collettore Ls del "
               u"transistor Q1 in nH"_s,
               u"Errore di inserimento dati per la induttanza parassita di collettore del "
               u"transistor Q1: Ls. Puoi scrivere soltanto numeri razionali con il punto come "
               u"separatore decimale, anche in forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s),
    FieldCheck(
        box::Rin,
        u"Hai dimenticato di scrivere la resistenza di ingresso Rin del transistor Q2 in ohm"_s,
        u"Errore di inserimento dati per la resistenza di ingresso Rin del transistor Q2 in "
        u"ohm. Puoi scrivere soltanto numeri razionali con il punto come separatore "
        u"decimale, anche in forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s),
    FieldCheck(
        box::Xin,
        u"Hai dimenticato di scrivere la reattanza di ingresso Xin del transistor Q2 in ohm"_s,
        u"Errore di inserimento dati per la reattanza di ingresso Xin del transistor Q2 in "
        u"ohm. Puoi scrivere soltanto numeri razionali con il punto come separatore "
        u"decimale, anche in forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s),
    FieldCheck(box::f, u"Hai dimenticato di scrivere la frequenza f in MHz"_s,
               u"Errore di inserimento dati per la frequenza f in MHz. Puoi scrivere soltanto "
               u"numeri razionali con il punto come separatore decimale, anche in forma "
               u"esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s),
};

const std::array SizingSeriesChecks{
    FieldCheck(
        box::RLSeries,
        u"Hai dimenticato di scrivere la resistenza di uscita RL del transistor in ohm"_s,
        u"Errore di inserimento dati per la resistenza uscita RL del transistor in ohm. Puoi "
        u"scrivere soltanto numeri razionali con il punto come separatore decimale, anche in "
        u"forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s),
    FieldCheck(box::XL,
               u"Hai dimenticato di scrivere la reattanza di uscita XL del transistor in ohm"_s,
               u"Errore di inserimento dati per la reattanza di uscita XL del transistor in ohm. "
               u"Puoi scrivere soltanto numeri razionali con il punto come separatore decimale, "
               u"anche in forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s),
    SizingParallelChecks[3], // Rin
    SizingParallelChecks[4], // Xin
    SizingParallelChecks[5], // f
};

// The matching command's bad-characters messages share one tail after their own head.

const QString BadCharactersTail =
    u"Puoi scrivere soltanto numeri razionali con il punto come separatore decimale, anche in "
    u"forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s;

Check MatchingCheck(QStringView name, QString emptyMessage, const QString& head) {
    return FieldCheck(name, std::move(emptyMessage), head + u' ' + BadCharactersTail);
}

const Check MatchingRin = MatchingCheck(
    box::Rin,
    u"Hai dimenticato di scrivere la resistenza di ingresso Rin del transistor Q2 in ohm"_s,
    u"Errore di inserimento dati per la resistenza di ingresso Rin del transistor Q2 in ohm."_s);
const Check MatchingLpar = MatchingCheck(
    box::Lpar,
    u"Hai dimenticato di scrivere la induttanza parassita dei condensatori variabili C1 e C2"_s,
    u"Errore di inserimento dati per la induttanza parassita dei condensatori variabili C1 e C2."_s);
const Check MatchingF =
    MatchingCheck(box::f, u"Hai dimenticato di scrivere la frequenza f in MHz"_s,
                  u"Errore di inserimento dati per la frequenza f in MHz."_s);
const Check MatchingL =
    MatchingCheck(box::L, u"Hai dimenticato di scrivere la induttanza di adattamento L in nH"_s,
                  u"Errore di inserimento dati per la induttanza di adattamento L in nH."_s);
const Check MatchingRfc =
    MatchingCheck(box::rfc, {}, u"Errore di inserimento dati per la induttanza choke rfc in nH."_s);
const Check MatchingXin = MatchingCheck(
    box::Xin, u"Hai dimenticato di scrivere la reattanza di ingresso del transistor Q2 in ohm"_s,
    u"Errore di inserimento dati per la reattanza di ingresso del transistor Q2 in ohm."_s);

const std::array MatchingParallelChecks{
    MatchingCheck(
        box::RLParallel,
        u"Hai dimenticato di scrivere la resistenza di uscita del transistor Q1: RL in ohm"_s,
        u"Errore di inserimento dati per la resistenza di uscita del transistor Q1, RL."_s),
    MatchingRin,
    MatchingCheck(
        box::CL, u"Hai dimenticato di scrivere la capacità di uscita del transistor Q1: CL in pF"_s,
        u"Errore di inserimento dati per la capacità di uscita del transistor Q1: CL."_s),
    MatchingCheck(box::Ls,
                  u"Hai dimenticato di scrivere la induttanza parassita di collettore Ls del "
                  u"transistor Q1 in nH"_s,
                  u"Errore di inserimento dati per la induttanza parassita di collettore del "
                  u"transistor Q1: Ls."_s),
    MatchingCheck(box::C, u"Hai dimenticato di scrivere la capacità di adattamento C in pF "_s,
                  u"Errore di inserimento dati per la capacità di adattamento C in pF."_s),
    MatchingLpar,
    MatchingF,
    MatchingL,
    RfcNotZero,
    MatchingRfc,
    MatchingXin,
};

const std::array MatchingSeriesChecks{
    MatchingCheck(
        box::RLSeries,
        u"Hai dimenticato di scrivere la resistenza di uscita RL del transistor in ohm"_s,
        u"Errore di inserimento dati per la resistenza uscita RL del transistor in ohm."_s),
    MatchingCheck(
        box::XL, u"Hai dimenticato di scrivere la reattanza di uscita XL del transistor in ohm"_s,
        u"Errore di inserimento dati per la reattanza di uscita XL del transistor in ohm."_s),
    MatchingCheck(box::C, u"Hai dimenticato di scrivere la capacità di adattamento C in pF"_s,
                  u"Errore di inserimento dati per la capacità di adattamento C in pF ."_s),
    MatchingLpar,
    MatchingF,
    RfcNotZero,
    MatchingRfc,
    MatchingL,
    MatchingRin,
    MatchingXin,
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
    Undefined cause;
    QString message;
};

const std::array UndefinedMessages{
    UndefinedText{Undefined::ZeroFrequency, u"La frequenza f non può essere 0!"_s},
    UndefinedText{Undefined::ZeroCL,
                  u"La capacità di uscita CL del transistor Q1 non può essere 0!"_s},
    UndefinedText{Undefined::ZeroXin,
                  u"La reattanza di ingresso Xin del transistor Q2 non può essere 0!"_s},
    UndefinedText{Undefined::ZeroRin,
                  u"La resistenza di ingresso Rin del transistor Q2 non può essere 0!"_s},
    // Last: also the text for any cause the table does not name.
    UndefinedText{Undefined::Other,
                  u"Con questi valori il calcolo non ha un risultato definito: controlla che i "
                  u"numeri non siano troppo grandi o troppo piccoli."_s},
};

const QString NoMatchMessage = u"Con questi valori non è possibile l'adattamento coniugato"_s;

// C = 0 means no C across Q2's input, but its reactance would divide by zero; a tenth of a
// femtofarad is as good as open and keeps it finite.
constexpr double ZeroCReplacement = 0.0001; // pF

const QString& UndefinedMessage(Undefined cause) {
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

double Read(const Form1& form, QStringView name) {
    return ReadNumber(form.boxText(name));
}

Q1Parameters ReadQ1(const Form1& form, Q1Model model) {
    Q1Parameters q1; // the other model's fields stay 0
    q1.model = model;
    if (model == Q1Model::Parallel) {
        q1.RL = Read(form, box::RLParallel);
        q1.CL = Read(form, box::CL);
        q1.Ls = Read(form, box::Ls);
    } else {
        q1.RL = Read(form, box::RLSeries);
        q1.XL = Read(form, box::XL);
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

void SizingCommand(Form1& form) {
    const std::optional<Q1Model> model = CheckedModel(form, SizingChecks);
    if (!model) {
        return;
    }
    const SizingOutcome sizing = SizeRfcLC(ReadQ1(form, *model), Read(form, box::Rin),
                                           Read(form, box::Xin), Read(form, box::f));
    if (!sizing.defined()) {
        ShowMessage(UndefinedMessage(sizing.undefined));
        return;
    }
    form.setBoxText(box::rfc, ResultText(sizing.result.rfc));
    form.setBoxText(box::C, ResultText(sizing.result.C));
    form.setBoxText(box::L, ResultText(sizing.result.L));
}

void MatchingCommand(Form1& form) {
    const std::optional<Q1Model> model = CheckedModel(form, MatchingChecks);
    if (!model) {
        return;
    }
    double C = Read(form, box::C);
    if (C == 0) {
        // Shown before the calculation, so the box tells what was used whatever the outcome.
        C = ZeroCReplacement;
        form.setBoxText(box::C, NumberText(C));
    }
    const Q1Parameters q1 = ReadQ1(form, *model);
    const double Lpar = Read(form, box::Lpar), f = Read(form, box::f), rfc = Read(form, box::rfc),
                 L = Read(form, box::L), Rin = Read(form, box::Rin), Xin = Read(form, box::Xin);
    const MatchResult match = MatchC1C2(q1, Lpar, f, rfc, C, L, Rin, Xin);
    switch (match.status) {
    case MatchStatus::Undefined:
        // Earlier results stay on show: they are still the last ones that meant something.
        form.matchingDone(std::nullopt);
        ShowMessage(UndefinedMessage(match.undefined));
        return;
    case MatchStatus::NoMatch:
        for (QStringView caption : ResultCaptions) {
            form.setCaption(caption, {});
        }
        form.matchingDone(std::nullopt);
        ShowMessage(NoMatchMessage);
        return;
    case MatchStatus::Matched: {
        const std::array values{match.C1, match.C2, match.Req, match.Xeq, match.R, match.X};
        for (std::size_t i = 0; i < ResultCaptions.size(); ++i) {
            form.setCaption(ResultCaptions[i], ResultText(values[i]));
        }
        form.matchingDone(DesignOf(q1, Lpar, f, rfc, C, L, Rin, Xin, match));
        return;
    }
    }
}

} // namespace tarvosel
