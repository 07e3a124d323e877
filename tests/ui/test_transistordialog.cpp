/*
 * Drives the dialog that takes Q1's output and Q2's input from Touchstone files, through the main
 * window, the analysis window, the chain panel, the netlist and the design file. Each test starts
 * from a new Form1 and writes its device files into a shared temporary directory. Loading a file
 * makes it a preview in the dialog, applying it fills the boxes, and a click on Command2 then
 * brings the analysis up to date. A transistor counts as from its file while its boxes hold the
 * applied values and f is the one they were applied at. Expected figures are computed beside the
 * windows with the calculation functions and compared with the texts on show.
 */
#include "../touchstone/devices.h"

#include "calc/analysis.h"
#include "design/chainrecord.h"
#include "designfile/designfile.h"
#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "tests/calc/design_cases.h"
#include "touchstone/chainnoise.h"
#include "touchstone/interstage.h"
#include "ui/analysis.h"
#include "ui/analysisreport.h"
#include "ui/chainpanel.h"
#include "ui/controls.h"
#include "ui/designfilelink.h"
#include "ui/filedialogs.h"
#include "ui/form1.h"
#include "ui/transistordialog.h"
#include "ui/valuelabel.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tarvosel;
using namespace tarvosel::testing;

// Qt Test runs every slot on one object of this class, so dir_ lasts through all the tests and a
// name such as q1.s2p is written over by the next one that uses it; form_ and messages_ start
// afresh in init().
class TestTransistorDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function, and around each row of a test
    // that has data.
    void init();
    void cleanup();
    void buttonInFreeSpace();
    void filesComeFromTheOpenDialog();
    void applyFillsTheBoxes_data();
    void applyFillsTheBoxes();
    void conjugateOnlyWhereStable();
    void refusalsChangeNothing();
    void typedEdgeIsInside();
    void chainPanelFromTheFiles();
    void analysisUsesTheFilesAcrossTheBand();
    void designFileKeepsTheFiles();
    void unappliedFileChangesNothing();
    void netlistSaysTheFilesAreFrozen();
    void fileAppliedAtAnotherF();
    void noiseWithTheDesignsSources();

private:
    AnalysisWindow* analysisWindow() const;
    QString shown(const QString& accessibleName) const;
    QString write(const QString& name, const std::string& text);
    TransistorDialog& open();
    // Both sides from the same file's text, applied.
    TransistorDialog& applyBoth(const std::string& file);
    QString box(Control c) const { return form_->boxText(c); }

    std::unique_ptr<Form1> form_;
    QTemporaryDir dir_;
    QStringList messages_;
};

void TestTransistorDialog::init() {
    form_ = std::make_unique<Form1>();
    messages_.clear();
    SetMessagePresenter([this](const QString& m) { messages_ << m; });
}

// The presenter goes before the form, so nothing said while the form is being destroyed lands in
// messages_.
void TestTransistorDialog::cleanup() {
    SetMessagePresenter({});
    form_.reset();
}

QString TestTransistorDialog::write(const QString& name, const std::string& text) {
    const QString path = dir_.filePath(name);
    // The stream is a temporary: it is closed at the end of this statement, so the file is
    // complete before its path is returned. An existing file of that name is truncated.
    std::ofstream(path.toStdString()) << text;
    return path;
}

// Takes one text for both transistors, so Q1's output comes from its S22 and Q2's input from its
// S11. The files are named q1.s2p and q2.s2p, names the tests look for later in the assumptions.
TransistorDialog& TestTransistorDialog::applyBoth(const std::string& file) {
    TransistorDialog& dialog = open();
    // The second file is loaded only if the first one was. QVERIFY returns without a value and
    // cannot stand in a function that returns a reference, so a failure here is a warning and
    // shows up in the caller's checks.
    const bool loaded = dialog.loadFile(DeviceSide::Q1Output, write(u"q1.s2p"_s, file)) &&
                        dialog.loadFile(DeviceSide::Q2Input, write(u"q2.s2p"_s, file));
    if (!loaded) {
        qWarning("the files did not load");
    }
    dialog.apply();
    return dialog;
}

// The dialog is fetched after open(), since dialog() is dereferenced here and has to be non-null
// by then.
TransistorDialog& TestTransistorDialog::open() {
    form_->transistors().open();
    return *form_->transistors().dialog();
}

// The button sits where no control of the table is, inside the window, and opens the dialog.
void TestTransistorDialog::buttonInFreeSpace() {
    auto* button = form_->findChild<QPushButton*>(u"Command8"_s);
    QVERIFY(button);
    QCOMPARE(button->text(), u"Transistori da file…"_s);
    // geometry() is in the parent's coordinates and rect() in the form's own, so the comparison
    // needs the button placed directly on the form.
    QVERIFY(form_->rect().contains(button->geometry()));
    for (const ControlRow& row : ControlTable()) {
        // The table's frames are not in pixels, hence the conversion before they are compared with
        // the button's geometry.
        QVERIFY2(!InPixels(row.frame()).intersects(button->geometry()),
                 qPrintable(row.name.toString()));
    }
    const auto* analysis = form_->findChild<QWidget*>(u"Command5"_s);
    QVERIFY(!analysis->geometry().intersects(button->geometry()));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(form_->transistors().dialog() && form_->transistors().dialog()->isVisible());
}

