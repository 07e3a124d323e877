// Numbers as a window shows them, with the minus sign U+2212, and as a copy gives them back:
// with '-', so that a value pasted into a box reads as the box reads numbers.

#include "fieldtext/fieldtext.h"
#include "ui/valuelabel.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tarvosel;

class TestValueLabel : public QObject {
    Q_OBJECT

private slots:
    void displayed_data();
    void displayed();
    void copyReadsBack();
    void linesWrapWhole_data();
    void linesWrapWhole();
};

namespace {

// Counts the requests to lay a widget out again.
class LayoutRequests : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::LayoutRequest ? 1 : 0;
        return false;
    }
};

QString Words(int count, QChar letter) {
    QStringList words;
    for (int i = 0; i < count; ++i) {
        words << QString(6, letter);
    }
    return words.join(u' ');
}

} // namespace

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

void TestValueLabel::linesWrapWhole_data() {
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("laidOut");
    QTest::newRow("as many lines: the label alone repaints") << Words(30, u'b') << false;
    QTest::newRow("more lines: room is asked for") << Words(60, u'c') << true;
    QTest::newRow("fewer lines: room is given back") << Words(5, u'd') << true;
}

// Lines set at every step of a drag wrap at the width they are given and show their whole text;
// a new text lays the window out again only when it needs another number of lines.
void TestValueLabel::linesWrapWhole() {
    QFETCH(QString, next);
    QFETCH(bool, laidOut);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QLabel* label = CopyableLines(u"Righe"_s, *layout, &window);
    layout->addStretch(1);
    window.resize(220, 400);
    SetValueText(label, Words(30, u'a'));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto whole = [&] {
        return label->width() <= window.width() &&
               label->heightForWidth(label->width()) <= label->height();
    };
    QTRY_VERIFY(whole());
    const int lineHeight = label->fontMetrics().height();
    QVERIFY2(label->height() >= 4 * lineHeight, qPrintable(QString::number(label->height())));

    LayoutRequests requests;
    window.installEventFilter(&requests);
    const int before = label->height();
    SetValueText(label, next);
    QTest::qWait(50);
    QCOMPARE(requests.count > 0, laidOut);
    QCOMPARE(label->height() != before, laidOut);
    QVERIFY(whole());
    QCOMPARE(label->text(), next);

    // A hidden line takes no room.
    label->hide();
    QVERIFY(label->parentWidget()->isHidden());
    label->show();
    QVERIFY(!label->parentWidget()->isHidden());
}

QTEST_MAIN(TestValueLabel)
#include "test_valuelabel.moc"
