// Every export of the analysis window against what the window itself shows, on the design where
// they can part ways: both transistors from files across the band (Q2's with noise parameters),
// real parts with their self-resonances, the figures "con perdite".

#include "../touchstone/devices.h"
#include "tests/ui/report_text.h"

#include "calc/export.h"
#include "design/record.h"
#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "ui/analysis.h"
#include "ui/controls.h"
#include "ui/filedialogs.h"
#include "ui/form1.h"
#include "ui/transistordialog.h"
#include "ui/valuelabel.h"
#include "ui/yieldpanel.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <charconv>
#include <cmath>
#include <complex>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tarvosel;
using namespace tarvosel::testing;

namespace {

// The result stays NaN when nothing parses, so a missing or garbled number fails a comparison with
// a finite value instead of passing as zero. from_chars ignores the locale, does not skip leading
// blanks, and stops quietly at the first character that is not part of the number.
double Number(const std::string& text) {
    double v = std::nan("");
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// Two separators in a row give an empty field, but one at the end of the line gives none: "a,,b"
// yields three fields, "a," only one. A row whose last value is blank therefore comes out one
// short, which the callers' checks on the count catch.
std::vector<std::string> Fields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, separator);) {
        fields.push_back(field);
    }
    return fields;
}

// The lines that are not comments.
std::vector<std::string> DataLines(const QByteArray& file, char comment) {
    // '#' is dropped whatever the comment character, because in a Touchstone file, whose comments
    // begin with '!', it opens the option line, which is not data either.
    std::vector<std::string> lines;
    std::istringstream in(file.toStdString());
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != comment && line[0] != '#') {
            lines.push_back(line);
        }
    }
    return lines;
}

// QCOMPARE on two doubles allows a small relative error. Comparing the bit patterns as integers
// demands the very same value, and tells 0.0 from -0.0.
quint64 Bits(double v) {
    return std::bit_cast<quint64>(v);
}

} // namespace

// Qt Test runs init() before each test and cleanup() after it, so every test gets a fresh main
// window, analysis window and record. The tests press the real export buttons, read the files back
// and compare them with record_ and with the window's own labels.
class TestExportRecord : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void csvIsTheWindowsSweep();
    void netlistIsTheWindowsDesign();
    void touchstoneLoadedByQ2IsTheWindowsZL();
    void reportSaysWhatTheWindowShows();
    void staleReportSaysSo();

private:
    QByteArray exported(QWidget* from, const QString& button, const QString& name);
    QString label(const QString& accessibleName) const;

    std::unique_ptr<Form1> form_;
    // Not owned, and valid only between init() and cleanup().
    AnalysisWindow* window_ = nullptr;
    // The evaluation as it stood at the end of init(). Holding it shared keeps its design alive
    // while a test changes the window's inputs, but it does not follow those changes.
    std::shared_ptr<const DesignRecord> record_;
    // One folder serves the whole run, so files written by earlier tests are still in it.
    QTemporaryDir dir_;
    // Collects what would otherwise be shown as message boxes. The tests expect it to stay empty.
    QStringList messages_;
};

void TestExportRecord::init() {
    messages_.clear();
    SetMessagePresenter([this](const QString& m) { messages_ << m; });
    form_ = std::make_unique<Form1>();
    // The rows of five numbers are Touchstone noise data: frequency, minimum noise figure in dB,
    // magnitude and angle of the optimum source reflection, normalized noise resistance. The
    // middle row reads 300 MHz, 0.8 dB, 0.45 at -60 degrees, and 0.25, which is 12.5 ohm on a 50
    // ohm reference.
    const std::string file = TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50") +
                             "100 0.6 0.5 -20 0.3\n300 0.8 0.45 -60 0.25\n500 1.1 0.4 -95 0.2\n";
    const QString path = dir_.filePath(u"d.s2p"_s);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the dialog reads it.
    std::ofstream(path.toStdString()) << file;
    form_->transistors().open();
    TransistorDialog& dialog = *form_->transistors().dialog();
    QVERIFY(dialog.loadFile(DeviceSide::Q1Output, path));
    QVERIFY(dialog.loadFile(DeviceSide::Q2Input, path));
    // The files have to be applied before the clicks below, or the design would be computed
    // without them.
    dialog.apply();
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command2"_s), Qt::LeftButton);
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command5"_s), Qt::LeftButton);
    // The pointer left by the previous test belongs to a form already gone. Without this reset the
    // check after the loop could pass on it.
    window_ = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* w = qobject_cast<AnalysisWindow*>(top); w && w->isVisible()) {
            window_ = w;
        }
    }
    QVERIFY(window_);
    // Fills in the real parts' figures; the checks on losses and srf below depend on it.
    QTest::mouseClick(window_->findChild<QPushButton*>(u"typicalQ"_s), Qt::LeftButton);
    window_->findChild<QComboBox*>(u"figuresModel"_s)->setCurrentIndex(1);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u"\n"_s)));
    // Taken last, once the parts and the model with losses are in force, since the comparison with
    // the ideal C1 below needs the design solved that way.
    record_ = window_->evaluation();
    QVERIFY(record_ && record_->defined());
    const Design& d = *record_->design;
    QVERIFY(d.q1Output && d.q2Input && d.losses.C1 > 0 && d.srf.L > 0);
    QVERIFY(d.C1 != record_->ideal.first->C1); // the lossy match, not the main window's
}