// "File di Q1…" and "File di Q2…" ask through the program's open dialog; giving up there
// changes nothing.
void TestTransistorDialog::filesComeFromTheOpenDialog() {
    const QString q2 =
        write(u"q2.s2p"_s, TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50"));
    TransistorDialog& dialog = open();
    QStringList captions;
    QString answer;
    // The chooser stands in for the file dialog and reads answer by reference: empty at the first
    // click, as when the user gives up, and Q2's path at the second. It gives the path only if the
    // filter offers *.s2p, so a wrong filter would leave Q2 without a file.
    const PathChooser previous = SetOpenPathChooser(
        [&](QWidget*, const QString& caption, const QString&, const QString& filter) {
            captions << caption;
            return filter.contains(u"*.s2p"_s) ? answer : QString();
        });
    dialog.findChild<QPushButton*>(u"pickQ2"_s)->click();
    QVERIFY(!form_->transistors().state().q2);
    answer = q2;
    dialog.findChild<QPushButton*>(u"pickQ2"_s)->click();
    // Put back before captions and answer go out of scope, as the chooser refers to both.
    SetOpenPathChooser(previous);
    // Two captions show that the first click did reach the chooser, so the empty state after it
    // comes from the empty answer and not from a dead button.
    QCOMPARE(captions, QStringList({u"File di Q2"_s, u"File di Q2"_s}));
    const TransistorState& state = form_->transistors().state();
    QVERIFY(!state.q1 && state.q2);
    QCOMPARE(state.q2->path, q2);
    QVERIFY(messages_.isEmpty());
}

// One row for each model of Q1, because the same Zout fills different boxes: RL and XL in series,
// RL and CL in parallel.
void TestTransistorDialog::applyFillsTheBoxes_data() {
    QTest::addColumn<bool>("series");
    QTest::newRow("series model") << true;
    QTest::newRow("parallel model with the typed Ls") << false;
}

// Q1's output with a 50 ohm source is S22's impedance; Q2's input with a 50 ohm load is S11's.
// The boxes get six significant digits, and the design counts as from the files while they
// hold them.
void TestTransistorDialog::applyFillsTheBoxes() {
    QFETCH(bool, series);
    const std::string file = TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50");
    // 300 MHz is one of the file's own frequencies, so the expected S is the device's at that
    // point, with no interpolation in between.
    form_->setBoxText(Control::FrequencyBox, u"300"_s);
    form_->setBoxText(Control::LsBox, u"1.5"_s);
    // Without this click the new form keeps the parallel model it starts with.
    if (series) {
        form_->findChild<QAbstractButton*>(u"Option2"_s)->click();
    }
    TransistorDialog& dialog = open();
    QVERIFY(dialog.loadFile(DeviceSide::Q1Output, write(u"q1.s2p"_s, file)));
    // The extension is in capitals here, and the file has to load all the same.
    QVERIFY(dialog.loadFile(DeviceSide::Q2Input, write(u"q2.S2P"_s, file)));
    const TwoPortS s = StableDevice(300);
    // A 50 ohm termination has reflection zero in a 50 ohm file, so the term with S12 and S21
    // vanishes and the reflection seen is S22 or S11 itself.
    const Complex zout = ImpedanceOf(s.s22, 50), zin = ImpedanceOf(s.s11, 50);
    dialog.findChild<QPushButton*>(u"apply"_s)->click();
    QVERIFY(messages_.isEmpty());
    if (series) {
        QCOMPARE(box(Control::RLSeriesBox), QString::fromStdString(SixDigits(zout.real())));
        QCOMPARE(box(Control::XLBox), QString::fromStdString(SixDigits(zout.imag())));
    } else {
        // In the parallel model the values depend on the Ls already typed: RL and CL are worked
        // out with 1.5 and f, and the Ls box keeps its text.
        const Q1Boxes want = Q1BoxesOf({zout.real(), zout.imag()}, Q1Model::Parallel, 1.5, 300);
        QCOMPARE(box(Control::RLParallelBox), QString::fromStdString(SixDigits(want.RL)));
        QCOMPARE(box(Control::CLBox), QString::fromStdString(SixDigits(want.CL)));
        QCOMPARE(box(Control::LsBox), u"1.5"_s);
    }
    QCOMPARE(box(Control::RinBox), QString::fromStdString(SixDigits(zin.real())));
    QCOMPARE(box(Control::XinBox), QString::fromStdString(SixDigits(zin.imag())));
    const QString report = dialog.reportText(DeviceSide::Q1Output);
    QVERIFY2(report.contains(u"Zout = "_s + QString::fromStdString(ImpedanceText(zout))),
             qPrintable(report));
    QVERIFY2(report.contains(u"Incondizionatamente stabile"_s), qPrintable(report));
    QVERIFY(Q1FromFile(*form_, form_->transistors().state()));
    QVERIFY(Q2FromFile(*form_, form_->transistors().state()));
    // One box of Q2 with another value is enough for Q2 to stop counting as from its file, though
    // the file is still loaded.
    form_->setBoxText(Control::RinBox, u"1.6"_s);
    QVERIFY(!Q2FromFile(*form_, form_->transistors().state()));
}

// The conjugate termination is offered for the stable device only, and with it Q1's output is
// the conjugate of the load it is matched to.
void TestTransistorDialog::conjugateOnlyWhereStable() {
    form_->setBoxText(Control::FrequencyBox, u"300"_s);
    TransistorDialog& dialog = open();
    // The two halves have to agree: 1e6 with MHz, then S, MA and 50 ohm as in the option line. The
    // first says how the numbers are written, the second how they will be read.
    const auto options = std::pair{FileForm{1e6, 'S', "MA", 50}, "# MHz S MA R 50"};
    QVERIFY(dialog.loadFile(
        DeviceSide::Q1Output,
        write(u"a.s2p"_s, TwoPortFile(StableDevice, options.first, options.second))));
    QVERIFY(dialog.loadFile(
        DeviceSide::Q2Input,
        write(u"b.s2p"_s, TwoPortFile(UnstableDevice, options.first, options.second))));
    QVERIFY(dialog.conjugateOffered(DeviceSide::Q1Output));
    QVERIFY(!dialog.conjugateOffered(DeviceSide::Q2Input));
    auto* load = dialog.findChild<QComboBox*>(u"loadQ2"_s);
    auto* model = qobject_cast<QStandardItemModel*>(load->model());
    // The entries of the list are 0 for 50 ohm, 1 for the conjugate and 2 for a typed impedance;
    // the conjugate one is greyed out, not removed, so the indexes stay the same.
    QVERIFY(!model->item(1)->isEnabled());
    // Asked for directly, past the greyed entry: the dialog itself has to refuse, leaving both the
    // list and the state at 50 ohm.
    dialog.setConjugate(DeviceSide::Q2Input, true);
    QCOMPARE(load->currentIndex(), 0);
    QVERIFY(!form_->transistors().state().q2Load.conjugate);
    // Asked for, refused: the window says so and what stands in, where it can be seen.
    const auto* notice = dialog.findChild<QLabel*>(u"noticeQ2"_s);
    QVERIFY(notice && notice->isVisibleTo(&dialog));
    QCOMPARE(notice->text(), u"La terminazione coniugata simultanea non esiste a f: il dispositivo "
                             u"non è incondizionatamente stabile. Al suo posto: carico di 50 Ω."_s);
    QVERIFY(!dialog.findChild<QLabel*>(u"noticeQ1"_s)->isVisibleTo(&dialog));
    const QString verdict = dialog.reportText(DeviceSide::Q2Input);
    QVERIFY2(verdict.contains(u"Solo condizionatamente stabile"_s), qPrintable(verdict));
    // Two verdicts are wanted: the one before is for f alone, this one names the range of the
    // file's frequencies where the device is not unconditionally stable.
    QVERIFY2(verdict.contains(u"Non incondizionatamente stabile a 100–500 MHz"_s),
             qPrintable(verdict));

    dialog.findChild<QComboBox*>(u"sourceQ1"_s)->setCurrentIndex(1);
    QVERIFY(form_->transistors().state().q1Source.conjugate);
    const ConjugateMatch m = SimultaneousConjugate(StableDevice(300));
    const QString report = dialog.reportText(DeviceSide::Q1Output);
    // With the conjugate flag set, the impedance in the termination is left at its default: the
    // source follows from the device's S at 300 MHz.
    const DeviceAtF at =
        DeviceAt(form_->transistors().state().q1->data, DeviceSide::Q1Output, 300, {true, {}});
    // S has been through magnitude and angle in the file's text, so the two are compared within a
    // tolerance and not for equality.
    QVERIFY(std::abs(at.gamma - std::conj(m.gammaLoad)) < 1e-12);
    QVERIFY2(report.contains(u"Zout = "_s + QString::fromStdString(ImpedanceText(at.z))),
             qPrintable(report));

    // A source typed in ohm, R + jX, besides 50 ohm and the conjugate.
    auto* source = dialog.findChild<QComboBox*>(u"sourceQ1"_s);
    source->setCurrentIndex(2);
    auto* r = dialog.findChild<QLineEdit*>(u"sourceQ1R"_s);
    auto* x = dialog.findChild<QLineEdit*>(u"sourceQ1X"_s);
    QVERIFY(r->isVisibleTo(&dialog) && x->isVisibleTo(&dialog));
    r->setText(u"25"_s);
    x->setText(u"-10"_s);
    // setText alone does not end an edit; the Return key does, and the dialog then takes both
    // fields together. 25 and -10 are exact in binary, so the state can be compared with ==.
    QTest::keyClick(x, Qt::Key_Return);
    const Termination& typed = form_->transistors().state().q1Source;
    QVERIFY(!typed.conjugate && typed.z == Complex(25, -10));
    QCOMPARE(source->currentIndex(), 2);
    const DeviceAtF withTyped =
        DeviceAt(form_->transistors().state().q1->data, DeviceSide::Q1Output, 300, typed);
    QVERIFY(dialog.reportText(DeviceSide::Q1Output)
                .contains(DisplayedText(QString::fromStdString(ImpedanceText(withTyped.z)))));
    // A resistance of zero is refused with a message, and the termination accepted before, 25 -
    // j10, stays in force.
    r->setText(u"0"_s);
    QTest::keyClick(r, Qt::Key_Return);
    // value(0) gives an empty string when there is no message, so a silent dialog fails the
    // comparison instead of stopping the program.
    QCOMPARE(messages_.value(0), u"La resistenza della terminazione deve essere positiva."_s);
    QVERIFY(form_->transistors().state().q1Source.z == Complex(25, -10));
    // Every line in sight: the window has grown with its texts, the notice and the reports.
    QCoreApplication::processEvents();
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&dialog) && label->wordWrap()) {
            // A wrapped label needs more height the narrower it is, so it is measured at the width
            // it has now; less height than that would cut off its last lines.
            QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                     qPrintable(u"%1: %2 of %3 pixels shown"_s.arg(label->objectName())
                                    .arg(label->height())
                                    .arg(label->heightForWidth(label->width()))));
        }
    }
    // The other windows' font, and no larger than the screen.
    QCOMPARE(dialog.font(), FaceFont(Face::Default));
    // expandedTo takes the larger width and the larger height, so the result equals the screen's
    // size only if the dialog exceeds it in neither. On 1920 x 1080, a dialog of 600 x 1100 would
    // give 1920 x 1100 and fail.
    QVERIFY(dialog.screen()->availableGeometry().size().expandedTo(dialog.size()) ==
            dialog.screen()->availableGeometry().size());
}

