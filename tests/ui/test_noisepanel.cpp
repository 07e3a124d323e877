// The noise panel and the transistor window's noise line: the texts are the library's figures,
// the panel shows the record's noise and nothing of its own, the choice moves every figure to
// the chosen match, the panel stays away without Q2's noise, and the report carries what the
// panel shows.

#include "calc/circuit.h"
#include "calc/response.h"
#include "design/noiserecord.h"
#include "design/record.h"
#include "plot/figures.h"
#include "tests/calc/design_cases.h"
#include "touchstone/chainnoise.h"
#include "touchstone/device.h"
#include "touchstone/touchstone.h"
#include "ui/analysis.h"
#include "ui/noisepanel.h"
#include "ui/noisetexts.h"
#include "ui/reportsections.h"
#include "ui/valuelabel.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <optional>

using namespace tarvosel;
using namespace Qt::StringLiterals;

// Parses small Touchstone texts into device data, evaluates the noise of a matched design with
// them, and compares the Italian texts and plots with figures computed directly from the
// calculation library. Two tests build a real panel, push evaluated records into it with
// UpdateNoisePanel, and read its labels, chart and report part back. The other three work on text
// alone, through NoiseViewOf or DeviceNoiseText, without a window. Qt Test runs those three once
// per row of the slot named with the _data suffix, and QFETCH finds each value by its column name,
// so the names and types in each pair must agree.
class TestNoisePanel : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void panelFollowsTheChoice();
    void panelRendersTheRecord();
    void deviceLine_data();
    void deviceLine();
    void deviceLineDigits_data();
    void deviceLineDigits();
};

namespace {

// Ends in a newline so that noise rows can be appended directly. Those rows start at 400 MHz,
// below the last network row at 550, and that step back in frequency is how Touchstone marks the
// start of noise data.
const std::string Network = "# MHz S MA R 50\n"
                            "400 0.35 -90 2.4 70 0.04 50 0.38 -50\n"
                            "470 0.34 -96 2.3 64 0.042 48 0.37 -53\n"
                            "550 0.33 -102 2.2 58 0.044 46 0.36 -56\n";
const std::string Noise = "400 0.9 0.42 60 0.24\n500 1.1 0.40 75 0.23\n550 1.2 0.39 82 0.22\n";

// A failed parse is only logged, and whatever data came back is still returned, so a typo in a
// fixture shows as a warning followed by failing checks in the caller.
NetworkData Read(const std::string& text) {
    const ReadOutcome r = ReadTouchstone(text, 2);
    if (!r.ok) {
        qWarning("%s", r.message.c_str());
    }
    return r.data;
}

// The losses are set after the match is made, so C1 and C2 stay as MatchedDesign gave them. A
// default PartQ stands for ideal parts.
Design Matched(const PartQ& losses) {
    Design d = testing::MatchedDesign(testing::ParallelDefaults);
    d.losses = losses;
    return d;
}

const PartQ Typical{100, 100, 1000, 400, 400, 100};

// Expected numbers go through the library's own formatter, so the checks compare digit for digit
// what the texts should print.
QString Six(double v) {
    return QString::fromStdString(SixDigits(v));
}

} // namespace

void TestNoisePanel::texts_data() {
    QTest::addColumn<bool>("lossy");
    QTest::addColumn<bool>("q1Noise");
    QTest::addColumn<double>("fMHz");
    QTest::addColumn<double>("qC"); // C's Q among the lossy parts
    QTest::newRow("ideal parts, Q1 with noise") << false << true << 470.0 << Typical.C;
    QTest::newRow("lossy parts, Q1 with noise") << true << true << 470.0 << Typical.C;
    QTest::newRow("lossy parts, Q1 without noise") << true << false << 470.0 << Typical.C;
    // 552 MHz is past the last row, 550, of both the network and the noise block. The test
    // recognises this case by the frequency itself, so another out-of-range row must also lie
    // above 550.
    QTest::newRow("f beyond the noise block") << false << true << 552.0 << Typical.C;
    // A part's loss falls as its Q rises, so this Q leaves C a share small enough that general
    // number formatting would switch to an exponent.
    QTest::newRow("C all but lossless: a tiny share") << true << true << 470.0 << 1e12;
}

