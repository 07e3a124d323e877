// The stability panel itself: shown only with a two-port file, its labels the widget-free view's
// texts, the plane's choice followed, and its section in the report; nothing of a design left
// once a design without files follows. It and the chain panel show the evaluation's chain as it
// is, computing nothing of their own.

#include "calc/circuit.h"
#include "calc/response.h"
#include "design/chainrecord.h"
#include "tests/touchstone/devices.h"
#include "ui/analysis.h"
#include "ui/chainpanel.h"
#include "ui/reportsections.h"
#include "ui/stabilitypanel.h"
#include "ui/stabilitytexts.h"
#include "ui/valuelabel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tarvosel;

// Each slot builds its own records and panels, so neither test depends on the other having run.
class TestStabilityPanel : public QObject {
    Q_OBJECT

private slots:
    // Takes one panel through its states in order: unstable Q1 file, other plane, altered file, no
    // record. Later steps reuse the same widget, so they also check that an update replaces what
    // the former one left.
    void followsTheDesignAndItsFiles();
    void panelsShowTheRecordAsItIs();
};

namespace {

// Samples the device from 100 to 500 MHz in steps of 10, both ends included: 41 points. The device
// function takes MHz while the file holds Hz, so 300 is stored as 3e8.
NetworkData FileOf(TwoPortS (*device)(double)) {
    NetworkData file;
    file.ports = 2;
    for (double f = 100; f <= 500; f += 10) {
        file.fHz.push_back(f * 1e6);
        file.s.push_back(device(f));
    }
    return file;
}

// The match and the design take the same figures; changing one list alone would pair the design
// with a match worked out for another.
Design Example() {
    const Q1Parameters q1{Q1Model::Parallel, 20.3, 12.9, 1, 0};
    return DesignOf(q1, 6, 300, 50, 30, 9.4, 1.6, 5.2,
                    MatchC1C2(q1, 6, 300, 50, 30, 9.4, 1.6, 5.2));
}

// The band of 240 to 360 MHz lies around the example's 300 MHz and inside the range FileOf
// samples.
std::shared_ptr<const ChainRecord> ChainOf(const ChainInputs& in, const Design& d) {
    return std::make_shared<const ChainRecord>(
        EvaluateChain(in, d, {.band = {{240, 360}}, .mapSpan = 0.2}));
}

} // namespace

void TestStabilityPanel::followsTheDesignAndItsFiles() {
    const NetworkData file = FileOf(testing::UnstableDevice);
    const Design d = Example();
    ChainInputs in;
    in.q1 = std::make_shared<const NetworkData>(file);
    AnalysisWindow window;
    QVERIFY(window.findChild<QWidget*>(QString::fromLatin1(StabilityPanelName)));
    // Built without a parent, so the unique_ptr is the sole owner. It is declared after the window
    // and is therefore destroyed before it.
    std::unique_ptr<QWidget> panel(BuildStabilityPanel(nullptr, window));
    const std::shared_ptr<const ChainRecord> chain = ChainOf(in, d);
    UpdateStabilityPanel(panel.get(), chain);
    // A widget without a parent starts out hidden, so this holds only once something has shown it.
    QVERIFY(!panel->isHidden());
    const StabilityView view = StabilityViewOf(*chain, StabilityPlane::Q1Load);
    // Every minus of a number shown as the minus sign.
    const QString circles = panel->findChild<QLabel*>(u"stabilityCircles"_s)->text();
    QCOMPARE(panel->findChild<QLabel*>(u"stabilityCheck"_s)->text(), DisplayedText(view.check));
    QCOMPARE(circles, DisplayedText(view.circles.join(u'\n')));
    QVERIFY(panel->findChild<QLabel*>(u"stabilityCure"_s)->text().contains(u"Q1, all'uscita"_s));
    auto* plane = panel->findChild<QComboBox*>(u"stabilityPlane"_s);
    QCOMPARE(plane->count(), 2);
    QCOMPARE(plane->itemText(1), u"piano di Q2"_s);
    plane->setCurrentIndex(1);
    QVERIFY(!panel->isHidden());

    // A cast across from QWidget: it succeeds only if the panel's real class also derives from
    // ReportSource. The pointer owns nothing and is used again after the last update, while the
    // panel still lives.
    const auto* source = dynamic_cast<const ReportSource*>(panel.get());
    QVERIFY(source);
    const ReportPart part = source->reportPart();
    QCOMPARE(part.sections.size(), std::size_t(1));
    QCOMPARE(part.sections.front().title, u"Stabilità della catena"_s);
    QCOMPARE(part.sections.front().figures.size(), std::size_t(2));

    // S11, S12 and S22 turned round: the same stability, the circles' centres mirrored to
    // negative real parts, shown with the minus sign.
    NetworkData mirrored = file;
    for (TwoPortS& s : mirrored.s) {
        s = {-s.s11, s.s21, -s.s12, -s.s22};
    }
    in.q1 = std::make_shared<const NetworkData>(mirrored);
    UpdateStabilityPanel(panel.get(), ChainOf(in, d));
    const QString shown = panel->findChild<QLabel*>(u"stabilityCircles"_s)->text();
    QVERIFY2(shown.contains(u"centro \u2212"_s), qPrintable(shown));
    for (const QLabel* label : panel->findChildren<QLabel*>()) {
        // Matches a hyphen before a digit or point, at the start or after a non-word character:
        // "centro -0.5" fails, a hyphen inside a word passes.
        QVERIFY2(!QRegularExpression(u"(^|\\W)-[0-9.]"_s).match(label->text()).hasMatch(),
                 qPrintable(label->text()));
    }

    UpdateStabilityPanel(panel.get(), nullptr);
    QVERIFY(panel->isHidden());
    QVERIFY(source->reportPart().sections.empty());
}