// A bad file, an f outside the band: a message or a note, and the boxes stay as they are.
void TestTransistorDialog::refusalsChangeNothing() {
    TransistorDialog& dialog = open();
    const QString before = box(Control::RLParallelBox);
    QVERIFY(!dialog.loadFile(DeviceSide::Q1Output, write(u"bad.s2p"_s, "# MHz\n100 1 2 3\n")));
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].contains(u"«bad.s2p»"_s) &&
                 messages_[0].contains(u"non è stato letto. Riga 2:"_s),
             qPrintable(messages_[0]));
    QVERIFY(!form_->transistors().state().q1);
    QVERIFY(dialog.loadFile(
        DeviceSide::Q1Output,
        write(u"q1.s2p"_s, TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50"))));
    form_->setBoxText(Control::FrequencyBox, u"700"_s);
    // f was changed after the file was loaded; refresh() has the report written again for 700 MHz,
    // beyond the file's last frequency of 500.
    dialog.refresh();
    QVERIFY2(dialog.reportText(DeviceSide::Q1Output)
                 .contains(u"fuori dalla banda del file, da 100 a 500 MHz"_s),
             qPrintable(dialog.reportText(DeviceSide::Q1Output)));
    // apply() with f outside the band has no impedance to give, so the box still holds the text it
    // had before the first file was tried.
    dialog.apply();
    QCOMPARE(box(Control::RLParallelBox), before);
}

// f typed equal to the last frequency of a file in GHz is inside its band, which the dialog
// states as the file writes it.
void TestTransistorDialog::typedEdgeIsInside() {
    TransistorDialog& dialog = open();
    QVERIFY(dialog.loadFile(DeviceSide::Q1Output,
                            write(u"edge.s2p"_s, "# GHz S MA R 50\n"
                                                 "3.9 0.3 -60 2.6 100 0.03 60 0.4 -35\n"
                                                 "4.1 0.3 -62 2.5 98 0.03 59 0.4 -36\n")));
    // 4.1 GHz from the file and 4100 MHz from the box reach the same unit by different factors,
    // and rounding can set them apart in the last digit. A bare comparison could then put the
    // band's own edge outside it.
    form_->setBoxText(Control::FrequencyBox, u"4100"_s);
    dialog.refresh();
    const QString report = dialog.reportText(DeviceSide::Q1Output);
    QVERIFY2(report.startsWith(u"S a 4100 MHz: "_s), qPrintable(report));
    bool described = false;
    // The description is looked for by its text among all the labels. It also requires 3900 and
    // 4100 to be printed whole, with no trace of the conversion from GHz.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        described = described || label->text() == u"edge.s2p — due porte, riferimento 50 Ω, da "
                                                  u"3900 a 4100 MHz"_s;
    }
    QVERIFY(described);
}

// Both transistors from two-port files: the panel shows the chain's gain of the whole cascade at
// f, says where the impedances come from, and exports the interstage over the analysis band.
// Once a box no longer holds the file's value, that transistor no longer counts as from its file.
void TestTransistorDialog::chainPanelFromTheFiles() {
    const std::string file = TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50");
    TransistorDialog& dialog = open();
    QVERIFY(dialog.loadFile(DeviceSide::Q1Output, write(u"q1.s2p"_s, file)));
    QVERIFY(dialog.loadFile(DeviceSide::Q2Input, write(u"q2.s2p"_s, file)));
    dialog.apply();
    // The design is matched here from plain numbers and not from the form's boxes: the chain takes
    // the transistors from the files and the network between them from d.
    const Q1Parameters q1{Q1Model::Parallel, 20.3, 12.9, 1, 0};
    const MatchResult m = MatchC1C2(q1, 6, 470, 50, 30, 9.4, 1.6, 5.2);
    QVERIFY(m.done());
    const Design d = DesignOf(q1, 6, 470, 50, 30, 9.4, 1.6, 5.2, m);

    AnalysisWindow window;
    QVERIFY(window.findChild<QWidget*>(QString::fromLatin1(ChainPanelName)));
    // Built without a parent, so the unique_ptr owns it; declared after window, it is destroyed
    // first, while the window it was given still exists.
    std::unique_ptr<QWidget> panel(BuildChainPanel(nullptr, window));
    // chainInputs(d.f) hands over the files that count at the design's f, and the chain is
    // evaluated over 376 to 490 MHz, inside the files' 100 to 500.
    UpdateChainPanel(panel.get(), d, 376, 490,
                     std::make_shared<const ChainRecord>(EvaluateChain(
                         form_->transistors().chainInputs(d.f), d, {.band = {{376, 490}}})));
    const auto* atF = panel->findChild<QLabel*>(u"chainAtF"_s);
    const auto* assumptions = panel->findChild<QLabel*>(u"chainAssumptions"_s);
    const NetworkData& data = form_->transistors().state().q1->data;
    // Q1's data serve for both transistors, because the two files were written from the same text.
    const ChainPoint want = ChainAt(data, data, d, 0, 0, 470);
    QVERIFY2(atF->text().contains(
                 DisplayedText(u"GT della catena = "_s +
                               QString::fromStdString(SixDigits(Db(want.gtChain))) + u" dB"_s)),
             qPrintable(atF->text()));
    // The chain's gain heads the panel.
    const auto* gt = panel->findChild<QLabel*>(u"chainGt"_s);
    QCOMPARE(panel->layout()->itemAt(0)->widget(), gt);
    QCOMPARE(gt->text(),
             DisplayedText(u"GT della catena a 470 MHz: "_s +
                           QString::fromStdString(SixDigits(Db(want.gtChain))) + u" dB"_s));
    // The panel is never shown, so isVisible() would be false for its children whatever happened;
    // isHidden() gives the state of the child itself.
    QVERIFY(!assumptions->isHidden());
    QVERIFY(!panel->findChild<QWidget*>(u"chainReturnLoss"_s)->isHidden());
    QVERIFY2(assumptions->text().contains(u"Q1 da «q1.s2p», Q2 da «q2.s2p»"_s),
             qPrintable(assumptions->text()));

    const QString exported = dir_.filePath(u"rete.s2p"_s);
    const PathChooser previous = SetSavePathChooser(
        [&](QWidget*, const QString&, const QString&, const QString&) { return exported; });
    // Nothing exists at this path yet, so the first export must go through without a question: no
    // answer has been prepared for one.
    panel->findChild<QPushButton*>(u"exportTouchstone"_s)->click();
    // Over an existing file only when the user says so.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        // Each round puts back a file that is no Touchstone. After No it is still there and does
        // not read; after Yes the export has replaced it. Yes comes last, so a good file is left
        // for the checks that follow.
        std::ofstream(exported.toStdString()) << "x";
        // The click below returns only when the question has been answered, so the answer is
        // queued first and runs in the message box's own event loop.
        QTimer::singleShot(0, [answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box && box->text().contains(u"«rete.s2p» esiste già"_s));
            QCOMPARE(box->button(QMessageBox::Yes)->text(), u"Sì"_s);
            box->button(answer)->click();
        });
        panel->findChild<QPushButton*>(u"exportTouchstone"_s)->click();
        QCOMPARE(ReadTouchstoneFile(exported.toStdString()).ok, answer == QMessageBox::Yes);
    }
    SetSavePathChooser(previous);
    const ReadOutcome back = ReadTouchstoneFile(exported.toStdString());
    QVERIFY2(back.ok, back.message.c_str());
    // The export has to begin and end exactly at the analysis band, here in hertz, with the
    // interstage's own S at the last point.
    QCOMPARE(back.data.fHz.front(), 376e6);
    QCOMPARE(back.data.fHz.back(), 490e6);
    QCOMPARE(back.data.s.back().s21, InterstageS(d, 490).s21);

    form_->setBoxText(Control::RinBox, u"1.6"_s);
    // The panel shows the record it was last given, so the chain is evaluated again now that
    // chainInputs() no longer counts Q2's file.
    UpdateChainPanel(panel.get(), d, 376, 490,
                     std::make_shared<const ChainRecord>(EvaluateChain(
                         form_->transistors().chainInputs(d.f), d, {.band = {{376, 490}}})));
    QVERIFY(panel->findChild<QWidget*>(u"chainPlot"_s)->isHidden());
    QVERIFY(panel->findChild<QWidget*>(u"chainReturnLoss"_s)->isHidden());
    QVERIFY2(!assumptions->text().contains(u"Q2 da"_s), qPrintable(assumptions->text()));
}

