// The command line's transistors from files against the window's "Transistori da file…": the
// same box texts, the same match or message, Zout and Zin, the stability figures and the chain's
// gain; and the design's copy of a file standing in for the file itself.

#include "../touchstone/devices.h"

#include "cli/designrun.h"
#include "design/noiserecord.h"
#include "design/record.h"
#include "design/standardrecord.h"
#include "designfile/designfile.h"
#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "tests/cli/typed_texts.h"
#include "tests/cli/window_figures.h"
#include "tests/designfile/example_texts.h"
#include "touchstone/device.h"
#include "touchstone/interstage.h"
#include "touchstone/transistors.h"
#include "ui/analysis.h"
#include "ui/controls.h"
#include "ui/designfilelink.h"
#include "ui/form1.h"
#include "ui/noisetexts.h"
#include "ui/transistordialog.h"
#include "ui/valuelabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <bit>
#include <charconv>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

using namespace tarvosel;
using namespace tarvosel::testing;
using namespace Qt::StringLiterals;

// Each test builds its own Form1, loads Touchstone texts through the transistor dialog and reads
// what the window shows or holds; it then runs the same design through RunDesign() and compares.
// Messages are caught by a presenter that writes to a local list, so the previous presenter is put
// back before that list goes. The last three tests pass the design through a saved file, which
// checks what is saved together with what is computed.
class TestCliTransistors : public QObject {
    Q_OBJECT

private slots:
    void sameAsTheWindow_data();
    void sameAsTheWindow();
    void typedTerminations_data();
    void typedTerminations();
    void refusals();
    void savedDesignAsTheWindowShowsIt();
    void lossyFiguresToTheBit();
    void noiseToTheBit();

private:
    // Both transistors from one file (with the noise rows given), applied, matched and
    // analysed; the analysis window.
    AnalysisWindow* analysedWithFiles(Form1& form, const std::string& noise = {});
    // The same with the typical Q and self-resonances and "con perdite"; none where a message
    // was shown.
    AnalysisWindow* asBuiltWithFiles(Form1& form, const std::string& noise = {});
    // Holds the device files and the saved designs, and is removed with the test object. Tests
    // write over their own names in it, as typedTerminations() does with "t.s2p" for each row.
    QTemporaryDir dir_;
};

namespace {

// The example's boxes in the parallel model, with the analysis off; tests that need bands or
// tolerances turn it on themselves.
DesignTexts Example() {
    DesignTexts d = testing::ExampleBoxes();
    d[DesignKey::Model] = "parallelo";
    d[DesignKey::Command] = "calcola";
    d[DesignKey::Analysis] = "false";
    return d;
}

// Runs a design and parses its answer. Text that is not JSON is logged and comes back as an empty
// object, so the caller's comparison fails with the cause in the log. The ok flag is dropped here;
// refusals() calls RunDesign() itself where it needs it.
QJsonObject Run(const DesignTexts& design) {
    const DesignResult result = RunDesign(design);
    QJsonParseError error{};
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(result.json), &error).object();
    if (error.error != QJsonParseError::NoError) {
        qWarning("not JSON: %s", result.json.c_str());
    }
    return json;
}

} // namespace

// Writes the file, loads it on both sides, applies, matches and opens the analysis. Null means
// that a side refused the file or that no analysis window was found.
AnalysisWindow* TestCliTransistors::analysedWithFiles(Form1& form, const std::string& noise) {
    const std::string file =
        TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50") + noise;
    const QString path = dir_.filePath(u"d.s2p"_s);
    // The stream is a temporary, so the file is closed and complete at the end of this statement,
    // before the dialog reads it.
    std::ofstream(path.toStdString()) << file;
    form.transistors().open();
    TransistorDialog& dialog = *form.transistors().dialog();
    if (!dialog.loadFile(DeviceSide::Q1Output, path) ||
        !dialog.loadFile(DeviceSide::Q2Input, path)) {
        return nullptr;
    }
    dialog.apply();
    // The order counts: the files are applied first, this click matches on them, and the next one
    // opens the analysis on that match.
    form.findChild<QAbstractButton*>(u"Command2"_s)->click();
    form.findChild<QAbstractButton*>(u"Command5"_s)->click();
    AnalysisWindow* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Keeps the first analysis window it meets, so the form of the calling test should be the
        // only one with a window open.
        window = window ? window : qobject_cast<AnalysisWindow*>(top);
    }
    return window;
}

