// Numbers as a window shows them, with the minus sign U+2212, and as a copy gives them back:
// with '-', so that a value pasted into a box reads as the box reads numbers.

#include "fieldtext/fieldtext.h"
#include "ui/valuelabel.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tarvosel;

class TestValueLabel : public QObject {
    Q_OBJECT

private slots:
    void displayed_data();
    void displayed();
    void copyReadsBack();
};

void TestValueLabel::displayed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a number's minus") << u"-3"_s << u"−3"_s;
    QTest::newRow("after a space and a bracket")
        << u"da -4.82 % a +4.83 % (-0.0465 pF)"_s << u"da −4.82 % a +4.83 % (−0.0465 pF)"_s;
    QTest::newRow("after an equals sign, before a point") << u"x =-.5"_s << u"x =−.5"_s;
    QTest::newRow("the main window's exponent stays")
        << u"C1 48.45E-01 pF"_s << u"C1 48.45E-01 pF"_s;
    QTest::newRow("a hyphen between names stays")
        << u"Q1-Q2, non-lineare"_s << u"Q1-Q2, non-lineare"_s;
    QTest::newRow("between digits it is no minus") << u"2-6"_s << u"2-6"_s;
    QTest::newRow("a lone dash stays") << u"a - b, fine -"_s << u"a - b, fine -"_s;
}

void TestValueLabel::displayed() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(DisplayedText(text), shown);
    QCOMPARE(CopiedText(DisplayedText(text)), text);
}

// Ctrl+C on a selected number gives the text with '-', which the boxes read as the number shown.
void TestValueLabel::copyReadsBack() {
    QWidget window;
    QLabel* label = CopyableValue(u"Valore"_s, &window);
    SetValueText(label, u"Xin -30.9313 Ω"_s);
    QCOMPARE(label->text(), u"Xin −30.9313 Ω"_s);
    QCOMPARE(label->accessibleDescription(), label->text());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    label->setFocus();
    label->setSelection(4, 8);
    QCOMPARE(label->selectedText(), u"−30.9313"_s);
    QApplication::clipboard()->clear();
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    QCOMPARE(copied, u"-30.9313"_s);
    QCOMPARE(ReadNumber(copied), -30.9313);
}

QTEST_MAIN(TestValueLabel)
#include "test_valuelabel.moc"