// Both transistors from the files: the analysis takes their impedances at each frequency, over
// the part of its span the files cover, and says so; its bands are those of the network between
// the files' impedances, no longer those of the boxes' values frozen at f.
void TestTransistorDialog::analysisUsesTheFilesAcrossTheBand() {
    applyBoth(TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50"));
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command1"_s), Qt::LeftButton);
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command2"_s), Qt::LeftButton);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u"\n"_s)));
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command5"_s), Qt::LeftButton);
    AnalysisWindow* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        window = window ? window : qobject_cast<AnalysisWindow*>(top);
    }
    QVERIFY(window);
    // Labels are found by their accessible name; the result is null if none has it, and the
    // callers here dereference it directly.
    const auto named = [window](const QString& name) {
        QLabel* found = nullptr;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            found = label->accessibleName() == name ? label : found;
        }
        return found;
    };
    const QString assumptions = named(u"Ipotesi"_s)->text();
    // With f at 470 and a span of 0.2 the analysis would run from 376 to 564 MHz; the files end at
    // 500, so the upper end is cut there and the text must say so.
    for (const QString& part : {u"le impedenze di Q1 e di Q2 sono quelle dei file («q1.s2p» e "
                                u"«q2.s2p») a ogni frequenza, interpolate linearmente"_s,
                                u"limitato a 376–500 MHz"_s}) {
        QVERIFY2(assumptions.contains(part), qPrintable(assumptions));
    }

    // The design of the boxes, then the files' impedances at their frequencies and at f (S
    // interpolated there as the dialog does): S22 and S11 with 50 ohm terminations.
    const auto box = [this](Control c) { return ReadNumber(form_->boxText(c)); };
    const Q1Parameters q1{Q1Model::Parallel, box(Control::RLParallelBox), box(Control::CLBox),
                          box(Control::LsBox), 0};
    const double f = 470;
    const double in[]{box(Control::LparBox), box(Control::RfcBox), box(Control::CBox),
                      box(Control::LBox),    box(Control::RinBox), box(Control::XinBox)};
    // The array follows the order of the arguments except for f, which goes in after the first
    // element.
    const MatchResult m = MatchC1C2(q1, in[0], f, in[1], in[2], in[3], in[4], in[5]);
    QVERIFY(m.done());
    const Design frozen = DesignOf(q1, in[0], f, in[1], in[2], in[3], in[4], in[5], m);
    // Impedance from a reflection in 50 ohm: zero gives 50, and a reflection of 1 would divide by
    // zero.
    const auto z = [](Complex g) { return 50.0 * (1.0 + g) / (1.0 - g); };
    auto zs = std::make_shared<ImpedanceSamples>(), zin = std::make_shared<ImpedanceSamples>();
    for (const double fi : {100.0, 200.0, 300.0, 400.0, 470.0, 500.0}) {
        // The fraction of the way from 400 to 500 MHz, used for 470 alone: (470 - 400) / 100 =
        // 0.7.
        const double t = (fi - 400) / 100;
        const TwoPortS a = StableDevice(400), b = StableDevice(500);
        // At 470 the S parameters are interpolated and then turned into impedances; interpolating
        // the impedances would give other values. S12 and S21 stay empty, as 50 ohm terminations
        // leave them without effect.
        const TwoPortS s =
            fi != 470 ? StableDevice(fi)
                      : TwoPortS{a.s11 + t * (b.s11 - a.s11), {}, {}, a.s22 + t * (b.s22 - a.s22)};
        zs->points.push_back({fi, z(s.s22).real(), z(s.s22).imag()});
        zin->points.push_back({fi, z(s.s11).real(), z(s.s11).imag()});
    }
    // Same network and trimmers as the frozen design, with just the two impedances replaced by
    // samples, so a difference in the bands comes from the files alone.
    Design sampled = frozen;
    sampled.q1Output = zs;
    sampled.q2Input = zin;
    const AnalysisRecord want = Analyse(sampled, {.span = 0.2});
    const AnalysisRecord was = Analyse(frozen, {.span = 0.2});
    QCOMPARE(want.fHigh, 500.0);
    for (std::size_t i = 0; i < BandRows.size(); ++i) {
        const QString shown = named(BandRows[i].accessibleName.toString())->text();
        QCOMPARE(shown, DisplayedText(BandText(want.bands[i], f, BandRows[i].thresholdDb)));
        // The bands with the files must also read differently from those of the frozen design, or
        // a window still using the boxes' values would pass the check above.
        QVERIFY2(shown != BandText(was.bands[i], f, BandRows[i].thresholdDb), qPrintable(shown));
    }

    // Once Q2's boxes no longer hold the file's values, the next match takes them frozen at f.
    form_->setBoxText(Control::XinBox, form_->boxText(Control::XinBox) + u"1"_s);
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command2"_s), Qt::LeftButton);
    const QString q1Only = named(u"Ipotesi"_s)->text();
    QVERIFY2(q1Only.contains(u"l'impedenza d'uscita di Q1 è quella del file «q1.s2p»"_s) &&
                 q1Only.contains(u"Xin, data a f, vale come"_s) && !q1Only.contains(u"q2.s2p"_s),
             qPrintable(q1Only));
}