// The presenter's lambda holds this object, so it is removed here, but only after the form, so
// that a message raised while the form closes still lands in messages_.
void TestExportRecord::cleanup() {
    record_.reset();
    form_.reset();
    SetMessagePresenter({});
}

// Presses a real export button with the file chooser replaced by one that answers at once, then
// reads the file back. As the old file is removed first, an export that writes nothing returns
// empty bytes, never an earlier test's content.
QByteArray TestExportRecord::exported(QWidget* from, const QString& button, const QString& name) {
    const QString path = dir_.filePath(name);
    QFile::remove(path); // no question whether to replace it
    // The lambda refers to the local path, so the previous chooser must be back in place before
    // this function returns.
    const PathChooser previous = SetSavePathChooser(
        [&path](QWidget*, const QString&, const QString&, const QString&) { return path; });
    QTest::mouseClick(from->findChild<QWidget*>(button), Qt::LeftButton);
    SetSavePathChooser(previous);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the first match and returns an empty string when there is none. Callers that look for
// words in the result then fail, while one that searches for the result itself must first check
// that it is not empty.
QString TestExportRecord::label(const QString& accessibleName) const {
    for (QLabel* l : window_->findChildren<QLabel*>()) {
        if (l->accessibleName() == accessibleName) {
            return l->text();
        }
    }
    return {};
}

// Row by row the points the window plots, to the bit; its design the one the header names.
void TestExportRecord::csvIsTheWindowsSweep() {
    const QByteArray csv = exported(window_, u"exportCsv"_s, u"sweep.csv"_s);
    const AnalysisReport& report = window_->report();
    std::vector<std::string> rows = DataLines(csv, '#');
    QVERIFY(!rows.empty());
    rows.erase(rows.begin()); // the column names
    // Equal counts rule out missing or extra rows, and keep the index into returnLoss within
    // bounds.
    QCOMPARE(rows.size(), report.returnLoss.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<std::string> f = Fields(rows[i], ',');
        // Column 0 is the frequency, 7 the return loss and 8 the mismatch loss. Exact equality
        // works only if the file carries enough digits to restore each double.
        QCOMPARE(Bits(Number(f.at(0))), Bits(report.returnLoss[i].x()));
        QCOMPARE(f.size(), std::size_t(9));
        QCOMPARE(Bits(Number(f[7])), Bits(report.returnLoss[i].y()));
        QCOMPARE(Bits(Number(f[8])), Bits(report.mismatchLoss[i].y()));
    }
    const Design& d = *record_->design;
    char c1[32];
    // to_chars gives the shortest text that reads back as the same double and adds no terminator,
    // hence the string built up to the returned pointer. The CSV must carry this full value, while
    // the window's heading, checked below, shows the rounded one.
    const std::string c1Text(c1, std::to_chars(c1, c1 + sizeof c1, d.C1).ptr);
    QVERIFY2(csv.contains(("C1 " + c1Text + " pF").c_str()), csv.left(600).constData());
    QVERIFY(csv.contains("Q a vuoto") && csv.contains("Autorisonanza"));
    const QString header = label(u"Progetto analizzato"_s);
    QVERIFY2(header.contains(DisplayedText(ResultText(d.C1)) + u" pF risolto con le perdite"_s),
             qPrintable(header));
}

// The netlist describes the design the CSV does, over the window's band, and says the files
// are frozen at f as the window does before the export.
void TestExportRecord::netlistIsTheWindowsDesign() {
    const QByteArray netlist = exported(window_, u"exportNetlist"_s, u"rete.cir"_s);
    const QByteArray csv = exported(window_, u"exportCsv"_s, u"sweep.csv"_s);
    std::istringstream in(csv.toStdString());
    int described = 0;
    // Walks the comment block at the top of the CSV and stops at the first line without "# ". Each
    // line must recur in the netlist behind "* ", SPICE's comment mark: "# Q a vuoto" would be
    // sought as "* Q a vuoto". The line on points without a value is exempt.
    for (std::string line; std::getline(in, line) && line.rfind("# ", 0) == 0;) {
        if (line.find("Punti senza valore") == std::string::npos) {
            QVERIFY2(netlist.contains(("* " + line.substr(2) + "\n").c_str()), line.c_str());
            ++described;
        }
    }
    // Without a minimum count, an empty CSV would pass with nothing compared.
    QVERIFY(described >= 5);
    const std::string frozen = FrozenAtFNote(*record_->design);
    // The note must not be empty, since any netlist with a comment would contain a bare "* ".
    QVERIFY(!frozen.empty() && netlist.contains(("* " + frozen).c_str()));
    QVERIFY(
        label(u"Netlist con i transistori fissi a f"_s).contains(QString::fromStdString(frozen)));
    // The text has to match the netlist character for character, and to_chars picks the shorter
    // notation: 95 MHz becomes 9.5e+07, not 95000000.
    const auto hz = [](double mhz) {
        char b[40];
        return std::string(b, std::to_chars(b, b + sizeof b, mhz * 1e6).ptr);
    };
    const std::string ac = " " + hz(record_->analysis.fLow) + " " + hz(record_->analysis.fHigh);
    QVERIFY2(netlist.contains(ac.c_str()), ac.c_str());
}

// The interstage's S-parameters over the window's band, loaded by Q2's impedance from its file,
// give the ZL the window shows at the band's edge.
void TestExportRecord::touchstoneLoadedByQ2IsTheWindowsZL() {
    QWidget* chain = window_->findChild<QPushButton*>(u"exportTouchstone"_s)->parentWidget();
    const QByteArray s2p = exported(chain, u"exportTouchstone"_s, u"interstadio.s2p"_s);
    const std::vector<std::string> rows = DataLines(s2p, '!');
    QVERIFY(rows.size() > 2);
    std::vector<std::string> first;
    // Columns may be padded with several blanks, and each extra blank yields an empty field to
    // drop.
    for (const std::string& field : Fields(rows.front(), ' ')) {
        if (!field.empty()) {
            first.push_back(field);
        }
    }
    // One frequency and four complex parameters, each as real and imaginary part.
    QCOMPARE(first.size(), std::size_t(9));
    const double fLow = record_->analysis.fLow;
    QCOMPARE(Number(first[0]), fLow * 1e6);
    using C = std::complex<double>;
    // Two-port Touchstone rows run S11, S21, S12, S22, so k = 1 is S21 and k = 2 is S12, read from
    // fields 5 and 6.
    const auto s = [&first](int k) {
        return C(Number(first[1 + 2 * k]), Number(first[2 + 2 * k]));
    };
    const SampledImpedance q2 = ImpedanceAt(*record_->design->q2Input, fLow);
    QVERIFY(q2.ok);
    const C zq2(q2.z.R, q2.z.X);
    // The standard reflection formulas on 50 ohm: Q2's impedance becomes a reflection, is carried
    // through the two-port to its input, and is turned back into an impedance. For scale, 100 ohm
    // gives 50/150 = 1/3, and 1/3 turns back into 50 · (4/3)/(2/3) = 100 ohm.
    const C gammaLoad = (zq2 - 50.0) / (zq2 + 50.0);
    const C gammaIn = s(0) + s(2) * s(1) * gammaLoad / (1.0 - s(3) * gammaLoad);
    const C zl = 50.0 * (1.0 + gammaIn) / (1.0 - gammaIn);
    const Reflection& atLow = record_->analysis.sweep.front();
    QCOMPARE(atLow.fMHz, fLow);
    // The value has gone through printed text and several complex divisions, so the match is
    // relative, not exact: for 100 ohm, within 1e-7 ohm.
    QVERIFY2(
        std::abs(zl - C(atLow.ZL.R, atLow.ZL.X)) <= 1e-9 * std::abs(zl),
        qPrintable(
            u"%1 %2 vs %3 %4"_s.arg(zl.real()).arg(zl.imag()).arg(atLow.ZL.R).arg(atLow.ZL.X)));
}

// Each value the window shows, in the report as shown: the same words and digits, the same
// minus signs. The design adds a travel, a series and a yield to the fixture's, so that every
// section is there.
void TestExportRecord::reportSaysWhatTheWindowShows() {
    if (PdfToText().isEmpty()) {
        QSKIP("pdftotext is missing (Debian package poppler-utils)");
    }
    const auto box = [this](const QString& name) { return window_->findChild<QLineEdit*>(name); };
    const Design& d = *record_->design;
    // From half to twice the solved value, so that each capacitor lies inside its travel: 40 pF
    // would get 20 to 80.
    for (const auto& [name, value] :
         {std::pair{u"C1Min"_s, d.C1 / 2}, std::pair{u"C1Max"_s, d.C1 * 2},
          std::pair{u"C2Min"_s, d.C2 / 2}, std::pair{u"C2Max"_s, d.C2 * 2}}) {
        box(name)->setText(QString::number(value, 'g', 8)); // more digits than the positions show
    }
    QTest::mouseClick(window_->findChild<QPushButton*>(u"applyRanges"_s), Qt::LeftButton);
    auto* series = window_->findChild<QComboBox*>(u"series"_s);
    series->setCurrentIndex(series->findText(u"E12"_s));
    box(u"spread_L"_s)->setText(u"5"_s);
    box(u"spread_C"_s)->setText(u"5"_s);
    box(u"boards"_s)->setText(u"40"_s);
    auto* yield = window_->findChild<YieldPanel*>();
    // The spy must be listening before the run starts. wait() then turns the event loop for up to
    // 30 seconds, which lets the run finish.
    QSignalSpy ended(yield, &YieldPanel::runEnded);
    QTest::mouseClick(window_->findChild<QPushButton*>(u"runYield"_s), Qt::LeftButton);
    QVERIFY(ended.wait(30'000) && yield->result());
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u"\n"_s)));

    const QString report = Words(ExportedReportText(*window_, dir_.filePath(u"rapporto.pdf"_s)));
    QVERIFY(report.size() > 1);
    // Everything missing is gathered here and reported at the end, so that one failing run names
    // all the gaps instead of the first.
    QStringList missing = MissingFromReport(*window_, report, true);
    // The main window's trimmers beside the ones solved with the losses.
    for (const Control c : {Control::C1Result, Control::C2Result}) {
        const QString text = form_->findChild<QLabel*>(RowOf(c).name.toString())->text();
        if (!HasWords(report, u"finestra principale "_s + text + u" pF"_s)) {
            missing << u"main window: "_s + text;
        }
    }
    // The travel as typed.
    for (const QString& trimmer : {u"C1"_s, u"C2"_s}) {
        // The limits are read back from the boxes, so all the digits typed above must reach the
        // report: boxes holding 20 and 80 call for "Corsa di C1: 20–80 pF."
        const QString text = u"Corsa di %1: %2–%3 pF."_s.arg(
            trimmer, box(trimmer + u"Min"_s)->text(), box(trimmer + u"Max"_s)->text());
        if (!HasWords(report, text)) {
            missing << text;
        }
    }
    // Each file at f as the transistor window describes it: its S, impedance and stability.
    const TransistorDialog& dialog = *form_->transistors().dialog();
    for (const DeviceSide side : {DeviceSide::Q1Output, DeviceSide::Q2Input}) {
        int described = 0;
        for (const QString& line : dialog.reportText(side).split(u'\n')) {
            if (line.startsWith(u"S a "_s) || line.startsWith(u"Zout = "_s) ||
                line.startsWith(u"Zin = "_s) || line.contains(u" MHz: K = "_s)) {
                ++described;
                if (!HasWords(report, line)) {
                    missing << u"transistor window: "_s + line;
                }
            }
        }
        // One line each for S, impedance and stability. If the dialog's wording changed, the
        // filter above would match fewer lines and the test would otherwise pass without checking
        // them.
        if (described != 3) {
            missing << u"transistor window: %1 lines on the file at f"_s.arg(described);
        }
    }
    // The real parts as applied: each one's Q, each choke's resonance.
    for (const QLineEdit* typed :
         window_->findChild<QWidget*>(u"partsPanel"_s)->findChildren<QLineEdit*>()) {
        const QString name = typed->accessibleName();
        // The last word of the accessible name, then the typed value: a name ending in "L" with
        // 120 typed gives "L 120", and "L 120 MHz" if the box is a resonance. Empty boxes are
        // skipped.
        const QString text = name.mid(name.lastIndexOf(u' ') + 1) + u' ' + typed->text() +
                             (typed->objectName().startsWith(u"srf_"_s) ? u" MHz"_s : u""_s);
        if (!typed->text().isEmpty() && !HasWords(report, text)) {
            missing << name + u": "_s + text;
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}

// A report of an analysis whose inputs changed says so, as the window does.
void TestExportRecord::staleReportSaysSo() {
    if (PdfToText().isEmpty()) {
        QSKIP("pdftotext is missing (Debian package poppler-utils)");
    }
    // Changes an input without running the analysis again, so the window keeps its old results and
    // must mark them.
    form_->setBoxText(Control::LBox, u"9.5"_s);
    QVERIFY(window_->isOutOfDate());
    const QString stale = label(u"Analisi non aggiornata"_s);
    // An empty text would make the search in the report meaningless.
    QVERIFY(!stale.isEmpty());
    const QString report = Words(ExportedReportText(*window_, dir_.filePath(u"rapporto.pdf"_s)));
    QVERIFY2(HasWords(report, stale), qPrintable(report.left(800)));
}

// Creates the QApplication that the widgets need and runs the private slots in the order they are
// declared.
QTEST_MAIN(TestExportRecord)
#include "test_exportrecord.moc"
