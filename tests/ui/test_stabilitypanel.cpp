// The stability panel itself: shown only with a two-port file, its labels the widget-free view's
// texts, the plane's choice followed, and its section in the report; nothing of a design left
// once a design without files follows.

#include "calc/circuit.h"
#include "calc/response.h"
#include "tests/touchstone/devices.h"
#include "ui/analysis.h"
#include "ui/chainpanel.h"
#include "ui/reportsections.h"
#include "ui/stabilitypanel.h"
#include "ui/stabilitytexts.h"
#include "ui/valuelabel.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tarvosel;

class TestStabilityPanel : public QObject {
    Q_OBJECT

private slots:
    void followsTheDesignAndItsFiles();
};

void TestStabilityPanel::followsTheDesignAndItsFiles() {
    NetworkData file;
    file.ports = 2;
    for (double f = 100; f <= 500; f += 10) {
        file.fHz.push_back(f * 1e6);
        file.s.push_back(testing::UnstableDevice(f));
    }
    const Q1Parameters q1{Q1Model::Parallel, 20.3, 12.9, 1, 0};
    const Design d =
        DesignOf(q1, 6, 300, 50, 30, 9.4, 1.6, 5.2, MatchC1C2(q1, 6, 300, 50, 30, 9.4, 1.6, 5.2));
    ChainInputs in;
    in.q1 = std::make_shared<const NetworkData>(file);
    AnalysisWindow window;
    QVERIFY(window.findChild<QWidget*>(QString::fromLatin1(StabilityPanelName)));
    std::unique_ptr<QWidget> panel(BuildStabilityPanel(nullptr, window));
    UpdateStabilityPanel(panel.get(), d, 240, 360, 0.2, in);
    QVERIFY(!panel->isHidden());
    const StabilityView view = StabilityViewOf(d, in, StabilityPlane::Q1Load, 240, 360, {}, {}, {});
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
    UpdateStabilityPanel(panel.get(), d, 240, 360, 0.2, in);
    const QString shown = panel->findChild<QLabel*>(u"stabilityCircles"_s)->text();
    QVERIFY2(shown.contains(u"centro \u2212"_s), qPrintable(shown));
    for (const QLabel* label : panel->findChildren<QLabel*>()) {
        QVERIFY2(!QRegularExpression(u"(^|\\W)-[0-9.]"_s).match(label->text()).hasMatch(),
                 qPrintable(label->text()));
    }

    UpdateStabilityPanel(panel.get(), d, 240, 360, 0.2, ChainInputs{});
    QVERIFY(panel->isHidden());
    QVERIFY(source->reportPart().sections.empty());
}

QTEST_MAIN(TestStabilityPanel)
#include "test_stabilitypanel.moc"