// A saved design holds the files' names and copies and the terminations, and opens with them
// in force on a machine without the files; a design whose copy does not read changes nothing.
void TestTransistorDialog::designFileKeepsTheFiles() {
    const std::string file = TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50");
    TransistorDialog& dialog = open();
    const QString q1 = write(u"q1.s2p"_s, file);
    QVERIFY(dialog.loadFile(DeviceSide::Q1Output, q1));
    // The termination is chosen before apply(), so the boxes and the saved design both come from
    // the conjugate one.
    dialog.setConjugate(DeviceSide::Q1Output, true);
    dialog.apply();
    const QString saved = dir_.filePath(u"progetto.tarvosel"_s);
    QVERIFY(form_->findChild<DesignFileLink*>()->savePath(saved));
    // With the original gone, the second window can take the device only from the copy inside the
    // design; its path is still kept as the name of the source.
    QFile::remove(q1);

    Form1 other;
    QVERIFY(other.findChild<DesignFileLink*>()->openPath(saved));
    const TransistorState& state = other.transistors().state();
    QVERIFY(state.q1 && !state.q2);
    QCOMPARE(state.q1->bytes, file);
    QCOMPARE(state.q1->path, q1);
    QVERIFY(state.q1Source.conjugate);
    QVERIFY(Q1FromFile(other, state));
    QCOMPARE(other.boxText(Control::RLParallelBox), box(Control::RLParallelBox));

    DesignTexts bad = ReadDesignFile(saved.toStdString()).design;
    // Only the embedded copy is spoilt: its second line stops after one value, which is the line
    // the message has to name.
    bad[DesignKey::Q1TouchstoneData] = "# MHz\n100 1\n";
    const QString badPath = dir_.filePath(u"rotto.tarvosel"_s);
    std::ofstream(badPath.toStdString()) << WriteDesign(bad);
    // A value typed to serve as a mark: if the refused file had been taken over even in part, this
    // box could have changed.
    other.setBoxText(Control::RinBox, u"7"_s);
    QVERIFY(!other.findChild<DesignFileLink*>()->openPath(badPath));
    // The presenter is one for the whole program, so a message from the second window arrives in
    // messages_ as well.
    QVERIFY2(
        messages_.last().contains(
            u"«rotto.tarvosel» non si può aprire. La copia di «q1.s2p» non si legge. Riga 2:"_s),
        qPrintable(messages_.last()));
    QCOMPARE(other.boxText(Control::RinBox), u"7"_s);
}