// Adds the parts as built to analysedWithFiles() and treats any message on the way as a failure,
// which it logs before returning null.
AnalysisWindow* TestCliTransistors::asBuiltWithFiles(Form1& form, const std::string& noise) {
    QStringList shown;
    const MessagePresenter previous =
        SetMessagePresenter([&shown](const QString& message) { shown << message; });
    AnalysisWindow* window = analysedWithFiles(form, noise);
    if (window) {
        QTest::mouseClick(window->findChild<QPushButton*>(u"typicalQ"_s), Qt::LeftButton);
        // Index 1 is "con perdite"; without it the figures would stay on the ideal parts although
        // the Q boxes are filled.
        window->findChild<QComboBox*>(u"figuresModel"_s)->setCurrentIndex(1);
    }
    // Put back before either return, since the presenter refers to the local list.
    SetMessagePresenter(previous);
    if (!shown.isEmpty()) {
        qWarning("%s", qPrintable(shown.join(u"\n"_s)));
        return nullptr;
    }
    return window;
}

// The two settings change together, so two rows cover both models and both kinds of termination.
void TestCliTransistors::sameAsTheWindow_data() {
    QTest::addColumn<bool>("series");
    QTest::addColumn<bool>("conjugate");
    QTest::newRow("parallel model, 50 ohm") << false << false;
    QTest::newRow("series model, conjugate terminations") << true << true;
}

// Compares the two programs on one file used for both transistors. The device figures are also
// held against the touchstone library directly, so that an error common to both sides would show.
void TestCliTransistors::sameAsTheWindow() {
    QFETCH(bool, series);
    QFETCH(bool, conjugate);
    const std::string file = TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50");
    const QString path = dir_.filePath(u"q.s2p"_s);
    std::ofstream(path.toStdString()) << file;

    // The window.
    QStringList shown;
    const MessagePresenter previous =
        SetMessagePresenter([&shown](const QString& message) { shown << message; });
    auto form = std::make_unique<Form1>();
    form->findChild<QAbstractButton*>(series ? u"Option2"_s : u"Option1"_s)->click();
    form->transistors().open();
    TransistorDialog& dialog = *form->transistors().dialog();
    QVERIFY(dialog.loadFile(DeviceSide::Q1Output, path));
    QVERIFY(dialog.loadFile(DeviceSide::Q2Input, path));
    dialog.setConjugate(DeviceSide::Q1Output, conjugate);
    dialog.setConjugate(DeviceSide::Q2Input, conjugate);
    dialog.apply();
    form->findChild<QAbstractButton*>(u"Command2"_s)->click();
    // The command line needs no presenter; the messages already caught stay in the list for the
    // comparison below.
    SetMessagePresenter(previous);

    // The command line.
    DesignTexts design = Example();
    design[DesignKey::Model] = series ? "serie" : "parallelo";
    design[DesignKey::Q1Touchstone] = path.toStdString();
    design[DesignKey::Q2Touchstone] = path.toStdString();
    design[DesignKey::Q1Source] = conjugate ? "coniugato" : "[50, 0]";
    // Without the conjugate, Q1 is given 50 ohm explicitly while the load of Q2 is left empty. The
    // expected Zin is computed with 50 ohm for both, so this row also checks the value used when
    // the key is empty.
    design[DesignKey::Q2Load] = conjugate ? "coniugato" : "";
    const QJsonObject json = Run(design);

    // The termination expected on both sides; its impedance matters only when the conjugate is not
    // chosen.
    const Termination t{conjugate, {50, 0}};
    const NetworkData data = ReadTouchstone(file, 2).data;
    const DeviceAtF q1 = DeviceAt(data, DeviceSide::Q1Output, 470, t);
    const DeviceAtF q2 = DeviceAt(data, DeviceSide::Q2Input, 470, t);
    // These figures are checked before the outcome of the match, because the devices have them
    // even when the match is refused. QCOMPARE on doubles allows a tiny relative difference; tests
    // that want exact bits compare integers instead.
    QCOMPARE(json.value(u"q1_zout"_s).toArray().at(0).toDouble(), q1.z.real());
    QCOMPARE(json.value(u"q1_zout"_s).toArray().at(1).toDouble(), q1.z.imag());
    QCOMPARE(json.value(u"q2_zin"_s).toArray().at(0).toDouble(), q2.z.real());
    const QJsonObject st = json.value(u"stability"_s).toObject().value(u"q1"_s).toObject();
    QCOMPARE(st.value(u"K"_s).toDouble(), q1.stability.K);
    QCOMPARE(st.value(u"mu_prime"_s).toDouble(), q1.stability.muPrime);
    QCOMPARE(st.value(u"unconditional"_s).toBool(), true);
    // When the window refused the match, the same words must be the line's error, and there is no
    // C1 left to compare.
    if (!shown.isEmpty()) {
        QCOMPARE(json.value(u"error"_s).toString(), shown.first());
        return;
    }
    const auto* c1 = form->findChild<QLabel*>(RowOf(Control::C1Result).name.toString());
    QCOMPARE(json.value(u"C1"_s).toObject().value(u"text"_s).toString(), c1->text());
    QVERIFY(json.contains(u"chain_gain_db"_s));

    // The design's copy stands in for a file that is not there.
    design[DesignKey::Q1TouchstoneData] = file;
    design[DesignKey::Q1Touchstone] = "altrove/q.s2p";
    QCOMPARE(Run(design).value(u"C1"_s), json.value(u"C1"_s));
}

