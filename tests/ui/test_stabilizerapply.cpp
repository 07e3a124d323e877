// The stability panel's "Applica" through the real windows: the resistor becomes part of Q1 for
// the whole analysis (the trimmers matched again there, the main window's results untouched), the
// design file keeps it, and "Togli" takes it out again.

#include "design/commands.h"
#include "designfile/designfile.h"
#include "fieldtext/inputs.h"
#include "messagebox/messagebox.h"
#include "tests/designfile/example_texts.h"
#include "tests/touchstone/devices.h"
#include "tests/ui/report_text.h"
#include "ui/analysis.h"
#include "ui/designfilelink.h"
#include "ui/form1.h"
#include "ui/stabilitypanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvosel;
using namespace Qt::StringLiterals;

namespace {

// Captions of the main window read before the resistor goes in and again after it; the two
// readings must be equal.
const QStringList Captions{u"Label31"_s, u"Label32"_s, u"Label33"_s,
                           u"Label34"_s, u"Label35"_s, u"Label36"_s};

// The texts come back in the order of names, so two readings with the same list compare entry by
// entry. Each name must belong to a QLabel below root, because the result of findChild is
// dereferenced at once.
QStringList Texts(const QWidget* root, const QStringList& names) {
    QStringList texts;
    for (const QString& name : names) {
        texts << root->findChild<QLabel*>(name)->text();
    }
    return texts;
}

} // namespace

class TestStabilizerApply : public QObject {
    Q_OBJECT

private slots:
    void applySaveReopenRemove();
};