// Clicks Command5 at every call and then takes the first visible analysis window, so the tests can
// call it whether or not the window is already open. The result is null if none is visible.
AnalysisWindow* TestTransistorDialog::analysisWindow() const {
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command5"_s), Qt::LeftButton);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<AnalysisWindow*>(top); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// Looks the label up again at each call, so the text is the current one. It goes through
// analysisWindow(), which clicks Command5 and must not return null here; the string is empty if no
// label has the name.
QString TestTransistorDialog::shown(const QString& accessibleName) const {
    for (QLabel* label : analysisWindow()->findChildren<QLabel*>()) {
        if (label->accessibleName() == accessibleName) {
            return label->text();
        }
    }
    return {};
}

// A file loaded in the dialog but not applied is a preview: the analysis, the chain and a saved
// design keep the file in force.
void TestTransistorDialog::unappliedFileChangesNothing() {
    const std::string applied = TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50");
    TransistorDialog& dialog = applyBoth(applied);
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command2"_s), Qt::LeftButton);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u"\n"_s)));
    // Both texts are taken after a match with the applied files; they are what the preview must
    // leave as it is.
    const QString assumptions = shown(u"Ipotesi"_s);
    const QString band = shown(BandRows[1].accessibleName.toString());

    const QString preview = write(
        u"anteprima.s2p"_s, TwoPortFile(UnstableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50"));
    QVERIFY(dialog.loadFile(DeviceSide::Q1Output, preview));
    // The preview did reach the dialog, whose report has figures for it, so unchanged texts
    // further down do not come from a file that failed to load.
    QVERIFY(dialog.reportText(DeviceSide::Q1Output).contains(u"RL = "_s));
    // Matched again on purpose: this is the moment at which a previewed file could slip into the
    // analysis.
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command2"_s), Qt::LeftButton);
    QCOMPARE(shown(u"Ipotesi"_s), assumptions);
    QVERIFY(!assumptions.contains(u"anteprima.s2p"_s));
    QCOMPARE(shown(BandRows[1].accessibleName.toString()), band);

    const QString saved = dir_.filePath(u"progetto.tarvosel"_s);
    QVERIFY(form_->findChild<DesignFileLink*>()->savePath(saved));
    const DesignTexts design = ReadDesignFile(saved.toStdString()).design;
    QCOMPARE(design[DesignKey::Q1TouchstoneData], applied);
    // The design also records the f at which the file was applied, here the 470 the new form
    // starts with.
    QCOMPARE(design[DesignKey::Q1AppliedF], std::string("470"));
}

// The netlist cannot follow the files across the band: its header says so, and so does the
// window before the export.
void TestTransistorDialog::netlistSaysTheFilesAreFrozen() {
    applyBoth(TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50"));
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command2"_s), Qt::LeftButton);
    // One sentence is expected in two places: in the label of the analysis window, and in the
    // exported netlist behind an asterisk, which makes the line a comment for SPICE.
    const QString said = u"Q1 e Q2 sono fissi ai valori a f: il netlist non porta la dipendenza "
                         u"dalla frequenza dei file, che l'analisi segue."_s;
    QVERIFY2(shown(u"Netlist con i transistori fissi a f"_s).contains(said),
             qPrintable(shown(u"Netlist con i transistori fissi a f"_s)));
    const QString path = dir_.filePath(u"rete.cir"_s);
    const PathChooser previous = SetSavePathChooser(
        [&path](QWidget*, const QString&, const QString&, const QString&) { return path; });
    QTest::mouseClick(analysisWindow()->findChild<QWidget*>(u"exportNetlist"_s), Qt::LeftButton);
    SetSavePathChooser(previous);
    QFile netlist(path);
    QVERIFY(netlist.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(netlist.readAll()).contains(u"* "_s + said));

    // Boxes no longer the files': nothing is frozen, nothing is said.
    form_->setBoxText(Control::XinBox, form_->boxText(Control::XinBox) + u"1"_s);
    // Xin belongs to Q2 and CL to Q1. Both have to change, because a transistor still taken from
    // its file would still be frozen in the netlist.
    form_->setBoxText(Control::CLBox, form_->boxText(Control::CLBox) + u"1"_s);
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command2"_s), Qt::LeftButton);
    QVERIFY(shown(u"Netlist con i transistori fissi a f"_s).isEmpty());
}

// Applied at 470 MHz, then f changed: nothing re-applies the file, the boxes are the design, and
// the analysis says why the file is not used.
void TestTransistorDialog::fileAppliedAtAnotherF() {
    const std::string file = TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50");
    TransistorDialog& dialog = open();
    QVERIFY(dialog.loadFile(DeviceSide::Q1Output, write(u"q1.s2p"_s, file)));
    dialog.apply();
    const QString rl = box(Control::RLParallelBox);
    // 300 is inside the file's band, so the file is set aside because it was applied at another f
    // and not because it has no data there.
    form_->setBoxText(Control::FrequencyBox, u"300"_s);
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command2"_s), Qt::LeftButton);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u"\n"_s)));
    // A match must not write the file's values at the new f into the boxes: RL is still the one
    // applied at 470.
    QCOMPARE(box(Control::RLParallelBox), rl);
    const QString assumptions = shown(u"Ipotesi"_s);
    QVERIFY2(assumptions.contains(u"Q1 dal file applicato a 470 MHz, non a f: premi «Applica»"_s),
             qPrintable(assumptions));
    QVERIFY2(!assumptions.contains(u"q1.s2p"_s), qPrintable(assumptions));
    QCOMPARE(analysisWindow()->chainInputs().q1, nullptr);
    // Applied again at the new f, the file is in force again.
    dialog.apply();
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command2"_s), Qt::LeftButton);
    QVERIFY(shown(u"Ipotesi"_s).contains(u"q1.s2p"_s));
    QVERIFY(analysisWindow()->chainInputs().q1 != nullptr);
}

// Each file's noise at f: Q1's figure with its source termination, Q2's with what the last
// match's interstage presents to it, and nothing of Q2's figure before a match.
void TestTransistorDialog::noiseWithTheDesignsSources() {
    // The last two lines are noise data: the frequency falls from 550 back to 400, which is how a
    // two-port file marks where they begin. The 470 MHz of the form lies between the two points of
    // both parts.
    const std::string file = "# MHz S MA R 50\n400 0.35 -90 2.4 70 0.04 50 0.38 -50\n"
                             "550 0.33 -102 2.2 58 0.044 46 0.36 -56\n"
                             "400 0.9 0.42 60 0.24\n550 1.2 0.39 82 0.22\n";
    TransistorDialog& dialog = open();
    QVERIFY(dialog.loadFile(DeviceSide::Q1Output, write(u"q1.s2p"_s, file)));
    QVERIFY(dialog.loadFile(DeviceSide::Q2Input, write(u"q2.s2p"_s, file)));
    dialog.refresh();
    const QString q1 = dialog.reportText(DeviceSide::Q1Output);
    QVERIFY2(q1.contains(u"Con la sorgente che il progetto gli dà (50 + j0 Ω): NF = "_s),
             qPrintable(q1));
    QVERIFY(dialog.reportText(DeviceSide::Q2Input).contains(u"Rumore a f: NFmin = "_s));
    // Q2's source is the interstage, which no match has fixed yet, so the report gives NFmin and
    // has to leave out a figure that would need it.
    QVERIFY(!dialog.reportText(DeviceSide::Q2Input).contains(u"NF = "_s));
    const Design d = testing::MatchedDesign(testing::ParallelDefaults);
    // The matched design is put straight into the state, in place of a click on the match;
    // refresh() then has the report written again with it.
    form_->transistors().state().matched = d;
    dialog.refresh();
    const ReadOutcome q2 = ReadTouchstone(file, 2);
    // Q1 is given no data in this call, since the figure wanted is that of Q2 with the source
    // which the interstage presents to it at 470 MHz.
    const ChainNoise n = ChainNoiseAt(d, {nullptr, {0, 0}, &q2.data, {0, 0}}, 470);
    QVERIFY(n.ok);
    QVERIFY2(dialog.reportText(DeviceSide::Q2Input)
                 .contains(u"NF = "_s +
                           QString::fromStdString(SixDigits(NoiseFigureDb(n.through.fQ2))) +
                           u" dB"_s),
             qPrintable(dialog.reportText(DeviceSide::Q2Input)));
}

QTEST_MAIN(TestTransistorDialog)
#include "test_transistordialog.moc"