void TestNoisePanel::texts() {
    QFETCH(bool, lossy);
    QFETCH(bool, q1Noise);
    QFETCH(double, fMHz);
    QFETCH(double, qC);
    const NetworkData q2 = Read(Network + Noise);
    const NetworkData q1 = Read(q1Noise ? Network + Noise : Network);
    PartQ q = Typical;
    q.C = qC;
    Design d = Matched(lossy ? q : PartQ{});
    d.f = fMHz;
    // Holds pointers to q1 and q2, so both must outlive it.
    const NoiseDevices devices{&q1, {0, 0}, &q2, {0, 0}};
    const NoiseRecord record = EvaluateNoise(d, devices, std::nullopt);
    // Index 0 is the design as it stands; the matches follow it.
    const NoiseView view = NoiseViewOf(record, 0);
    // Out of range there is a message and no figures, so the remaining checks don't apply.
    if (fMHz > 550) {
        QVERIFY(!view.shown);
        QVERIFY2(view.message.contains(u"il programma non estrapola il rumore"_s),
                 qPrintable(view.message));
        return;
    }
    QVERIFY(view.shown);
    const ChainNoise n = ChainNoiseAt(d, devices, d.f);
    const QString atF = view.atF.join(u'\n');
    QVERIFY2(atF.contains(u"NF di rete e Q2 dall'uscita di Q1 = "_s +
                          Six(NoiseFigureDb(n.through.fNetworkQ2)) + u" dB."_s),
             qPrintable(atF));
    // Comparing with the flag checks both ways: the chain's figure must appear when Q1 has noise
    // data and must be absent when it has none.
    QCOMPARE(atF.contains(u"NF della catena Q1 – rete – Q2 = "_s + Six(NoiseFigureDb(n.fChain))),
             q1Noise);
    QCOMPARE(atF.contains(u"La rete è senza perdite"_s), !lossy);
    // One choice for the design and one per match; each match named with its figure.
    const NoiseMatches matches = SolveNoiseMatches(d, devices);
    QCOMPARE(view.choices.size(), qsizetype(matches.matches.size() + 1));
    QCOMPARE(qsizetype(record.choices.size()), view.choices.size());
    for (std::size_t i = 0; i < matches.matches.size(); ++i) {
        // This list has no entry for the design itself, so its index i is the solver's match i,
        // while the same match is choice i + 1.
        QVERIFY2(view.matches[qsizetype(i)].contains(u"C1 = "_s + Six(matches.matches[i].C1)),
                 qPrintable(view.matches[qsizetype(i)]));
    }
    // A lossless network adds no noise, so the minimum is where Q2 sees Zopt. With losses the
    // network's own noise also depends on the match, and the minimum moves away.
    QVERIFY(view.matches.last().contains(lossy ? u"non è l'adattamento a Zopt"_s
                                               : u"il minimo è l'adattamento a Zopt"_s));
    // The six parts, Q1 where it has noise data, Q2.
    QCOMPARE(view.budget.size(), qsizetype(6 + (q1Noise ? 1 : 0) + 1));
    QCOMPARE(view.budget.front().contains(u"potenza persa"_s), true);
    // Every share in plain digits, however small.
    for (const QString& line : view.budget) {
        // A digit followed by e, as in 1e-05, is what scientific notation would leave in the text.
        QVERIFY2(!QRegularExpression(u"[0-9]e"_s).match(line).hasMatch(), qPrintable(line));
    }
    if (qC > 1e6) {
        // C is at index 2 both in the record's shares and in the budget lines. A share of 0.00001,
        // for instance, is below the limit and must read "0.00001", which begins with the expected
        // "0.0000".
        QVERIFY2(record.choices.front().budget.partPercent[2] < 1e-4, qPrintable(view.budget[2]));
        QVERIFY2(view.budget[2].startsWith(u"C: 0.0000"_s), qPrintable(view.budget[2]));
    }
}

namespace {

// The window's evaluation of one design, with the noise of the devices given.
std::shared_ptr<const DesignRecord> Evaluated(const Design& d, const NoiseDevices& devices) {
    Matches roots;
    roots.first = d;
    DesignRecord record = EvaluateBuilt(roots, roots, {.mapSpan = 0.2});
    // Adds the noise to the record in place, so it has to run before the record is moved into a
    // pointer to const.
    EvaluateNoise(record, devices);
    return std::make_shared<const DesignRecord>(std::move(record));
}

} // namespace