// Both sides, both boxes of each and every typed text, one row for each combination.
void TestCliTransistors::typedTerminations_data() {
    QTest::addColumn<bool>("q1");
    QTest::addColumn<bool>("resistance");
    QTest::addColumn<QString>("text");
    for (const bool q1 : {true, false}) {
        for (const bool resistance : {true, false}) {
            for (const QString& text : TypedTexts()) {
                QTest::addRow("%s%s «%s»", q1 ? "sourceQ1" : "loadQ2", resistance ? "R" : "X",
                              qPrintable(text.left(12)))
                    << q1 << resistance << text;
            }
        }
    }
}

// The R + jX boxes of either side under every text a user may type, against the command line's
// q1_source and q2_load holding the same two texts: the same refusal, or the same impedance at f.
void TestCliTransistors::typedTerminations() {
    // True tests the source of Q1, false the load of Q2.
    QFETCH(bool, q1);
    // True puts the text in the R box, false in the X box; the other box keeps its base value.
    QFETCH(bool, resistance);
    QFETCH(QString, text);
    const DeviceSide which = q1 ? DeviceSide::Q1Output : DeviceSide::Q2Input;
    const std::string file = TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50");
    const QString path = dir_.filePath(u"t.s2p"_s);
    std::ofstream(path.toStdString()) << file;
    // With the text "7" in the X box, for example, the pair is "25" and "7"; in the R box it is
    // "7" and "-10".
    const QString r = resistance ? text : u"25"_s;
    const QString x = resistance ? u"-10"_s : text;

    // The window: R + jX chosen, the base texts in force, then the box under test and Return.
    QStringList shown;
    const MessagePresenter previous =
        SetMessagePresenter([&shown](const QString& message) { shown << message; });
    auto form = std::make_unique<Form1>();
    form->transistors().open();
    TransistorDialog& dialog = *form->transistors().dialog();
    QVERIFY(dialog.loadFile(which, path));
    // The combo box has this name, and its two edit boxes add R or X to it: "sourceQ1",
    // "sourceQ1R", "sourceQ1X".
    const QString side = q1 ? u"sourceQ1"_s : u"loadQ2"_s;
    auto* rBox = dialog.findChild<QLineEdit*>(side + u'R');
    auto* xBox = dialog.findChild<QLineEdit*>(side + u'X');
    // The base texts go in before R + jX is chosen, so that the choice reads 25 - j10 and not
    // empty boxes. That gives the dialog a known termination to keep if the text under test is
    // refused.
    rBox->setText(u"25"_s);
    xBox->setText(u"-10"_s);
    dialog.findChild<QComboBox*>(side)->setCurrentIndex(2);
    QVERIFY(shown.isEmpty());
    rBox->setText(r);
    xBox->setText(x);
    // Return in the tested box commits its text; setting it from code is not the same as a user
    // finishing the entry.
    QTest::keyClick(resistance ? rBox : xBox, Qt::Key_Return);
    SetMessagePresenter(previous);
    QVERIFY(shown.size() <= 1);
    const TransistorState& state = form->transistors().state();
    // Refers to the form's own state, read after the Return, so it holds either the new
    // termination or the one kept on refusal.
    const Termination& typed = q1 ? state.q1Source : state.q2Load;
    if (!shown.isEmpty()) {
        QVERIFY(typed.z == Complex(25, -10)); // a refusal changes nothing
    }

    // The command line.
    DesignTexts design = Example();
    // Only the side under test has a file; the other transistor stays on the values of its boxes.
    design[q1 ? DesignKey::Q1Touchstone : DesignKey::Q2Touchstone] = path.toStdString();
    // The two texts go in as typed, without being read first, so the command line has to judge
    // them itself: "[25, 7]" for the text "7" in the X box.
    design[q1 ? DesignKey::Q1Source : DesignKey::Q2Load] =
        "[" + r.toStdString() + ", " + x.toStdString() + "]";
    const QJsonObject json = Run(design);
    const QString refusal = json.value(u"transistors"_s).toObject().value(u"error"_s).toString();
    QCOMPARE(refusal.isEmpty(), shown.isEmpty());
    if (!shown.isEmpty()) {
        // The command line puts the name of its key before the window's own message; the rest must
        // be the same words.
        QCOMPARE(refusal, (q1 ? u"La chiave \"q1_source\" non si legge. "_s
                              : u"La chiave \"q2_load\" non si legge. "_s) +
                              shown.first());
        return;
    }
    // The expected impedance starts from the termination the window read, so equal bits mean that
    // both sides read the same number from the text.
    const DeviceAtF at = DeviceAt(ReadTouchstone(file, 2).data, which, 470, typed);
    const QJsonArray z = json.value(q1 ? u"q1_zout"_s : u"q2_zin"_s).toArray();
    QVERIFY(SameBits(z.at(0).toDouble(), at.z.real()));
    QVERIFY(SameBits(z.at(1).toDouble(), at.z.imag()));
}

