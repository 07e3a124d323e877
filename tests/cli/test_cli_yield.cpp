// The yield of the analysis window's panel against the command line's on the design the window
// saves: with the transistors' files, the parts' Q and the chokes' resonances, the same boards
// around the same board, to the bit; and the files' samples add nothing to a yield at f.

#include "../touchstone/devices.h"

#include "calc/yield.h"
#include "cli/designrun.h"
#include "designfile/designfile.h"
#include "messagebox/messagebox.h"
#include "ui/analysis.h"
#include "ui/designfilelink.h"
#include "ui/form1.h"
#include "ui/transistordialog.h"
#include "ui/yieldpanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

using namespace tarvosel;
using namespace tarvosel::testing;
using namespace Qt::StringLiterals;

class TestCliYield : public QObject {
    Q_OBJECT

private slots:
    void sameAsTheWindow_data();
    void sameAsTheWindow();

private:
    QTemporaryDir dir_;
};

namespace {

QJsonObject JsonOf(const std::string& text) {
    QJsonParseError error{};
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(text), &error).object();
    if (error.error != QJsonParseError::NoError) {
        qWarning("not JSON: %s", text.c_str());
    }
    return json;
}

} // namespace

void TestCliYield::sameAsTheWindow_data() {
    QTest::addColumn<bool>("realParts"); // the typical Q and resonances
    QTest::addColumn<bool>("asBuilt");   // "con perdite"
    QTest::addColumn<bool>("held");      // the command line holds the trimmers at the match
    QTest::newRow("ideal parts") << false << false << false;
    QTest::newRow("a Q, ideal figures") << true << false << false;
    QTest::newRow("files, Q and resonances") << true << true << false;
    QTest::newRow("held trimmers") << true << true << true;
}

void TestCliYield::sameAsTheWindow() {
    QFETCH(bool, realParts);
    QFETCH(bool, asBuilt);
    QFETCH(bool, held);
    QStringList shown;
    const MessagePresenter previous =
        SetMessagePresenter([&shown](const QString& message) { shown << message; });
    const std::string file = TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50");
    const QString path = dir_.filePath(u"d.s2p"_s);
    std::ofstream(path.toStdString()) << file;

    auto form = std::make_unique<Form1>();
    form->transistors().open();
    TransistorDialog& dialog = *form->transistors().dialog();
    QVERIFY(dialog.loadFile(DeviceSide::Q1Output, path));
    QVERIFY(dialog.loadFile(DeviceSide::Q2Input, path));
    dialog.apply();
    form->findChild<QAbstractButton*>(u"Command2"_s)->click();
    form->findChild<QAbstractButton*>(u"Command5"_s)->click();
    AnalysisWindow* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        window = window ? window : qobject_cast<AnalysisWindow*>(top);
    }
    QVERIFY(window);
    if (realParts) {
        // The typical values type the chokes' resonances too, which ideal figures leave out.
        QTest::mouseClick(window->findChild<QPushButton*>(u"typicalQ"_s), Qt::LeftButton);
    }
    window->findChild<QComboBox*>(u"figuresModel"_s)->setCurrentIndex(asBuilt ? 1 : 0);
    const Design& design = *window->shownDesign();
    QCOMPARE(design.srf.L > 0, asBuilt);
    // A travel a few percent around the match: boards off it are searched over the travel,
    // where a sampled impedance in place of the spread Rin would change the verdict.
    const std::array<std::pair<const char16_t*, double>, 4> travel{{{u"C1Min", design.C1 * 0.97},
                                                                    {u"C1Max", design.C1 * 1.03},
                                                                    {u"C2Min", design.C2 * 0.97},
                                                                    {u"C2Max", design.C2 * 1.03}}};
    for (const auto& [box, value] : travel) {
        window->findChild<QLineEdit*>(QString::fromUtf16(box))->setText(QString::number(value));
    }
    auto* panel = window->findChild<YieldPanel*>(u"yieldPanel"_s);
    for (const auto& [box, text] : {std::pair{u"spread_L"_s, u"4"_s},
                                    {u"spread_C"_s, u"4"_s},
                                    {u"spread_Rin"_s, u"3"_s},
                                    {u"spread_Q_L"_s, u"20"_s},
                                    {u"boards"_s, u"300"_s},
                                    {u"seed"_s, u"5"_s}}) {
        panel->findChild<QLineEdit*>(box)->setText(text);
    }
    QSignalSpy ended(panel, &YieldPanel::runEnded);
    QTest::mouseClick(panel->findChild<QPushButton*>(u"runYield"_s), Qt::LeftButton);
    QVERIFY(ended.wait(60'000));
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u"\n"_s)));
    QVERIFY(panel->result().has_value());
    const YieldResult& result = *panel->result();
    QVERIFY(result.bestSearches > 0);
    QVERIFY(result.fraction > 0 && result.fraction < 1);

    const QString saved = dir_.filePath(u"progetto.tarvosel"_s);
    QVERIFY(form->findChild<DesignFileLink*>()->savePath(saved));
    SetMessagePresenter(previous);
    DesignTexts texts = ReadDesignFile(saved.toStdString()).design;
    texts[DesignKey::Command] = "calcola";
    if (held) {
        texts[DesignKey::C1Set] = QString::number(design.C1).toStdString();
        texts[DesignKey::C2Set] = QString::number(design.C2).toStdString();
    }
    const DesignResult run = RunDesign(texts);
    QVERIFY2(run.ok, run.json.c_str());
    // Shortest texts that read back: equal objects are equal bits.
    const QJsonObject shownYield = JsonOf(YieldJson(result));
    QCOMPARE(JsonOf(run.json).value(u"yield"_s).toObject(), shownYield);
    // The boxes hold the files' values at f: without the files, the same yield.
    for (const DesignKey key :
         {DesignKey::Q1Touchstone, DesignKey::Q1TouchstoneData, DesignKey::Q1AppliedF,
          DesignKey::Q2Touchstone, DesignKey::Q2TouchstoneData, DesignKey::Q2AppliedF}) {
        texts[key].clear();
    }
    QCOMPARE(JsonOf(RunDesign(texts).json).value(u"yield"_s).toObject(), shownYield);
}

QTEST_MAIN(TestCliYield)
#include "test_cli_yield.moc"
