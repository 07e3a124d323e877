// The analysis window's boxes against the command line on the same texts: the real parts' Q and
// chokes' resonances, the travel and the yield's settings, each under every text a user may type.
// Same outcome, same message, and where both compute, the same bits.

#include "calc/circuit.h"
#include "calc/lossy.h"
#include "calc/response.h"
#include "cli/designrun.h"
#include "design/commands.h"
#include "design/record.h"
#include "designfile/designfile.h"
#include "messagebox/messagebox.h"
#include "tests/cli/typed_texts.h"
#include "tests/designfile/example_texts.h"
#include "ui/analysis.h"
#include "ui/commands.h"
#include "ui/controls.h"
#include "ui/form1.h"
#include "ui/yieldpanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

using namespace tarvosel;
using testing::SameBits;
using testing::TypedTexts;
using namespace Qt::StringLiterals;

namespace {

// The main window's example, in Input's order, which matches.
const std::array<const char*, InputCount> Example{"20.3", "12.9", "1", "12.7", "-6.87", "1.6",
                                                  "5.2",  "470",  "6", "50",   "9.4",   "30"};

// The feature of a box decides which button puts its text in force and which object of the JSON
// carries a refusal. Parts boxes go through "applyQ" and are answered in "lossy". Travel boxes go
// through "applyRanges" and then a yield run, Yield boxes through the run alone, and both are
// answered in "yield".
enum class Feature { Parts, Travel, Yield };

// A box of the analysis window: its object name there, and its key.
struct PanelBox {
    // Picks the branch in sameAsThePanels(), both for the click and for the object compared.
    Feature feature;
    const char16_t* objectName;
    DesignKey key;
};
// The index of a row here is the "box" column of the test data. The object name has to be that of
// a QLineEdit in the window, because the lookups through child() are used without a null check,
// and the key has to be the one the command line reads for the same quantity.
const std::array PanelBoxes{
    PanelBox{Feature::Parts, u"qRfc", DesignKey::QRfc},
    PanelBox{Feature::Parts, u"qL", DesignKey::QL},
    PanelBox{Feature::Parts, u"qC", DesignKey::QC},
    PanelBox{Feature::Parts, u"qC1", DesignKey::QC1},
    PanelBox{Feature::Parts, u"qC2", DesignKey::QC2},
    PanelBox{Feature::Parts, u"qLpar", DesignKey::QLpar},
    PanelBox{Feature::Parts, u"srf_rfc", DesignKey::SrfRfc},
    PanelBox{Feature::Parts, u"srf_L", DesignKey::SrfL},
    PanelBox{Feature::Travel, u"C1Min", DesignKey::C1Min},
    PanelBox{Feature::Travel, u"C1Max", DesignKey::C1Max},
    PanelBox{Feature::Travel, u"C2Min", DesignKey::C2Min},
    PanelBox{Feature::Travel, u"C2Max", DesignKey::C2Max},
    PanelBox{Feature::Yield, u"spread_rfc", DesignKey::SpreadRfc},
    PanelBox{Feature::Yield, u"spread_C", DesignKey::SpreadC},
    PanelBox{Feature::Yield, u"spread_L", DesignKey::SpreadL},
    PanelBox{Feature::Yield, u"spread_Lpar", DesignKey::SpreadLpar},
    PanelBox{Feature::Yield, u"spread_RL", DesignKey::SpreadRL},
    PanelBox{Feature::Yield, u"spread_CL", DesignKey::SpreadCL},
    PanelBox{Feature::Yield, u"spread_Ls", DesignKey::SpreadLs},
    PanelBox{Feature::Yield, u"spread_XL", DesignKey::SpreadXL},
    PanelBox{Feature::Yield, u"spread_Rin", DesignKey::SpreadRin},
    PanelBox{Feature::Yield, u"spread_Xin", DesignKey::SpreadXin},
    PanelBox{Feature::Yield, u"spread_Q_rfc", DesignKey::SpreadQRfc},
    PanelBox{Feature::Yield, u"spread_Q_L", DesignKey::SpreadQL},
    PanelBox{Feature::Yield, u"spread_Q_C", DesignKey::SpreadQC},
    PanelBox{Feature::Yield, u"spread_Q_C1", DesignKey::SpreadQC1},
    PanelBox{Feature::Yield, u"spread_Q_C2", DesignKey::SpreadQC2},
    PanelBox{Feature::Yield, u"spread_Q_Lpar", DesignKey::SpreadQLpar},
    PanelBox{Feature::Yield, u"boards", DesignKey::YieldBoards},
    PanelBox{Feature::Yield, u"seed", DesignKey::YieldSeed},
    PanelBox{Feature::Yield, u"target", DesignKey::YieldTarget},
};

// The texts every other box holds meanwhile: a travel around the example's match, few boards, a
// real L whose resonance and spreads then count.
const std::array<std::pair<DesignKey, const char*>, 8> Base{{{DesignKey::C1Min, "2"},
                                                             {DesignKey::C1Max, "10"},
                                                             {DesignKey::C2Min, "1"},
                                                             {DesignKey::C2Max, "8"},
                                                             {DesignKey::YieldBoards, "40"},
                                                             {DesignKey::YieldSeed, "7"},
                                                             {DesignKey::SpreadL, "5"},
                                                             {DesignKey::QL, "100"}}};

} // namespace