// Goes through the refusals of a file, of a copy inside the design and of a termination, and
// checks where each is reported and what still works beside it.
void TestCliTransistors::refusals() {
    const QString path = dir_.filePath(u"bad.s2p"_s);
    // The second line has four numbers, too few for a frequency and the four complex parameters of
    // a two-port, which is why the message must name "Riga 2".
    std::ofstream(path.toStdString()) << "# MHz\n100 1 2 3\n";
    DesignTexts design = Example();
    design[DesignKey::Q2Touchstone] = path.toStdString();
    // A file's refusal stays in "transistors"; the boxes, as the window keeps them, match.
    const auto refusal = [](const DesignTexts& d) {
        return Run(d).value(u"transistors"_s).toObject().value(u"error"_s).toString();
    };
    QVERIFY2(refusal(design).contains(u"non è stato letto. Riga 2:"_s),
             qPrintable(refusal(design)));
    QVERIFY(Run(design).contains(u"C1"_s));
    QVERIFY(!Run(design).contains(u"error"_s));
    // The match is there and no error stands at the top, yet the design as a whole fails.
    QVERIFY(!RunDesign(design).ok);
    design[DesignKey::Q2Touchstone] = dir_.filePath(u"missing.s2p"_s).toStdString();
    QVERIFY(refusal(design).endsWith(u"«"_s + dir_.filePath(u"missing.s2p"_s) +
                                     u"» non è stato letto. Non esiste."_s));

    const std::string unstable =
        TwoPortFile(UnstableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50");
    // No such file is written; the text comes from the copy in the next line, so the refusal that
    // follows is about the termination and not about a missing file.
    design[DesignKey::Q2Touchstone] = "u.s2p";
    design[DesignKey::Q2TouchstoneData] = unstable;
    // A simultaneous conjugate match needs an unconditionally stable device, and this one is not.
    design[DesignKey::Q2Load] = "coniugato";
    QVERIFY(refusal(design).contains(u"coniugata simultanea non esiste"_s));
    // One number where R and X are both needed.
    design[DesignKey::Q2Load] = "[50]";
    QVERIFY(refusal(design).startsWith(u"La chiave \"q2_load\" non si legge. La terminazione "_s));
    // A copy that does not read: the window's words on opening the design.
    design[DesignKey::Q2Load] = "";
    design[DesignKey::Q2TouchstoneData] = "# MHz\n100 1 2 3\n";
    QVERIFY2(refusal(design).startsWith(u"La copia di «u.s2p» non si legge. Riga 2:"_s),
             qPrintable(refusal(design)));
    // A line gives the termination as a list of two numbers.
    const DesignResult listed = RunLine(
        R"({"f": "300", "Rin": "1", "Xin": "1", "q2_touchstone": "u.s2p", "q2_load": [50, 0, 1]})");
    QVERIFY2(!listed.ok && listed.json.find("due numeri") != std::string::npos,
             listed.json.c_str());
}

// A design saved with its files, Q and the analysis asked for gives on the command line what
// the window shows: the bands across the files' band, the chain's gain on the lossy network at
// the lossy trimmers; saved after f changed, the boxes' match and the note why.
void TestCliTransistors::savedDesignAsTheWindowShowsIt() {
    // Lives to the end of the test, since the presenter writes into it until it is replaced near
    // the end.
    QStringList shown;
    const MessagePresenter previous =
        SetMessagePresenter([&shown](const QString& message) { shown << message; });
    auto form = std::make_unique<Form1>();
    AnalysisWindow* window = analysedWithFiles(*form);
    QVERIFY(window);
    window->findChild<QLineEdit*>(u"qL"_s)->setText(u"60"_s);
    window->findChild<QLineEdit*>(u"qC1"_s)->setText(u"300"_s);
    window->findChild<QComboBox*>(u"figuresModel"_s)->setCurrentIndex(1);
    // The boxes and the model are set first; this click is what puts the two Q in force. The check
    // below makes sure that neither was refused.
    QTest::mouseClick(window->findChild<QPushButton*>(u"applyQ"_s), Qt::LeftButton);
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u"\n"_s)));

    const QString saved = dir_.filePath(u"progetto.tarvosel"_s);
    QVERIFY(form->findChild<DesignFileLink*>()->savePath(saved));
    DesignTexts design = ReadDesignFile(saved.toStdString()).design;
    // Set over what was saved, so that the run computes the match from the boxes and includes the
    // bands.
    design[DesignKey::Command] = "calcola";
    design[DesignKey::Analysis] = "true";
    const QJsonObject json = Run(design);
    const AnalysisRecord& record = window->report().record;
    // The first band of the record belongs to "band10" and the second to "band20".
    for (const auto& [key, band] :
         {std::pair{u"band10"_s, &record.bands[0]}, std::pair{u"band20"_s, &record.bands[1]}}) {
        const QJsonArray edges = json.value(key).toArray();
        // Both edges must exist before they are read, as a missing one would read as zero.
        QVERIFY2(band->found && edges.size() == 2, qPrintable(key));
        QCOMPARE(edges.at(0).toObject().value(u"value"_s).toDouble(), band->lowMHz);
        QCOMPARE(edges.at(1).toObject().value(u"value"_s).toDouble(), band->highMHz);
    }
    const ChainInputs in = window->chainInputs();
    QVERIFY(in.q1 && in.q2);
    const Design& built = *window->shownDesign();
    // Shows that the Q typed above reached the design on display, without which the gain would be
    // compared on ideal parts.
    QVERIFY(built.losses.L == 60);
    // The expected gain is computed from the window's own inputs, its design with losses and its
    // terminations, and then turned into dB.
    const ChainPoint p = ChainAt(*in.q1, *in.q2, built, in.gammaSource, in.gammaLoad, built.f);
    QCOMPARE(json.value(u"chain_gain_db"_s).toDouble(), Db(p.gtChain));

    // f changed after "Applica": the window keeps the boxes, and so does the command line.
    form->setBoxText(Control::FrequencyBox, u"450"_s);
    form->findChild<QAbstractButton*>(u"Command2"_s)->click();
    // Writes over the first saved design; the new one has f at 450 while the files are still those
    // applied at 470.
    QVERIFY(form->findChild<DesignFileLink*>()->savePath(saved));
    SetMessagePresenter(previous);
    const QJsonObject moved = Run(ReadDesignFile(saved.toStdString()).design);
    const auto* c1 = form->findChild<QLabel*>(RowOf(Control::C1Result).name.toString());
    // Two empty texts would compare equal, so the window must really show a C1.
    QVERIFY(!c1->text().isEmpty());
    QCOMPARE(moved.value(u"C1"_s).toObject().value(u"text"_s).toString(), c1->text());
    QCOMPARE(moved.value(u"notes"_s).toArray().at(0).toString(),
             u"Q1 dal file applicato a 470 MHz, non a f: premi «Applica»"_s);
    // The impedance of the file belongs to the frequency it was applied at, so it is not reported
    // for another f.
    QVERIFY(!moved.contains(u"q1_zout"_s));
}

