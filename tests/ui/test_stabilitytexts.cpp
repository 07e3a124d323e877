// The stability panel's texts and figures, straight from the widget-free view: which devices get
// circles, the chain's verdict with what it leaves out, the region over the travel or why there
// is none, the cure's lines, and the plane's circle, whose points reach |Γ| = 1 there.

#include "calc/circuit.h"
#include "calc/response.h"
#include "design/chainrecord.h"
#include "tests/touchstone/devices.h"
#include "touchstone/twoport.h"
#include "ui/stabilitytexts.h"

#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace tarvosel;

namespace {

NetworkData FileOf(int kind) {
    NetworkData data;
    data.ports = 2;
    for (double f = 100; f <= 500; f += 10) {
        data.fHz.push_back(f * 1e6);
        data.s.push_back(kind == 1 ? testing::StableDevice(f) : testing::UnstableDevice(f));
    }
    return data;
}

Design Example() {
    const Q1Parameters q1{Q1Model::Parallel, 20.3, 12.9, 1, 0};
    const MatchResult m = MatchC1C2(q1, 6, 300, 50, 30, 9.4, 1.6, 5.2);
    return DesignOf(q1, 6, 300, 50, 30, 9.4, 1.6, 5.2, m);
}

} // namespace

class TestStabilityTexts : public QObject {
    Q_OBJECT

private slots:
    void view_data();
    void view();
};

void TestStabilityTexts::view_data() {
    QTest::addColumn<int>("q1"); // 0: no file, 1: stable, 2: potentially unstable
    QTest::addColumn<int>("q2");
    QTest::addColumn<bool>("travel");
    QTest::addColumn<int>("plane"); // StabilityPlane
    QTest::addColumn<int>("circleLines");
    QTest::addColumn<int>("cureLines");
    QTest::addColumn<QString>("travelStart");
    QTest::newRow("no files") << 0 << 0 << false << 0 << 0 << 0 << QString();
    QTest::newRow("both, no travel")
        << 2 << 1 << false << 0 << 2 << 1 << u"La stabilità sulla corsa vuole"_s;
    QTest::newRow("both, travel, Q2's plane")
        << 2 << 2 << true << 1 << 2 << 2 << u"Nella corsa di C1 e C2"_s;
    QTest::newRow("Q2 only") << 0 << 2 << true << 1 << 1 << 1 << u"Nella corsa di C1 e C2"_s;
    QTest::newRow("stable Q1 only")
        << 1 << 0 << false << 0 << 1 << 0 << u"La stabilità sulla corsa vuole"_s;
}

void TestStabilityTexts::view() {
    QFETCH(int, q1);
    QFETCH(int, q2);
    QFETCH(bool, travel);
    QFETCH(int, plane);
    QFETCH(int, circleLines);
    QFETCH(int, cureLines);
    QFETCH(QString, travelStart);
    const Design d = Example();
    const NetworkData file1 = FileOf(q1), file2 = FileOf(q2);
    ChainInputs in;
    in.q1 = q1 ? std::make_shared<const NetworkData>(file1) : nullptr;
    in.q2 = q2 ? std::make_shared<const NetworkData>(file2) : nullptr;
    std::array<std::optional<Travel>, 2> ranges;
    if (travel) {
        ranges = {Travel{0.8 * d.C1, 1.5 * d.C1}, Travel{0.8 * d.C2, 1.5 * d.C2}};
    }
    const auto chosen = StabilityPlane(plane);
    // A map of 3 × 3 at 0.5, 1 and 1.5 times C1 and C2.
    const ChainRecord chain = EvaluateChain(
        in, d, {.band = {{250, 350}}, .mapSpan = 0.5, .mapSide = 3, .travel = ranges});
    const StabilityView view = StabilityViewOf(chain, chosen);
    QCOMPARE(view.shown, q1 != 0 || q2 != 0);
    if (!view.shown) {
        return;
    }
    QCOMPARE(view.circles.size(), circleLines);
    QVERIFY2(view.check.contains(u"Non valutato sotto "_s), qPrintable(view.check));
    QVERIFY2(view.travel.startsWith(travelStart), qPrintable(view.travel));
    QCOMPARE(view.cure.size(), cureLines);
    for (const QString& line : view.cure) {
        QVERIFY2(line.contains(u"in serie almeno"_s) && line.contains(u"in parallelo al più"_s),
                 qPrintable(line));
    }
    // On the map: NaN outside the travel, 0 or 1 inside; none without a travel.
    QCOMPARE(view.stableOnMap.size(), travel ? std::size_t(9) : std::size_t(0));
    if (travel) {
        QVERIFY(std::isnan(view.stableOnMap[0]) && !std::isnan(view.stableOnMap[4]));
    }
    QVERIFY(view.planeCaption.startsWith(QString::fromUtf16(StabilityPlaneNames[plane])));
    QVERIFY(!view.presented.empty());
    // The plane's circle: |Γin| of Q1 or |Γout| of Q2 is 1 on it.
    const NetworkData* device = chosen == StabilityPlane::Q1Load ? in.q1.get() : in.q2.get();
    QCOMPARE(view.circle.empty(), device == nullptr);
    if (device) {
        const TwoPortS s = SAt(*device, d.f * 1e6).s;
        for (const QPointF& p : view.circle) {
            const Complex g(p.x(), p.y());
            const double reached =
                std::abs(chosen == StabilityPlane::Q1Load ? GammaIn(s, g) : GammaOut(s, g));
            QVERIFY2(std::fabs(reached - 1) < 1e-10, qPrintable(QString::number(reached)));
        }
    }
}

QTEST_APPLESS_MAIN(TestStabilityTexts)
#include "test_stabilitytexts.moc"