// One form and one analysis window serve all the rows, so each row first puts the boxes back to
// Base and empties the messages. The row then types one text in the window, gives the same text to
// RunDesign(), and compares the message, the presence of a result and its bits.
class TestCliPanels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameAsThePanels_data();
    void sameAsThePanels();

private:
    // Finds a widget by type and object name below the analysis window; null if there is none, so
    // it can be used only after initTestCase() has set window_.
    template <class T> T* child(const QString& name) { return window_->findChild<T*>(name); }
    // What the window told the user since the last clear(). Reading it with value(0) gives an
    // empty string when nothing was shown, which equals the string read from a missing "error"
    // key.
    QStringList messages_;
    std::unique_ptr<Form1> form_;
    // Found among the top-level widgets and not owned by this pointer.
    AnalysisWindow* window_ = nullptr;
};

// Qt Test runs this once before the rows. It matches the example in the main window, opens the
// analysis on it and selects the second figures model, which the rows leave as it is.
void TestCliPanels::initTestCase() {
    // Installed before the form exists, so that a message shown while it is built is recorded too.
    SetMessagePresenter([this](const QString& message) { messages_ << message; });
    form_ = std::make_unique<Form1>();
    for (std::size_t i = 0; i < InputCount; ++i) {
        form_->setBoxText(BoxOf(Input(i)), QString::fromLatin1(Example[i]));
    }
    form_->findChild<QAbstractButton*>(u"Command2"_s)->click();
    // A message here would mean that the example itself was refused, and the rows compare windows
    // that stand on its match.
    QVERIFY(messages_.isEmpty());
    form_->findChild<QAbstractButton*>(AnalysisButtonName.toString())->click();
    // The window is known only by its class, so the search goes through the application's
    // top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* analysis = qobject_cast<AnalysisWindow*>(w)) {
            window_ = analysis;
        }
    }
    QVERIFY(window_ != nullptr);
    // Q in force for the figures and the yield, as the command line takes it.
    child<QComboBox>(u"figuresModel"_s)->setCurrentIndex(1);
}

// The form goes first, while the presenter that captures this object is still in place. The
// presenter is then cleared so that it does not outlive the object.
void TestCliPanels::cleanupTestCase() {
    form_.reset();
    SetMessagePresenter({});
}

// Crosses the boxes with the typed texts, one row for each pair.
void TestCliPanels::sameAsThePanels_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("text");
    for (std::size_t b = 0; b < PanelBoxes.size(); ++b) {
        for (const QString& text : TypedTexts()) {
            // The row name holds only the first 12 characters of the text, to keep the log
            // readable; the data column holds the whole text.
            QTest::addRow("%s «%s»", qPrintable(QString::fromUtf16(PanelBoxes[b].objectName)),
                          qPrintable(text.left(12)))
                << int(b) << text;
        }
    }
}

