// The command line against the real window on the same texts: the same message for a refused
// design, the same captions and boxes for a computed one, and values that are the very doubles
// the window's texts read to.

#include "calc/circuit.h"
#include "cli/designrun.h"
#include "design/commands.h"
#include "designfile/designfile.h"
#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "tests/cli/typed_texts.h"
#include "ui/commands.h"
#include "ui/controls.h"
#include "ui/form1.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTest>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <utility>

using namespace tarvosel;
using testing::SameBits;
using testing::TypedTexts;
using namespace Qt::StringLiterals;

namespace {

// The window's example values, in Input's order.
const QStringList Example{u"20.3"_s, u"12.9"_s, u"1"_s, u"12.7"_s, u"-6.87"_s, u"1.6"_s,
                          u"5.2"_s,  u"470"_s,  u"6"_s, u"50"_s,   u"9.4"_s,   u"30"_s};

// The example with some inputs replaced: "Frequency=4.7E2".
QStringList With(const QStringList& edits) {
    // Works on a copy, so the shared Example stays untouched. Inputs that no edit names keep their
    // example value, and with two edits of the same input the later one wins.
    QStringList texts = Example;
    const std::array<std::pair<QString, Input>, 12> names{{{u"RLParallel"_s, Input::RLParallel},
                                                           {u"CL"_s, Input::CL},
                                                           {u"Ls"_s, Input::Ls},
                                                           {u"RLSeries"_s, Input::RLSeries},
                                                           {u"XL"_s, Input::XL},
                                                           {u"Rin"_s, Input::Rin},
                                                           {u"Xin"_s, Input::Xin},
                                                           {u"Frequency"_s, Input::Frequency},
                                                           {u"Lpar"_s, Input::Lpar},
                                                           {u"Rfc"_s, Input::Rfc},
                                                           {u"L"_s, Input::L},
                                                           {u"C"_s, Input::C}}};
    for (const QString& edit : edits) {
        // Splits at the first equals sign only: the name is the part before it and the text is
        // everything after it, further equals signs included. "Frequency=4.7E2" puts 4.7E2 in
        // place of 470 at index 7, while "RLParallel=" gives an empty text, which is how the rows
        // empty a box.
        const QString name = edit.section(u'=', 0, 0);
        const QString text = edit.section(u'=', 1);
        bool found = false;
        for (const auto& [known, input] : names) {
            if (known == name) {
                texts[qsizetype(IndexOf(input))] = text;
                found = true;
            }
        }
        if (!found) {
            // A misspelled name aborts the whole run. Otherwise the row would quietly test the
            // plain example and pass without trying its edit.
            qFatal("no input %s", qPrintable(name));
        }
    }
    return texts;
}

// Indexed by Input's value, like Example and the row's texts, so the order must follow Input. Two
// keys swapped here would give the command line a different design from the one typed into the
// window.
constexpr std::array<DesignKey, InputCount> InputKeys{
    DesignKey::RLParallel, DesignKey::CL,  DesignKey::Ls,  DesignKey::RLSeries,
    DesignKey::XL,         DesignKey::Rin, DesignKey::Xin, DesignKey::Frequency,
    DesignKey::Lpar,       DesignKey::Rfc, DesignKey::L,   DesignKey::C};

// Each result's caption in the window with its key in the JSON. The order must match the array of
// values built from MatchResult at the end of sameAsTheWindow, because both are walked with one
// index.
const std::array<std::pair<Control, QString>, 6> Results{{{Control::C1Result, u"C1"_s},
                                                          {Control::C2Result, u"C2"_s},
                                                          {Control::ReqResult, u"Req"_s},
                                                          {Control::XeqResult, u"Xeq"_s},
                                                          {Control::RResult, u"R"_s},
                                                          {Control::XResult, u"X"_s}}};

} // namespace

// Each row gives a model, whether to size first, and the twelve input texts. The test drives a
// real Form1 with them, then hands the same texts to RunDesign, and compares messages, box texts,
// captions and values.
class TestCliWindow : public QObject {
    Q_OBJECT

private slots:
    void sameAsTheWindow_data();
    void sameAsTheWindow();
};

