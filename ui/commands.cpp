#include "ui/commands.h"

#include "calc/circuit.h"
#include "calc/response.h"
#include "fieldtext/checks.h"
#include "fieldtext/fieldtext.h"
#include "ui/analysisreport.h"
#include "ui/controls.h"
#include "ui/form1.h"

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

// The boxes' texts, held while a command reads them.
struct BoxTexts {
    explicit BoxTexts(const Form1& form) {
        for (std::size_t i = 0; i < InputCount; ++i) {
            owned[i] = form.boxText(InputBoxes[i]);
            views[i] = owned[i];
        }
    }
    std::array<QString, InputCount> owned;
    InputTexts views;
};

// The model in force once its boxes have all passed; empty when none is set (the click does
// nothing) or when a box was rejected (its message has been shown).
std::optional<Q1Model> CheckedModel(Form1& form, Command command, const BoxTexts& texts) {
    const std::optional<Q1Model> model = form.q1Model();
    if (!model) {
        return std::nullopt;
    }
    const CheckOutcome outcome = CheckInputs(command, *model, texts.views);
    form.fieldRejected() = outcome.fieldRejected ? 1 : 0;
    if (!outcome.passed) {
        ShowMessage(outcome.message);
        return std::nullopt;
    }
    return model;
}

} // namespace

Control BoxOf(Input input) {
    return InputBoxes[IndexOf(input)];
}

void SizingCommand(Form1& form) {
    const BoxTexts texts(form);
    const std::optional<Q1Model> model = CheckedModel(form, Command::Sizing, texts);
    if (!model) {
        return;
    }
    const SizingInputs in = ReadSizingInputs(*model, texts.views);
    const SizingOutcome sizing = SizeRfcLC(in.q1, in.Rin, in.Xin, in.f);
    if (!sizing.done()) {
        ShowMessage(UndefinedMessage(sizing.outcome));
        return;
    }
    form.setBoxText(Control::RfcBox, ResultText(sizing.result.rfc));
    form.setBoxText(Control::CBox, ResultText(sizing.result.C));
    form.setBoxText(Control::LBox, ResultText(sizing.result.L));
}

void MatchingCommand(Form1& form) {
    const BoxTexts texts(form);
    const std::optional<Q1Model> model = CheckedModel(form, Command::Matching, texts);
    if (!model) {
        return;
    }
    const MatchingInputs in = ReadMatchingInputs(*model, texts.views);
    if (in.cReplaced) {
        // Shown before the calculation, so the box tells what was used whatever the outcome.
        form.setBoxText(Control::CBox, NumberText(in.C));
    }
    const MatchResult match = MatchC1C2(in.q1, in.Lpar, in.f, in.rfc, in.C, in.L, in.Rin, in.Xin);
    // Whatever the outcome, the analysis hears of the network: its second root may match.
    form.matchingDone({DesignOf(in.q1, in.Lpar, in.f, in.rfc, in.C, in.L, in.Rin, in.Xin,
                                match.done() ? match : MatchResult{}),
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
        ShowMessage(NoMatchMessage());
        return;
    }
    const std::array values{match.C1, match.C2, match.Req, match.Xeq, match.R, match.X};
    for (std::size_t i = 0; i < ResultCaptions.size(); ++i) {
        form.setCaption(ResultCaptions[i], ResultText(values[i]));
    }
}

} // namespace tarvosel