// With the files, the typical Q and self-resonances, "con perdite" and a series, the command
// line's figures are the window's to the bit: the lossy match on the files' impedances at f, the
// resonances put in after it; the roots, bands, tolerances, the real parts' and the standard
// values' figures, the response at f and the chain's gain.
void TestCliTransistors::lossyFiguresToTheBit() {
    auto form = std::make_unique<Form1>();
    AnalysisWindow* window = asBuiltWithFiles(*form);
    QVERIFY(window);
    auto* series = window->findChild<QComboBox*>(u"series"_s);
    // The series is chosen by its text, so the test does not depend on the order of the list.
    series->setCurrentIndex(series->findText(u"E12"_s));
    const std::shared_ptr<const DesignRecord> record = window->evaluation();
    // These checks make the comparison mean something: with a part of the record missing, there
    // would be fewer figures to hold against the JSON.
    QVERIFY(record && record->defined() && record->design->srf.L > 0);
    QVERIFY(record->lossy && record->standard && record->standard->parts.allFound);
    QVERIFY(record->standard->figured && record->standard->toleranceReached);

    const QString saved = dir_.filePath(u"progetto.tarvosel"_s);
    QVERIFY(form->findChild<DesignFileLink*>()->savePath(saved));
    DesignTexts design = ReadDesignFile(saved.toStdString()).design;
    design[DesignKey::Command] = "calcola";
    design[DesignKey::Analysis] = "true";
    const QJsonObject json = Run(design);

    // Gathers the figures that differ instead of stopping at the first, so one failure shows them
    // together.
    const QStringList differ = FiguresDiffer(json, *record);
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u'\n')));
    const auto* c1 = form->findChild<QLabel*>(RowOf(Control::C1Result).name.toString());
    QCOMPARE(Path(json, u"C1/text"_s).toString(), c1->text());
    // The chain's gain as the window's chain shows it.
    const QLabel* gain = window->findChild<QLabel*>(u"chainGt"_s);
    QVERIFY(gain && json.contains(u"chain_gain_db"_s));
    // The label shows rounded digits, so the command line's number is rounded in the same way and
    // looked for between ": " and " dB".
    QVERIFY2(gain->text().contains(
                 u": "_s +
                 QString::fromStdString(SixDigits(json.value(u"chain_gain_db"_s).toDouble())) +
                 u" dB"_s),
             qPrintable(gain->text()));

    // The response at f: the trimmers held where the window solved them.
    const Matches& built = record->built;
    // Writes each trimmer as the shortest text that reads back to the same double, so that the
    // command line holds exactly the values the window solved.
    for (const auto& [key, value] : {std::pair{DesignKey::C1Set, built.first->C1},
                                     std::pair{DesignKey::C2Set, built.first->C2}}) {
        std::array<char, 32> text{};
        design[key] = std::string(text.data(),
                                  std::to_chars(text.data(), text.data() + text.size(), value).ptr);
    }
    const QJsonObject held = Run(design);
    // QCOMPARE compares doubles with a tolerance; as integers, only identical bits are equal.
    const auto bits = [](double v) { return std::bit_cast<quint64>(v); };
    QCOMPARE(bits(Number(Path(held, u"return_loss_db"_s))), bits(record->atF->returnLossDb));
    QCOMPARE(bits(Number(Path(held, u"mismatch_loss_db"_s))), bits(record->atF->mismatchLossDb));
}