void TestCliWindow::sameAsTheWindow_data() {
    QTest::addColumn<bool>("series");
    QTest::addColumn<bool>("sizing");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("parallel example") << false << false << Example;
    QTest::newRow("series example") << true << false << Example;
    QTest::newRow("numbers the window reads its own way")
        << false << false
        << With({u"Frequency=4.70e+2"_s, u"Lpar=6."_s, u"Rfc=+5E1"_s, u"C=.3e2"_s, u"L=09.40"_s,
                 u"Xin=5.2e"_s});
    QTest::newRow("C 0 becomes a tenth of a femtofarad") << false << false << With({u"C=0"_s});
    QTest::newRow("rfc 0") << false << false << With({u"Rfc=0"_s});
    QTest::newRow("rfc of letters reads as 0 first") << true << false << With({u"Rfc=abc"_s});
    QTest::newRow("empty RL") << false << false << With({u"RLParallel="_s});
    QTest::newRow("empty series RL, parallel one given") << true << false << With({u"RLSeries="_s});
    QTest::newRow("decimal comma") << false << false << With({u"Frequency=470,5"_s});
    QTest::newRow("non-ASCII digit") << true << false << With({u"XL=-６"_s});
    // CL holds a bad text while the series model is chosen, so both sides must compute as if it
    // were not there.
    QTest::newRow("the other model's bad box is not looked at")
        << true << false << With({u"CL=x"_s});
    QTest::newRow("no match") << false << false << With({u"Xin=20"_s});
    QTest::newRow("f 0") << false << false << With({u"Frequency=0"_s});
    // Every box under the texts a user may type, through both commands.
    const std::array<std::pair<QString, bool>, 12> boxes{{{u"RLParallel"_s, false},
                                                          {u"CL"_s, false},
                                                          {u"Ls"_s, false},
                                                          {u"RLSeries"_s, true},
                                                          {u"XL"_s, true},
                                                          {u"Rin"_s, false},
                                                          {u"Xin"_s, true},
                                                          {u"Frequency"_s, false},
                                                          {u"Lpar"_s, true},
                                                          {u"Rfc"_s, false},
                                                          {u"L"_s, true},
                                                          {u"C"_s, false}}};
    // The flag chooses the model the box is tried under. RLSeries and XL need the series model and
    // RLParallel, CL and Ls the parallel one, since a box of the model not chosen is not looked
    // at. The boxes common to both are shared out between the two.
    for (const auto& [box, series] : boxes) {
        for (const QString& text : TypedTexts()) {
            // Every text runs once with the match alone and once with sizing before it, so each
            // entry of TypedTexts adds 24 rows over the twelve boxes.
            for (const bool sizing : {false, true}) {
                // Only the row's name is cut to 12 characters; With receives the full text.
                QTest::addRow("%s «%s»%s", qPrintable(box), qPrintable(text.left(12)),
                              sizing ? " sized" : "")
                    << series << sizing << With({box + u'=' + text});
            }
        }
    }
    // The largest double is about 1.8e308, so 1e400 has no finite value.
    QTest::newRow("beyond the doubles") << true << false << With({u"RLSeries=1e400"_s});
    QTest::newRow("sizing, then the match") << false << true << Example;
    QTest::newRow("series sizing, then the match") << true << true << Example;
    // The sizing succeeds and rewrites its boxes before the match is refused, so this row expects
    // an error together with sized values.
    QTest::newRow("sizing passes, the match refuses Lpar") << false << true << With({u"Lpar="_s});
    QTest::newRow("sizing refuses f") << true << true << With({u"Frequency=f"_s});
}