void TestCliPanels::sameAsThePanels() {
    QFETCH(int, box);
    QFETCH(QString, text);
    const PanelBox& under = PanelBoxes[std::size_t(box)];

    // The window: every box at its base, the one under test typed, then its panel's command.
    messages_.clear();
    // Clears the boxes before Base is written, since Base covers only eight of them and the text
    // of the previous row would otherwise stay in the box it tested.
    for (const PanelBox& other : PanelBoxes) {
        child<QLineEdit>(QString::fromUtf16(other.objectName))->clear();
    }
    // Base is keyed like the design, so the box is looked up by key: DesignKey::QL, for example,
    // finds "qL" and writes "100" there.
    for (const auto& [key, base] : Base) {
        for (const PanelBox& other : PanelBoxes) {
            if (other.key == key) {
                child<QLineEdit>(QString::fromUtf16(other.objectName))
                    ->setText(QString::fromLatin1(base));
            }
        }
    }
    QSignalSpy losses(window_, &AnalysisWindow::lossesSet);
    // Base is put in force before the text under test is typed. Once the check below passes, a
    // later message can only come from that text.
    QTest::mouseClick(child<QPushButton>(u"applyQ"_s), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(u"applyRanges"_s), Qt::LeftButton);
    QVERIFY(messages_.isEmpty());
    child<QLineEdit>(QString::fromUtf16(under.objectName))->setText(text);
    // Drops the signals of the base "applyQ", so that the count of one further down is about the
    // click under test.
    losses.clear();
    auto* yield = window_->findChild<YieldPanel*>(u"yieldPanel"_s);
    switch (under.feature) {
    case Feature::Parts:
        QTest::mouseClick(child<QPushButton>(u"applyQ"_s), Qt::LeftButton);
        break;
    case Feature::Travel:
        QTest::mouseClick(child<QPushButton>(u"applyRanges"_s), Qt::LeftButton);
        break;
    case Feature::Yield:
        // Nothing to apply: these boxes have no button of their own here, and "runYield" below is
        // what reads them.
        break;
    }
    // Stays empty when the window refuses, and is then expected to be missing from the JSON as
    // well.
    std::optional<double> fraction;
    // A refused travel never reaches the run, which keeps its message the only one to compare.
    if (under.feature != Feature::Parts && messages_.isEmpty()) {
        QSignalSpy ended(yield, &YieldPanel::runEnded);
        QTest::mouseClick(yield->findChild<QPushButton*>(u"runYield"_s), Qt::LeftButton);
        if (messages_.isEmpty()) {
            // The run ends after the click has returned, so the event loop has to turn until the
            // signal arrives, for 60 seconds at most.
            QVERIFY(ended.wait(60'000));
            QVERIFY(yield->result().has_value());
            fraction = yield->result()->fraction;
        }
    }
    QVERIFY(messages_.size() <= 1);

    // The command line on the same texts.
    DesignTexts design = testing::ExampleBoxes();
    design[DesignKey::Model] = "parallelo";
    design[DesignKey::Command] = "calcola";
    design[DesignKey::Analysis] = "false";
    design[DesignKey::Span] = "20";
    design[DesignKey::MapSpan] = "20";
    design[DesignKey::Figures] = "con perdite";
    for (const auto& [key, base] : Base) {
        design[key] = base;
    }
    // Written after Base so that it wins over it: in a "qL" row the text under test replaces
    // "100".
    design[under.key] = text.toStdString();
    const DesignResult result = RunDesign(design);
    QJsonParseError parseError{};
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(result.json), &parseError).object();
    QCOMPARE(parseError.error, QJsonParseError::NoError);

    if (under.feature == Feature::Parts) {
        // Refused real parts stay in their own object; the match stands on the ideal parts.
        QCOMPARE(json.value(u"lossy"_s).toObject().value(u"error"_s).toString(),
                 messages_.value(0));
        QVERIFY(!json.contains(u"error"_s));
        QVERIFY(json.contains(u"C1"_s));
        QCOMPARE(result.ok, messages_.isEmpty());
        if (messages_.isEmpty()) {
            QCOMPARE(losses.size(), 1);
            const PartQ q = losses.front().front().value<PartQ>();
            // Zero stands for an ideal part. Base gives a Q to L alone, so it is the "qL" rows
            // that can end with all six at zero, and "lossy" must then be absent.
            const bool ideal =
                q.rfc == 0 && q.L == 0 && q.C == 0 && q.C1 == 0 && q.C2 == 0 && q.Lpar == 0;
            QCOMPARE(json.contains(u"lossy"_s), !ideal);
            // The lossy match the command line reports is the one the window shows, on its Q
            // and its chokes' resonances.
            const auto shown = window_->evaluation();
            QVERIFY(shown != nullptr);
            QCOMPARE(shown->lossy.has_value(), !ideal);
            // C1 is compared only where the lossy match has trimmers; other outcomes have no value
            // to hold against the JSON.
            if (!ideal && HasTrimmers(shown->lossy->match.outcome)) {
                const QJsonObject c1 = json.value(u"lossy"_s).toObject().value(u"C1"_s).toObject();
                QVERIFY(SameBits(c1.value(u"value"_s).toDouble(), shown->lossy->match.C1));
            }
        }
        return;
    }
    const QJsonObject yieldJson = json.value(u"yield"_s).toObject();
    QCOMPARE(yieldJson.value(u"error"_s).toString(), messages_.value(0));
    // Both sides must agree on whether there is a yield at all before its bits are compared.
    QCOMPARE(yieldJson.contains(u"fraction"_s), fraction.has_value());
    if (fraction) {
        // Bit equality rests on both sides using the same seed and boards, and on the JSON number
        // reading back to the same double.
        QVERIFY(SameBits(yieldJson.value(u"fraction"_s).toDouble(), *fraction));
    }
    // The match stays in its own object, whatever the yield's boxes say; a refused yield fails
    // the design all the same.
    QCOMPARE(result.ok, messages_.isEmpty());
    QVERIFY(json.contains(u"C1"_s));
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestCliPanels)
#include "test_cli_panels.moc"
