// Windows open inside the screen, beside the main window where there is room: on a 1366 × 768
// screen at 100 % and on a 2560 × 1600 one at 200 % (1280 × 800 logical pixels) as on wider
// ones. The panels scroll, so a window no larger than the screen keeps every button in reach.

#include "ui/analysis.h"
#include "ui/analysislink.h"
#include "ui/form1.h"
#include "ui/transistordialog.h"

#include <QRect>
#include <QSize>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvosel;

class TestPlacement : public QObject {
    Q_OBJECT

private slots:
    void besideTheMainWindow_data();
    void besideTheMainWindow();
    void keptInsideTheScreen_data();
    void keptInsideTheScreen();
    void windowsFitTheSmallestScreens();
};

void TestPlacement::besideTheMainWindow_data() {
    QTest::addColumn<QRect>("room"); // the screen's available area, logical pixels
    QTest::addColumn<QRect>("main");
    QTest::addColumn<bool>("beside");
    const QRect main(0, 0, 928, 560);
    QTest::newRow("1366 × 768 at 100 %: over it") << QRect(0, 0, 1366, 738) << main << false;
    QTest::newRow("2560 × 1600 at 200 %: over it")
        << QRect(0, 0, 1280, 770) << main.translated(100, 50) << false;
    QTest::newRow("1920 × 1080: to its right") << QRect(0, 0, 1920, 1050) << main << true;
    QTest::newRow("at the right edge: to its left")
        << QRect(0, 0, 1920, 1050) << main.translated(992, 0) << true;
    QTest::newRow("a second screen beside")
        << QRect(1920, 0, 2560, 1410) << main.translated(1920, 30) << true;
}

void TestPlacement::besideTheMainWindow() {
    QFETCH(QRect, room);
    QFETCH(QRect, main);
    QFETCH(bool, beside);
    const QSize wanted(960, 900), least(480, 300);
    const QRect place = PlaceBeside(main, wanted, least, room);
    QVERIFY2(
        room.contains(place),
        qPrintable(
            u"%1,%2 %3×%4"_s.arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())));
    QCOMPARE(!place.intersects(main), beside);
    QVERIFY(place.width() >= std::min(least.width(), room.width()));
    QCOMPARE(place.height(), std::min(wanted.height(), room.height() - (place.top() - room.top())));
}

// A window that grew where it stood (the transistor window as a file widens it) moves back
// inside the screen by as little as it takes; one larger than the screen keeps its corner in.
void TestPlacement::keptInsideTheScreen_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("kept");
    QTest::newRow("inside: stays") << QRect(995, 116, 371, 282) << QRect(995, 116, 371, 282);
    QTest::newRow("past the right edge: moves left")
        << QRect(995, 116, 531, 355) << QRect(835, 116, 531, 355);
    QTest::newRow("past the bottom and left: moves up and right")
        << QRect(-20, 600, 500, 300) << QRect(0, 438, 500, 300);
    QTest::newRow("larger than the screen: its top left corner in")
        << QRect(300, 200, 1400, 800) << QRect(0, 0, 1400, 800);
}

void TestPlacement::keptInsideTheScreen() {
    QFETCH(QRect, frame);
    QFETCH(QRect, kept);
    QCOMPARE(KeptInside(frame, QRect(0, 0, 1366, 738)), kept);
}

// The windows need no more than the smallest screens give: their least sizes fit 1280 × 738.
void TestPlacement::windowsFitTheSmallestScreens() {
    const QSize smallest(1280, 738);
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(smallest.expandedTo(form.frameGeometry().size()) == smallest);
    AnalysisWindow analysis;
    analysis.show();
    QVERIFY(QTest::qWaitForWindowExposed(&analysis));
    QVERIFY(smallest.expandedTo(analysis.minimumSizeHint()) == smallest);
    // Wide enough to show the panels whole across, narrower than the smallest screen.
    QVERIFY(analysis.panelsSize().width() > analysis.minimumSizeHint().width());
    QVERIFY(smallest.expandedTo(analysis.panelsSize()) == smallest);
    form.transistors().open();
    TransistorDialog* dialog = form.transistors().dialog();
    QVERIFY(dialog);
    QVERIFY(smallest.expandedTo(dialog->minimumSizeHint()) == smallest);
    QVERIFY(smallest.expandedTo(dialog->size()) == smallest);
}

QTEST_MAIN(TestPlacement)
#include "test_placement.moc"