void TestNoisePanel::panelFollowsTheChoice() {
    // Static, so the addresses handed out through NoiseDevices stay valid for the rest of the run.
    static const NetworkData q1 = Read(Network + Noise), q2 = Read(Network + Noise),
                             quiet = Read(Network);
    AnalysisWindow window;
    QVERIFY(window.findChild<QWidget*>(QString::fromLatin1(NoisePanelName)));
    // Built without a parent, so the unique_ptr owns it. Declared after the window, it is
    // destroyed before it.
    std::unique_ptr<QWidget> panel(BuildNoisePanel(nullptr, window));
    const Design d = Matched(Typical);
    const NoiseDevices devices{&q1, {0, 0}, &q2, {0, 0}};
    const std::shared_ptr<const DesignRecord> record = Evaluated(d, devices);
    QVERIFY(record->noise && record->noise->figures);
    UpdateNoisePanel(panel.get(), record);
    QVERIFY(!panel->isHidden());
    auto* choice = panel->findChild<QComboBox*>(u"noiseChoice"_s);
    auto* atF = panel->findChild<QLabel*>(u"noiseAtF"_s);
    QVERIFY(choice && atF);
    // Every minus of a number shown as the minus sign.
    const QString plain = NoiseViewOf(*record->noise, 0).atF.join(u'\n');
    QCOMPARE(atF->text(), DisplayedText(plain));
    for (const QLabel* label : panel->findChildren<QLabel*>()) {
        // Looks for an ASCII hyphen before a digit or point, at the start or after a non-word
        // character: " -0.5" is caught, while the hyphen in "2-3" is not.
        QVERIFY2(!QRegularExpression(u"(^|\\W)-[0-9.]"_s).match(label->text()).hasMatch(),
                 qPrintable(label->text()));
    }
    QVERIFY(choice->count() >= 3);
    // Changing the index is the only trigger here: the panel must refresh itself through the combo
    // box's signal, without another UpdateNoisePanel.
    choice->setCurrentIndex(choice->count() - 1); // the minimum
    const NoiseView minimum = NoiseViewOf(*record->noise, choice->count() - 1);
    QCOMPARE(atF->text(), DisplayedText(minimum.atF.join(u'\n')));
    // Refreshing the texts must not refill the list in a way that resets the choice.
    QCOMPARE(choice->currentIndex(), choice->count() - 1);

    // Points into the same panel object, so it stays usable after the later update, as long as the
    // panel lives.
    const auto* source = dynamic_cast<const ReportSource*>(panel.get());
    QVERIFY(source);
    const ReportPart part = source->reportPart();
    QCOMPARE(part.sections.size(), std::size_t(1));
    QCOMPARE(part.sections.front().title, u"Rumore della catena"_s);
    QCOMPARE(part.sections.front().figures.size(), std::size_t(4));
    QVERIFY(part.sections.front().lines.front().contains(u"il minimo della cifra di rumore"_s));

    // No noise block: no panel.
    UpdateNoisePanel(panel.get(), Evaluated(d, {&q1, {0, 0}, &quiet, {0, 0}}));
    QVERIFY(panel->isHidden());
    QVERIFY(source->reportPart().sections.empty()); // nothing left of the last design's noise
}

// The panel shows the record's figures, not figures of its own: a record whose noise says
// otherwise than the devices would is shown as it says.
void TestNoisePanel::panelRendersTheRecord() {
    static const NetworkData q2 = Read(Network + Noise);
    const Design d = Matched(Typical);
    std::shared_ptr<const DesignRecord> evaluated = Evaluated(d, {nullptr, {0, 0}, &q2, {0, 0}});
    // The evaluated record is const, so its noise is copied, altered, and attached to a copy of
    // the record.
    auto noise = std::make_shared<NoiseRecord>(*evaluated->noise);
    // A noise factor of 2 is 10·log10(2), about 3.01 dB, planted so that a panel recomputing from
    // the devices would show something else.
    noise->choices.front().atF.through.fNetworkQ2 = 2;
    noise->circles.front() = Circle{{0.25, -0.5}, 0.125};
    auto record = std::make_shared<DesignRecord>(*evaluated);
    record->noise = noise;

    AnalysisWindow window;
    std::unique_ptr<QWidget> panel(BuildNoisePanel(nullptr, window));
    UpdateNoisePanel(panel.get(), record);
    const auto* atF = panel->findChild<QLabel*>(u"noiseAtF"_s);
    QVERIFY(atF);
    QVERIFY2(atF->text().contains(u"NF di rete e Q2 dall'uscita di Q1 = "_s +
                                  Six(NoiseFigureDb(2)) + u" dB."_s),
             qPrintable(atF->text()));
    const auto* smith = panel->findChild<plot::SmithChart*>(u"noiseSmith"_s);
    QVERIFY(smith && !smith->comparisonTrace().empty());
    // The trace starts at the circle's rightmost point: centre 0.25 plus radius 0.125 gives 0.375,
    // at the centre's height of -0.5.
    QCOMPARE(smith->comparisonTrace().front(), QPointF(0.375, -0.5));
}

