#include "ui/commands.h"

#include "calc/circuit.h"
#include "calc/response.h"
#include "design/checked.h"
#include "design/commands.h"
#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "ui/analysisreport.h"
#include "ui/controls.h"
#include "ui/form1.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace tarvosel {
namespace {

// C1, C2, Req, Xeq, R, X, in the order they are written.
constexpr std::array ResultCaptions{Control::C1Result,  Control::C2Result, Control::ReqResult,
                                    Control::XeqResult, Control::RResult,  Control::XResult};

// The box of each Input, in Input's order.
constexpr std::array<Control, InputCount> InputBoxes{
    Control::RLParallelBox, Control::CLBox,  Control::LsBox,  Control::RLSeriesBox,
    Control::XLBox,         Control::RinBox, Control::XinBox, Control::FrequencyBox,
    Control::LparBox,       Control::RfcBox, Control::LBox,   Control::CBox};

// The boxes' texts as UTF-8, held while a command reads them.
struct WindowTexts {
    explicit WindowTexts(const Form1& form) {
        for (std::size_t i = 0; i < InputCount; ++i) {
            owned[i] = form.boxText(InputBoxes[i]).toUtf8();
            views[i] = std::string_view(owned[i].constData(), std::size_t(owned[i].size()));
        }
    }
    std::array<QByteArray, InputCount> owned;
    BoxTexts views;
};

// The command's record once its boxes have all passed; none when no model is set (the click
// does nothing) or when a box was refused (its message has been shown).
template <class Inputs>
std::optional<Inputs> PassedInputs(Form1& form, const WindowTexts& texts,
                                   Checked<Inputs> (*check)(Q1Model, const BoxTexts&)) {
    const std::optional<Q1Model> model = form.q1Model();
    if (!model) {
        return std::nullopt;
    }
    const Checked<Inputs> outcome = check(*model, texts.views);
    form.fieldRejected() = !outcome.ok() && outcome.refusal() == Refusal::Box ? 1 : 0;
    if (!outcome.ok()) {
        ShowMessage(QString::fromStdString(outcome.message()));
        return std::nullopt;
    }
    return outcome.value();
}

} // namespace

Control BoxOf(Input input) {
    return InputBoxes[IndexOf(input)];
}

void SizingCommand(Form1& form) {
    const std::optional<SizingInputs> checked = PassedInputs(form, WindowTexts(form), &CheckSizing);
    if (!checked) {
        return;
    }
    const SizingInputs& in = *checked;
    const SizingOutcome sizing = SizeRfcLC(in.q1, in.Rin, in.Xin, in.f);
    if (!sizing.done()) {
        ShowMessage(QString::fromStdString(UndefinedMessage(sizing.outcome)));
        return;
    }
    form.setBoxText(Control::RfcBox, ResultText(sizing.result.rfc));
    form.setBoxText(Control::CBox, ResultText(sizing.result.C));
    form.setBoxText(Control::LBox, ResultText(sizing.result.L));
}

void MatchingCommand(Form1& form) {
    const std::optional<MatchingInputs> checked =
        PassedInputs(form, WindowTexts(form), &CheckMatching);
    if (!checked) {
        return;
    }
    const MatchingInputs& in = *checked;
    if (in.cReplaced) {
        // Shown before the calculation, so the box tells what was used whatever the outcome.
        form.setBoxText(Control::CBox, NumberText(in.C));
    }
    const MatchResult match = MatchC1C2(in.q1, in.Lpar, in.f, in.rfc, in.C, in.L, in.Rin, in.Xin);
    // Whatever the outcome, the analysis hears of the network: its second root may match.
    form.matchingDone({in.designOf(match.done() ? match : MatchResult{}), match.done()});
    if (IsUndefined(match.outcome)) {
        // Earlier results stay on show: they are still the last ones that meant something.
        ShowMessage(QString::fromStdString(UndefinedMessage(match.outcome)));
        return;
    }
    if (match.outcome == Outcome::NoMatch) {
        for (const Control caption : ResultCaptions) {
            form.setCaption(caption, {});
        }
        ShowMessage(QString::fromStdString(NoMatchMessage()));
        return;
    }
    const std::array values{match.C1, match.C2, match.Req, match.Xeq, match.R, match.X};
    for (std::size_t i = 0; i < ResultCaptions.size(); ++i) {
        form.setCaption(ResultCaptions[i], ResultText(values[i]));
    }
}

} // namespace tarvosel