void TestCliWindow::sameAsTheWindow() {
    QFETCH(bool, series);
    QFETCH(bool, sizing);
    QFETCH(QStringList, texts);

    // The window.
    QStringList shown;
    // The presenter collects messages instead of showing them. It holds a reference to the local
    // list, so the previous one has to be put back before this function returns.
    const MessagePresenter previous =
        SetMessagePresenter([&shown](const QString& message) { shown << message; });
    auto form = std::make_unique<Form1>();
    form->findChild<QAbstractButton*>(series ? u"Option2"_s : u"Option1"_s)->click();
    for (std::size_t i = 0; i < InputCount; ++i) {
        form->setBoxText(BoxOf(Input(i)), texts[qsizetype(i)]);
    }
    if (sizing) {
        form->findChild<QAbstractButton*>(u"Command1"_s)->click();
    }
    // The match is pressed only if the sizing raised no message. A refused sizing therefore leaves
    // one message to compare with the command line's single error.
    if (shown.isEmpty()) {
        form->findChild<QAbstractButton*>(u"Command2"_s)->click();
    }
    SetMessagePresenter(previous);
    QVERIFY(shown.size() <= 1);

    // The command line.
    DesignTexts design;
    design[DesignKey::Model] = series ? "serie" : "parallelo";
    design[DesignKey::Command] = sizing ? "dimensiona" : "calcola";
    design[DesignKey::Analysis] = "false";
    for (std::size_t i = 0; i < InputCount; ++i) {
        design[InputKeys[i]] = texts[qsizetype(i)].toStdString();
    }
    const DesignResult result = RunDesign(design);
    QJsonParseError parseError{};
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(result.json), &parseError).object();
    // A text that fails to parse gives an empty object, whose missing keys read as empty strings
    // and zeros, so the parse is checked before any key is used.
    QCOMPARE(parseError.error, QJsonParseError::NoError);

    QCOMPARE(result.ok, shown.isEmpty());
    if (!shown.isEmpty()) {
        QCOMPARE(json.value(u"error"_s).toString(), shown.first());
        QVERIFY(!json.contains(u"C1"_s));
    }
    // Checked before the early return for refused designs, because sized values can be present
    // even when the match that follows is refused.
    if (sizing && json.contains(u"rfc"_s)) {
        for (const auto& [key, box] :
             {std::pair{u"rfc"_s, Control::RfcBox}, std::pair{u"C"_s, Control::CBox},
              std::pair{u"L"_s, Control::LBox}}) {
            QCOMPARE(json.value(key).toObject().value(u"text"_s).toString(), form->boxText(box));
        }
    }
    if (!result.ok) {
        return;
    }
    // The values are the doubles of the window's own texts, after its rewrites (the sized
    // boxes, C = 0), matched.
    std::array<std::string, InputCount> after;
    BoxTexts views;
    for (std::size_t i = 0; i < InputCount; ++i) {
        after[i] = form->boxText(BoxOf(Input(i))).toStdString();
        views[i] = after[i];
    }
    const Checked<MatchingInputs> checked =
        CheckMatching(series ? Q1Model::Series : Q1Model::Parallel, views);
    QVERIFY(checked.ok());
    const MatchingInputs& in = checked.value();
    const MatchResult match = MatchC1C2(in.q1, in.Lpar, in.f, in.rfc, in.C, in.L, in.Rin, in.Xin);
    QVERIFY(match.done());
    // Same order as Results: C1, C2, Req, Xeq, R, X.
    const std::array values{match.C1, match.C2, match.Req, match.Xeq, match.R, match.X};
    for (std::size_t i = 0; i < Results.size(); ++i) {
        const QJsonObject number = json.value(Results[i].second).toObject();
        const auto* caption = form->findChild<QLabel*>(RowOf(Results[i].first).name.toString());
        QCOMPARE(number.value(u"text"_s).toString(), caption->text());
        // Compared by bits because QCOMPARE on doubles accepts a small relative difference, which
        // would hide a last digit lost on the way through the JSON.
        QVERIFY2(SameBits(number.value(u"value"_s).toDouble(), values[i]),
                 qPrintable(Results[i].second));
    }
    // XA and XB are not among the captions in Results, so only their values are compared.
    QVERIFY(SameBits(json.value(u"XA"_s).toObject().value(u"value"_s).toDouble(), match.XA));
    QVERIFY(SameBits(json.value(u"XB"_s).toObject().value(u"value"_s).toDouble(), match.XB));
}

QTEST_MAIN(TestCliWindow)
#include "test_cli_window.moc"