void TestNoisePanel::deviceLine_data() {
    QTest::addColumn<bool>("noise");
    QTest::addColumn<double>("fMHz");
    QTest::addColumn<bool>("source");
    QTest::addColumn<QString>("says");
    QTest::newRow("with the design's source") << true << 470.0 << true << u"NF = "_s;
    QTest::newRow("parameters alone") << true << 470.0 << false << u"Γopt = "_s;
    QTest::newRow("no noise block")
        << false << 470.0 << false << u"Nessun dato di rumore nel file."_s;
    // 390 MHz lies below the first noise row at 400, the opposite end from the out-of-range row in
    // texts_data.
    QTest::newRow("beyond the block") << true << 390.0 << false << u"non estrapola"_s;
}

void TestNoisePanel::deviceLine() {
    QFETCH(bool, noise);
    QFETCH(double, fMHz);
    QFETCH(bool, source);
    QFETCH(QString, says);
    const NetworkData data = Read(noise ? Network + Noise : Network);
    const Complex zs(50, 0);
    const QString text = DeviceNoiseText(data, fMHz, source ? std::optional(zs) : std::nullopt);
    QVERIFY2(text.contains(says), qPrintable(text));
    if (source) {
        // NoiseAt takes hertz, whereas DeviceNoiseText takes megahertz.
        const NoiseParametersAt at = NoiseAt(data, fMHz * 1e6);
        QVERIFY2(text.contains(u"NF = "_s + Six(NoiseFigureDb(NoiseFactor(at.p, zs))) + u" dB"_s),
                 qPrintable(text));
    }
    // "NFmin = " does not contain "NF = ", so this can demand that the figure be absent when no
    // source is given.
    QCOMPARE(text.contains(u"NF = "_s), source);
}

void TestNoisePanel::deviceLineDigits_data() {
    QTest::addColumn<double>("fMHz");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("gamma");
    // Seven digits tell the file's own figure from a six-digit one, which would read 0.912346.
    QTest::newRow("a row of seven digits")
        << 400.0 << u"NFmin = 0.9123456 dB, Zopt = "_s << u"Γopt = 0.4213579∠60.12345° a 50 Ω"_s;
    QTest::newRow("a row of two digits") << 500.0 << u"NFmin = 1.1 dB"_s << u"Γopt = 0.4∠75°"_s;
    // Halfway in Γopt's real and imaginary parts, NFmin halfway in dB.
    QTest::newRow("between rows") << 450.0 << u"NFmin = 1.00617 dB"_s
                                  << u"Γopt = 0.407225∠67.3672°"_s;
}

// Γopt and NFmin at one of the file's noise rows read as the file wrote them, not as their
// round trip through Zopt, in the transistor window and on the panel; between rows at six
// significant digits.
void TestNoisePanel::deviceLineDigits() {
    QFETCH(double, fMHz);
    QFETCH(QString, says);
    QFETCH(QString, gamma);
    const NetworkData data =
        Read(Network + "400 0.9123456 0.4213579 60.12345 0.24\n500 1.1 0.40 75 0.23\n");
    const QString text = DeviceNoiseText(data, fMHz, std::nullopt);
    QVERIFY2(text.contains(says), qPrintable(text));
    QVERIFY2(text.contains(gamma), qPrintable(text));
    Design d = Matched(PartQ{});
    d.f = fMHz;
    // Q1 is left out, since Q2's noise is enough for the view.
    const NoiseView view =
        NoiseViewOf(EvaluateNoise(d, {nullptr, {0, 0}, &data, {0, 0}}, std::nullopt), 0);
    QVERIFY2(view.shown, qPrintable(view.message));
    QVERIFY2(view.atF.front().contains(says), qPrintable(view.atF.front()));
}

// Creates the QApplication that the widgets need. The moc output is included below because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestNoisePanel)
#include "test_noisepanel.moc"