// With noise rows in both files and the parts as built, the command line's "noise" is the
// noise of the window's record to the bit, and the noise panel shows that record.
void TestCliTransistors::noiseToTheBit() {
    auto form = std::make_unique<Form1>();
    // The noise rows at 400 and 500 MHz lie on either side of the example's 470, so the noise at f
    // is taken from between them.
    AnalysisWindow* window =
        asBuiltWithFiles(*form, "400 0.9 0.42 60 0.24\n500 1.1 0.40 75 0.23\n");
    QVERIFY(window);
    const std::shared_ptr<const DesignRecord> record = window->evaluation();
    QVERIFY(record && record->noise && record->noise->ok());
    const NoiseRecord& noise = *record->noise;
    // Needs Q1's noise in the chain and at least one match; with an empty list the loop over the
    // matches would check nothing.
    QVERIFY(noise.atF.withQ1 && !noise.matches.matches.empty());

    const auto* atF = window->findChild<QLabel*>(u"noiseAtF"_s);
    QVERIFY(atF && atF->isVisibleTo(window));
    // The panel must show the text made from this very record, for the first of its choices, and
    // the budget below is taken from that same choice.
    QCOMPARE(atF->text(), DisplayedText(NoiseViewOf(noise, 0).atF.join(u'\n')));

    const QString saved = dir_.filePath(u"progetto.tarvosel"_s);
    QVERIFY(form->findChild<DesignFileLink*>()->savePath(saved));
    DesignTexts design = ReadDesignFile(saved.toStdString()).design;
    design[DesignKey::Command] = "calcola";
    const QJsonObject json = Run(design).value(u"noise"_s).toObject();
    const auto bits = [](double v) { return std::bit_cast<quint64>(v); };
    const ChainNoise& n = noise.atF;
    const NoiseBudget& budget = noise.choices.front().budget;
    QVERIFY(budget.ok);
    // The record holds most of these as linear noise factors, which are converted here; the
    // minimum figure of Q2 is already in dB.
    const std::vector<std::pair<QString, double>> atFKeys{
        {u"interstage_q2_nf_db"_s, NoiseFigureDb(n.through.fNetworkQ2)},
        {u"q2_nf_db"_s, NoiseFigureDb(n.through.fQ2)},
        {u"q2_nfmin_db"_s, n.q2.nfMinDb},
        {u"q1_nf_db"_s, NoiseFigureDb(n.fQ1)},
        {u"chain_nf_db"_s, NoiseFigureDb(n.fChain)}};
    for (const auto& [key, value] : atFKeys) {
        // A missing key would read as 0, so its presence is checked apart from its value.
        QVERIFY2(json.contains(key), qPrintable(key));
        QCOMPARE(bits(json.value(key).toDouble()), bits(value));
    }
    const QJsonArray z = json.value(u"q2_source_impedance"_s).toArray();
    QCOMPARE(bits(z.at(0).toDouble()), bits(n.through.q2Source.real()));
    QCOMPARE(bits(z.at(1).toDouble()), bits(n.through.q2Source.imag()));
    const QJsonArray matches = json.value(u"noise_match"_s).toArray();
    // Equal lengths are required first, because the loop uses the index of the JSON row to reach
    // into the record.
    QCOMPARE(std::size_t(matches.size()), noise.matches.matches.size());
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const NoiseMatch& m = noise.matches.matches[std::size_t(i)];
        const QJsonObject row = matches.at(i).toObject();
        QCOMPARE(bits(row.value(u"C1"_s).toDouble()), bits(m.C1));
        QCOMPARE(bits(row.value(u"C2"_s).toDouble()), bits(m.C2));
        // The matches too hold a noise factor, while the JSON gives dB.
        QCOMPARE(bits(row.value(u"chain_nf_db"_s).toDouble()),
                 bits(NoiseFigureDb(m.noise.factor())));
    }
    const QJsonObject shares = json.value(u"noise_budget"_s).toObject();
    // The order is that of partPercent in the budget, which is read by the same index; moving a
    // name would compare the share of one part with that of another.
    const std::array<QString, LossyPartCount> parts{u"rfc"_s, u"L"_s,  u"C"_s,
                                                    u"C1"_s,  u"C2"_s, u"Lpar"_s};
    for (std::size_t k = 0; k < parts.size(); ++k) {
        QCOMPARE(bits(shares.value(parts[k]).toDouble()), bits(budget.partPercent[k]));
    }
    // The transistors' own shares are separate fields of the budget, outside the list of parts.
    QCOMPARE(bits(shares.value(u"q1"_s).toDouble()), bits(budget.q1Percent));
    QCOMPARE(bits(shares.value(u"q2"_s).toDouble()), bits(budget.q2Percent));
}

// Supplies main() with the application object that the form and the dialogs need before they are
// built.
QTEST_MAIN(TestCliTransistors)
#include "test_cli_transistors.moc"