void TestStabilizerApply::applySaveReopenRemove() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList shown;
    // Messages are collected in a local list: they explain a failed opening below, and the list
    // must still be empty after the second save.
    SetMessagePresenter([&shown](const QString& message) { shown << message; });
    Form1 form;
    form.show();
    // A design as the window writes it, with the example's boxes and Q1's file in force.
    const QString path = dir.filePath(u"catena.tarvosel"_s);
    QVERIFY(form.findChild<DesignFileLink*>()->savePath(path));
    // The file just written is read back and only some keys are replaced, so the others keep what
    // the window itself writes.
    DesignTexts design = ReadDesignFile(QFile::encodeName(path).toStdString()).design;
    const DesignTexts boxes = testing::ExampleBoxes();
    for (std::size_t i = 0; i < InputCount; ++i) {
        design[KeyOf(Input(i))] = boxes[KeyOf(Input(i))];
    }
    // Set after the loop, so these values win over whatever the example's boxes put under the same
    // keys.
    design[DesignKey::Model] = "parallelo";
    design[DesignKey::Frequency] = "300";
    design[DesignKey::Q1Touchstone] = "q1.s2p";
    // The device's data travel inside the design: no q1.s2p is written to disk. The device is the
    // unstable one, so that the panel has a resistor to offer.
    design[DesignKey::Q1TouchstoneData] =
        testing::TwoPortFile(testing::UnstableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50");
    {
        const std::string bytes = WriteDesign(design);
        // The block ends the QFile's life, which flushes and closes it before the form opens the
        // same path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
    }

    // Opened ahead of the check, so that shown already holds the messages when the failure text is
    // joined from it.
    const bool opened = form.openDesignFile(path);
    QVERIFY2(opened, qPrintable(shown.join(u'|')));
    form.findChild<QAbstractButton*>(u"Command5"_s)->click();
    AnalysisWindow* analysis = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* w = qobject_cast<AnalysisWindow*>(top)) {
            analysis = w;
        }
    }
    QVERIFY(analysis);
    form.findChild<QAbstractButton*>(u"Command2"_s)->click();
    QVERIFY(analysis->shownDesign());
    const QStringList results = Texts(&form, Captions);
    // A copy, because the window's design is replaced once the resistor is applied; C1 and C2 of
    // this one are the reference for "Togli".
    const Design bare = *analysis->shownDesign();

    auto* panel = analysis->findChild<QWidget*>(QString::fromLatin1(StabilityPanelName));
    QVERIFY(panel);
    const QList<QPushButton*> offered = panel->findChildren<QPushButton*>(u"applyStabilizer"_s);
    QVERIFY(!offered.isEmpty());
    // The first button offered is the one clicked, so its caption fixes what the saved key must
    // say further down: Q1, in series.
    QVERIFY(offered.front()->text().startsWith(u"Applica Q1, in serie "_s));
    offered.front()->click();

    // The analysis is of Q1 with its resistor: stable over its file, trimmers matched again.
    QVERIFY(analysis->shownDesign());
    const Design built = *analysis->shownDesign();
    // A new match may leave one of the two trimmers where it was, so a change in either is enough.
    QVERIFY(built.C1 != bare.C1 || built.C2 != bare.C2);
    const QString inForce = panel->findChild<QLabel*>(u"stabilizerInForce"_s)->text();
    QVERIFY2(inForce.startsWith(u"Nella rete: Q1, all'uscita, in serie "_s) &&
                 inForce.endsWith(u"μ ≥ 1 a ogni frequenza del file."_s),
             qPrintable(inForce));
    // isVisibleTo(panel) asks whether the label would show with the panel, whatever the state of
    // the windows above it.
    QVERIFY(!panel->findChild<QLabel*>(u"stabilityCure"_s)->isVisibleTo(panel));
    // findChildren returns hidden buttons too, so an empty list means that the offers have left
    // the panel and are not merely hidden.
    QVERIFY(panel->findChildren<QPushButton*>(u"applyStabilizer"_s).isEmpty());
    QCOMPARE(Texts(&form, Captions), results);

    // Saved with the key, and opened again the network holds it once more.
    const QString saved = dir.filePath(u"stabile.tarvosel"_s);
    QVERIFY(form.findChild<DesignFileLink*>()->savePath(saved));
    QCOMPARE(shown, QStringList());
    const DesignReadOutcome read = ReadDesignFile(QFile::encodeName(saved).toStdString());
    QVERIFY(read.ok);
    QVERIFY(QString::fromStdString(read.design[DesignKey::Stabilizer]).startsWith(u"q1 serie "_s));

    // "Togli": the bare device and the first match again.
    auto* remove = panel->findChild<QPushButton*>(u"removeStabilizer"_s);
    QVERIFY(remove);
    remove->click();
    QCOMPARE(analysis->shownDesign()->C1, bare.C1);
    QCOMPARE(analysis->shownDesign()->C2, bare.C2);
    QVERIFY(panel->findChild<QLabel*>(u"stabilityCure"_s)->isVisibleTo(panel));
    QVERIFY(!panel->findChild<QLabel*>(u"stabilizerInForce"_s)->isVisibleTo(panel));
    QVERIFY(panel->findChild<QPushButton*>(u"removeStabilizer"_s) == nullptr);

    // The panel is back to the bare device here, so the resistor can come only from the saved key;
    // the match then has to give the same trimmers and the same sentence as before.
    QVERIFY(form.openDesignFile(saved));
    form.findChild<QAbstractButton*>(u"Command2"_s)->click();
    QCOMPARE(analysis->shownDesign()->C1, built.C1);
    QCOMPARE(analysis->shownDesign()->C2, built.C2);
    QCOMPARE(panel->findChild<QLabel*>(u"stabilizerInForce"_s)->text(), inForce);

    // The report says the resistor is in the network its figures are of.
    if (testing::PdfToText().isEmpty()) {
        // QSKIP leaves the function, which is why the checks on the report come after those that
        // need no outside program.
        QSKIP("pdftotext is missing (Debian package poppler-utils)");
    }
    const QString report =
        testing::Words(testing::ExportedReportText(*analysis, dir.filePath(u"rapporto.pdf"_s)));
    QVERIFY2(testing::HasWords(report, inForce), qPrintable(report));
    const QStringList missing = testing::MissingFromReport(*analysis, report, false);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
    analysis->close();
    SetMessagePresenter({});
}

QTEST_MAIN(TestStabilizerApply)
#include "test_stabilizerapply.moc"