// Figures no evaluation gives, put into the record: both panels show them, where a panel that
// computed its own would show the files' figures.
void TestStabilityPanel::panelsShowTheRecordAsItIs() {
    const NetworkData unstable = FileOf(testing::UnstableDevice);
    const NetworkData stable = FileOf(testing::StableDevice);
    const Design d = Example();
    ChainInputs in;
    in.q1 = std::make_shared<const NetworkData>(unstable);
    in.q2 = std::make_shared<const NetworkData>(stable);
    in.q1Name = "q1.s2p";
    in.q2Name = "q2.s2p";
    // The record is shared as const, so the figures are changed in a copy, which is wrapped again
    // below.
    ChainRecord chain = *ChainOf(in, d);
    // QVERIFY leaves the test on failure, so the lines below never reach into an empty cure.
    QVERIFY(chain.chain && chain.atF.ok && chain.cures[0] && chain.cures[0]->cure.needed);
    QVERIFY(chain.cures[0]->cure.series.found);
    // A plain power ratio: 10·log10(1000) = 30, the 30 dB looked for in the chain panel. The 43.5
    // of the rematched chain below is already in dB and appears unchanged.
    chain.atF.gtChain = 1000;
    chain.circles[0]->source.radius = 0.123456;
    chain.check.unstable = {{271.5, 288.25}};
    chain.cures[0]->cure.series.ohm = 7.75;
    chain.cures[0]->series = RematchedChain{43.5, std::nullopt};
    chain.devices[0]->text = "Q1 come registrato";
    const auto record = std::make_shared<const ChainRecord>(chain);

    AnalysisWindow window;
    std::unique_ptr<QWidget> stability(BuildStabilityPanel(nullptr, window));
    UpdateStabilityPanel(stability.get(), record);
    const auto text = [](const QWidget* panel, const char16_t* name) {
        return panel->findChild<QLabel*>(QString::fromUtf16(name))->text();
    };
    QVERIFY2(text(stability.get(), u"stabilityCircles").contains(u"raggio 0.123456"_s),
             qPrintable(text(stability.get(), u"stabilityCircles")));
    QVERIFY2(text(stability.get(), u"stabilityCheck").contains(u"271.5"_s),
             qPrintable(text(stability.get(), u"stabilityCheck")));
    QVERIFY2(text(stability.get(), u"stabilityCure")
                 .contains(u"in serie almeno 7.75 Ω (GT della catena a f 43.5 dB"_s),
             qPrintable(text(stability.get(), u"stabilityCure")));
    QVERIFY(stability->findChild<QPushButton*>(u"applyStabilizer"_s)->text().endsWith(u"7.75 Ω"_s));

    std::unique_ptr<QWidget> chainPanel(BuildChainPanel(nullptr, window));
    // The limits repeat the band ChainOf evaluated, so panel and record speak of the same one.
    UpdateChainPanel(chainPanel.get(), d, 240, 360, record);
    QCOMPARE(text(chainPanel.get(), u"chainGt"), u"GT della catena a 300 MHz: 30 dB"_s);
    const ReportPart part = dynamic_cast<const ReportSource*>(chainPanel.get())->reportPart();
    // Emptiness is tested first because front() on an empty vector is undefined.
    QVERIFY(!part.sections.empty() &&
            part.sections.front().lines.contains(u"Q1 come registrato"_s));
}

// Widgets need a QApplication, which this macro creates before running the slots.
QTEST_MAIN(TestStabilityPanel)
#include "test_stabilitypanel.moc"
