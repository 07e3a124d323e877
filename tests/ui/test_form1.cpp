/*
 * Drives the real Form1 window through Qt Test and compares it with the control table it is meant
 * to follow: places, kinds, colours, texts, Tab order, accessible names and drawings. A fresh
 * window is built and shown before each data row and destroyed after it, so rows share no window
 * state. Tests reach widgets by object name through control() and reach the form's own setters by
 * key through Key(). To prove that an action changed only what it should, they compare Snapshot()
 * maps taken before and after it. Messages the program would show are collected in messages_
 * instead of opening a box. The exit tests must stay last, because they run the application's
 * event loop to its end.
 */
#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "ui/artwork.h"
#include "ui/controls.h"
#include "ui/form1.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QColor>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSet>
#include <QSignalSpy>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using tarvosel::Control;
using tarvosel::ControlRow;
using tarvosel::Form1;
using tarvosel::Kind;
using tarvosel::Q1Model;

namespace {

// The design files' two buttons and the transistors' one, added beside the table like
// "Analisi…".
const std::array<std::tuple<QStringView, QStringView, tarvosel::Frame>, 3> AddedButtons{{
    {tarvosel::OpenButtonName, tarvosel::OpenButtonText, tarvosel::OpenButtonFrame},
    {tarvosel::SaveButtonName, tarvosel::SaveButtonText, tarvosel::SaveButtonFrame},
    {tarvosel::TransistorButtonName, tarvosel::TransistorButtonText,
     tarvosel::TransistorButtonFrame},
}};

// What each model's switch shows; every other control is never hidden.
const QStringList ParallelOnly{u"Text1"_s,   u"Label1"_s,  u"Label11"_s, u"Text4"_s,
                               u"Label2"_s,  u"Label40"_s, u"Text10"_s,  u"Label55"_s,
                               u"Label56"_s, u"Label7"_s,  u"Label8"_s,  u"Label57"_s};
// A name belongs in at most one of these two lists: visibility() asks ParallelOnly first, so a
// name in both would be expected with the parallel model only. A name in neither is expected to be
// visible under both models.
const QStringList SeriesOnly{u"Text2"_s,  u"Label3"_s, u"Label6"_s, u"Text5"_s,
                             u"Label4"_s, u"Label5"_s, u"Label9"_s, u"Label10"_s};

// The boxes in the order "Azzera" empties them, and the results after them.
const QStringList Boxes{u"Text1"_s, u"Text2"_s, u"Text4"_s,  u"Text5"_s,  u"Text6"_s,  u"Text7"_s,
                        u"Text8"_s, u"Text9"_s, u"Text10"_s, u"Text13"_s, u"Text14"_s, u"Text15"_s};
// Kept apart from Boxes because results are filled with setCaption() and boxes with setBoxText().
// clear() joins the two lists to say which controls must end up empty.
const QStringList Results{u"Label31"_s, u"Label32"_s, u"Label33"_s,
                          u"Label34"_s, u"Label35"_s, u"Label36"_s};

// Finds a row by linear search on its name. An unknown name ends the whole test program through
// qFatal, so callers need no check for a missing row. The reference is used after the loop is
// over, so it relies on ControlTable() referring to storage that outlives the call.
const ControlRow& Row(const QString& name) {
    for (const ControlRow& row : tarvosel::ControlTable()) {
        if (row.name == name) {
            return row;
        }
    }
    qFatal("no row %s in the control table", qPrintable(name));
}

// Turns an object name into the key that setBoxText(), setCaption() and boxText() take, so the
// lists above can hold plain names.
Control Key(const QString& name) {
    return Row(name).key;
}

// A row that is always shown shares the window with every other row. Two rows tied to a model
// share it only when the model is the same, so rows of different models may occupy the same place.
bool ShownTogether(const ControlRow& a, const ControlRow& b) {
    using tarvosel::Shown;
    return a.shown == Shown::Always || b.shown == Shown::Always || a.shown == b.shown;
}

// Every text, caption, visibility and option state of the window, to show what an action
// left alone.
QMap<QString, QString> Snapshot(const Form1& form) {
    // Keyed by object name, so the names of the window's direct children must differ, or one
    // control would overwrite another's entry and drop out of the comparison.
    QMap<QString, QString> state;
    for (const QWidget* widget : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // isHidden() tells whether the control itself was hidden, whatever the state of the window
        // around it. The bar after the word is a separator that clear() relies on to cut the text
        // off.
        QString value = widget->isHidden() ? u"hidden|"_s : u"shown|"_s;
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            value += edit->text();
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            value += label->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            // Radio buttons come through here as well as push buttons. A set option reads
            // "shown|caption|set" and an unset one "shown|caption", so a changed choice shows up
            // even though no text changed.
            value += button->text() + (button->isChecked() ? u"|set"_s : u""_s);
        }
        state.insert(widget->objectName(), value);
    }
    return state;
}

} // namespace

// Qt Test runs the slots in the order they are declared here, and a slot ending in _data supplies
// the rows for the slot of the same name without that ending. Moving a declaration therefore moves
// the test.
class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void builtFromTheTable();
    void controlsDoNotOverlap();
    void appearance_data();
    void appearance();
    void captionsFitTheirControls();
    void window();
    void loadSetsOption1BeforeTheWindowShows();
    void visibility_data();
    void visibility();
    void switchingKeepsEveryText();
    void boxesTakeTextOfAnyLength();
    void clear_data();
    void clear();
    void tabOrder_data();
    void tabOrder();
    void enterAndEscapeStartNothing_data();
    void enterAndEscapeStartNothing();
    void resizingMovesNothing();
    void accessibleNames_data();
    void accessibleNames();
    void icon_data();
    void icon();
    void schematicIsDrawnInItsFrame();
    // Last: these run the application's event loop to its end.
    void exitEndsTheProgram_data();
    void exitEndsTheProgram();

private:
    // Looks only among the window's direct children, so a widget nested inside a control is not
    // found by accident. A control of another type than T counts as missing and ends the run, so
    // the result needs no null check. The form owns the widget, and the pointer is dead once
    // cleanup() has run.
    template <typename T = QWidget> T* control(const QString& name) const {
        T* widget = form_->findChild<T*>(name, Qt::FindDirectChildrenOnly);
        if (!widget) {
            qFatal("no control %s of the expected kind", qPrintable(name));
        }
        return widget;
    }
    void activate();
    void choose(const QString& option);

    // Null between cleanup() and the next init(), so only code that runs inside a test may use it.
    std::unique_ptr<Form1> form_;
    // Filled by the presenter installed in initTestCase() and emptied by init(). Tests of actions
    // that must stay silent check that it is still empty.
    QStringList messages_;
};

// Runs once before all tests, and the presenter stays installed for the whole run. It captures
// this, which is valid because QTEST_MAIN keeps the test object alive until the last test is done.
void TestForm1::initTestCase() {
    // A command started by mistake must show up as a failure, not hang in a modal box.
    tarvosel::SetMessagePresenter([this](const QString& message) { messages_ << message; });
}

// The messages are cleared before the form is built, so one raised during construction still
// counts against the test. Waiting for exposure lets the tests rely on a window that is really on
// screen, which isVisible() and grab() need.
void TestForm1::init() {
    messages_.clear();
    form_ = std::make_unique<Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

// Destroying the form also drops the connections that a test made to its controls, so they cannot
// reach into the next row.
void TestForm1::cleanup() {
    form_.reset();
}

// Key events go to the focus widget, and QApplication::focusWidget() is null while no window of
// the program is active. Tests that press Tab or an arrow key must call this first.
void TestForm1::activate() {
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void TestForm1::choose(const QString& option) {
    // Without a position mouseClick() aims at the middle of the widget. A radio button reacts only
    // where its style places the indicator and caption, and the middle can lie beyond a short
    // caption. A point 8 pixels in and 12 down stays near the indicator.
    QTest::mouseClick(control(option), Qt::LeftButton, {}, QPoint(8, 12));
}

// One control per row, of the row's kind, at the row's place inside the window.
void TestForm1::builtFromTheTable() {
    // Beside the table's controls only "Analisi…" and the added buttons.
    QCOMPARE(form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(),
             qsizetype(tarvosel::ControlTable().size() + 1 + AddedButtons.size()));
    // rect() starts at (0, 0) and the children's geometry is given in the same coordinates, so the
    // two can be compared without mapping.
    const QRect clientArea = form_->rect();
    for (const ControlRow& row : tarvosel::ControlTable()) {
        const QString name = row.name.toString();
        const QWidget* widget = control(name);
        QCOMPARE(widget->geometry(), tarvosel::InPixels(row.frame()));
        QVERIFY2(clientArea.contains(widget->geometry()), qPrintable(name));
        const auto* label = qobject_cast<const QLabel*>(widget);
        // Plain labels and result captions are both QLabels. What separates them is that the text
        // of a result can be selected with the keyboard.
        const bool selectable =
            label && (label->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        // Works out the answer for every kind and then looks up the row's own. A kind without an
        // entry gives false, so a new Kind fails here until it is added. inherits() compares class
        // names as text, so these two strings must carry the namespace exactly as the classes do.
        const QMap<Kind, bool> isKind{
            {Kind::TextBox, qobject_cast<const QLineEdit*>(widget) != nullptr},
            {Kind::Label, label && !selectable},
            {Kind::ResultCaption, selectable},
            {Kind::CommandButton, qobject_cast<const QPushButton*>(widget) != nullptr},
            {Kind::OptionButton, qobject_cast<const QRadioButton*>(widget) != nullptr},
            {Kind::Shape, widget->inherits("tarvosel::Shape")},
            {Kind::Picture, widget->inherits("tarvosel::Picture")},
        };
        QVERIFY2(isKind.value(row.kind), qPrintable(name + u" is not of its row's kind"_s));
    }
    // Fetched as a plain QWidget and cast afterwards, so a control of the wrong type fails this
    // test instead of ending the run in control().
    const auto* analysis =
        qobject_cast<const QPushButton*>(control(tarvosel::AnalysisButtonName.toString()));
    QVERIFY(analysis);
    QCOMPARE(analysis->geometry(), tarvosel::InPixels(tarvosel::AnalysisButtonFrame));
    QVERIFY(clientArea.contains(analysis->geometry()));
    QCOMPARE(analysis->text(), tarvosel::AnalysisButtonText.toString());
    for (const auto& [name, text, frame] : AddedButtons) {
        const auto* button = qobject_cast<const QPushButton*>(control(name.toString()));
        QVERIFY2(button, qPrintable(name.toString()));
        QCOMPARE(button->geometry(), tarvosel::InPixels(frame));
        QVERIFY(clientArea.contains(button->geometry()));
        QCOMPARE(button->text(), text.toString());
    }
}

// Controls that one model shows together never cover each other, but for a frame round what
// it holds and the two units that share a pixel column with the result before them.
void TestForm1::controlsDoNotOverlap() {
    // Each pair is written in one order only. The check below looks it up both ways round, because
    // which of the two comes first depends on the order of the table.
    const QSet<std::pair<QString, QString>> meant{{u"Label34"_s, u"Label44"_s},
                                                  {u"Label36"_s, u"Label45"_s}};
    const auto table = tarvosel::ControlTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Starting after i visits each pair once and keeps a control from being compared with
        // itself.
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            const ControlRow& a = table[i];
            const ControlRow& b = table[j];
            const QRect ra = tarvosel::InPixels(a.frame()), rb = tarvosel::InPixels(b.frame());
            // QRect counts whole pixels, so controls that merely touch do not intersect: one 10
            // wide at x 0 covers columns 0 to 9, and its neighbour at 10 begins with column 10.
            if (!ShownTogether(a, b) || !ra.intersects(rb)) {
                continue;
            }
            // The frame must contain the other control completely. A Shape whose edge cuts through
            // a control is still reported.
            const bool framed = (a.kind == Kind::Shape && ra.contains(rb)) ||
                                (b.kind == Kind::Shape && rb.contains(ra));
            const bool allowed = framed || meant.contains({a.name.toString(), b.name.toString()}) ||
                                 meant.contains({b.name.toString(), a.name.toString()});
            QVERIFY2(allowed, qPrintable(a.name.toString() + u" overlaps "_s + b.name.toString()));
        }
    }
    std::vector<std::pair<QStringView, QRect>> added{
        {tarvosel::AnalysisButtonName, tarvosel::InPixels(tarvosel::AnalysisButtonFrame)}};
    for (const auto& [name, text, frame] : AddedButtons) {
        added.emplace_back(name, tarvosel::InPixels(frame));
    }
    // The added buttons belong to no model, so they are held against every row of the table,
    // without the exemptions for frames and unit labels, and then against each other.
    for (std::size_t i = 0; i < added.size(); ++i) {
        for (const ControlRow& row : table) {
            QVERIFY2(!added[i].second.intersects(tarvosel::InPixels(row.frame())),
                     qPrintable(added[i].first.toString() + u" overlaps "_s + row.name.toString()));
        }
        for (std::size_t j = i + 1; j < added.size(); ++j) {
            QVERIFY(!added[i].second.intersects(added[j].second));
        }
    }
}

void TestForm1::appearance_data() {
    QTest::addColumn<int>("index"); // into the control table
    const auto table = tarvosel::ControlTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // One data row for each control, named after it, so a failure points at the control and
        // the others are still checked. Only the index travels through the data table, since a
        // ControlRow would have to be known to Qt's meta-type system.
        QTest::newRow(qPrintable(table[i].name.toString())) << int(i);
    }
}

// Every control shows its row's text, alignment and face, in the colours of its kind.
void TestForm1::appearance() {
    QFETCH(int, index);
    const ControlRow& row = tarvosel::ControlTable()[std::size_t(index)];
    const QWidget* widget = control(row.name.toString());
    const QString text = row.text.toString();
    const QMap<tarvosel::Align, int> alignments{{tarvosel::Align::Left, Qt::AlignLeft},
                                                {tarvosel::Align::Right, Qt::AlignRight},
                                                {tarvosel::Align::Center, Qt::AlignHCenter}};
    // value() gives 0 for an alignment missing from the map, and that matches none of the three Qt
    // flags. The comparisons below mask out the vertical part, so only the horizontal alignment is
    // checked.
    const int align = alignments.value(row.align);
    const QColor white(255, 255, 255), grey(192, 192, 192), cyan(0, 255, 255);

    // QFont holds what was asked for, while QFontInfo reports the font that was actually found.
    // The family check below needs the second.
    const QFontInfo font(widget->font());
    if (row.face == tarvosel::Face::Default) {
        QCOMPARE(widget->font(), form_->font());
        QCOMPARE(font.weight(), int(QFont::Normal));
    } else {
        // The faces the window names do not exist here; the substitute must be the one found.
        QCOMPARE(font.family(), u"Liberation Sans"_s);
        QCOMPARE(font.weight(), int(QFont::Bold));
        // At 96 dots per inch 8.25 points are exactly 11 pixels and 9 points are 12, so these
        // sizes must not be rounded to whole points.
        QCOMPARE(font.pointSizeF(), row.face == tarvosel::Face::Symbol ? 9.0 : 8.25);
    }
    QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());

    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        QCOMPARE(edit->text(), text);
        QCOMPARE(int(edit->alignment() & Qt::AlignHorizontal_Mask), align);
        if (row.flags & tarvosel::DefaultBase) {
            QVERIFY(!edit->testAttribute(Qt::WA_SetPalette)); // left as the toolkit has it
        } else {
            QCOMPARE(edit->palette().color(QPalette::Base), white);
        }
    } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        const bool contact = row.flags & tarvosel::Contact;
        const bool result = row.kind == Kind::ResultCaption;
        QCOMPARE(label->text(), text);
        QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), align);
        QVERIFY(label->autoFillBackground());
        // Contact is tested first, so a label that is both a contact and a result has to be cyan.
        // White is for the other results and grey for the remaining labels.
        QCOMPARE(label->palette().color(label->backgroundRole()), contact  ? cyan
                                                                  : result ? white
                                                                           : grey);
        // Compares two truth values, so it checks both ways: contacts and results must have the
        // one-pixel box, and plain labels must not.
        QCOMPARE(label->frameShape() == QFrame::Box && label->lineWidth() == 1, contact || result);
        // Plain text format keeps Qt from guessing that a caption with an ampersand is HTML and
        // reading an entity into it.
        QVERIFY(!label->text().contains(u'&') || label->textFormat() == Qt::PlainText);
    } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        QCOMPARE(button->text(), text);
        // A push button with autoDefault or default set is clicked by Enter when it has the focus.
        // enterAndEscapeStartNothing() depends on both being off.
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->isDefault());
    } else if (const auto* option = qobject_cast<const QRadioButton*>(widget)) {
        QCOMPARE(option->text(), text);
        QVERIFY(option->autoFillBackground());
        QCOMPARE(option->palette().color(option->backgroundRole()), grey);
    }
}

// At the fonts the window uses, no caption may be cut that is meant to show in full.
void TestForm1::captionsFitTheirControls() {
    // Takes in the controls of the model that is not showing, since their captions must fit as
    // well once they appear.
    for (const QWidget* widget : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QFontMetrics metrics(widget->font());
        QRect room;
        QString text;
        int flags = Qt::TextWordWrap;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            room = label->contentsRect();
            text = label->text();
            flags |= int(label->alignment());
        } else if (const auto* option = qobject_cast<const QRadioButton*>(widget)) {
            QStyleOptionButton styleOption;
            styleOption.initFrom(option);
            // Asks the style for the part left to the caption, because the indicator takes up some
            // of the radio button's width.
            room = option->style()->subElementRect(QStyle::SE_RadioButtonContents, &styleOption,
                                                   option);
            text = option->text();
        } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            // Leaves 3 pixels free on either side for the button's edge, so a button 100 wide has
            // room for 94 pixels of text. Flags of 0 switch word wrap off, so a caption that is
            // too long shows as too wide rather than too high.
            room = button->rect().adjusted(3, 0, -3, 0);
            text = button->text();
            flags = 0;
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            // Allows 4 pixels on either side for the frame and inner margin, so a box 50 wide has
            // 42 for its text. The text measured is the one the window opens with.
            room = edit->rect().adjusted(4, 0, -4, 0);
            text = edit->text();
            flags = 0;
        } else {
            continue;
        }
        // The text is laid out inside the room, but the rectangle returned may be larger than it,
        // either wider when a single word does not fit or higher when wrapping gives too many
        // lines. That excess is what the check catches.
        const QRect needed = metrics.boundingRect(room, flags, text);
        QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                 qPrintable(widget->objectName() + u" needs "_s + QString::number(needed.width()) +
                            u"×"_s + QString::number(needed.height()) + u", has "_s +
                            QString::number(room.width()) + u"×"_s +
                            QString::number(room.height())));
    }
}

void TestForm1::window() {
    QCOMPARE(form_->windowTitle(), u"Tarvosel"_s);
    // geometry() leaves out the title bar and border, so WindowFrame describes the inner area, and
    // its position on the screen is compared as well as its size.
    QCOMPARE(form_->geometry(), tarvosel::InPixels(tarvosel::WindowFrame));
    QCOMPARE(form_->palette().color(QPalette::Window), QColor(192, 192, 192));
}

void TestForm1::loadSetsOption1BeforeTheWindowShows() {
    // A second form that is not shown, used instead of form_, so that only the work of the
    // constructor is seen. isVisible() would be false for every child here, which is why the
    // checks use isHidden().
    const Form1 unshown;
    QCOMPARE(unshown.q1Model(), std::optional(Q1Model::Parallel));
    QVERIFY(!unshown.findChild<QWidget*>(u"Text1"_s)->isHidden());
    QVERIFY(unshown.findChild<QWidget*>(u"Text2"_s)->isHidden());
    // focusWidget() on a window that is not active names the child that will get the focus when it
    // becomes active.
    QCOMPARE(unshown.focusWidget(), unshown.findChild<QWidget*>(u"Text13"_s));
}

void TestForm1::visibility_data() {
    QTest::addColumn<QStringList>("steps"); // option buttons clicked, or "arrow" pressed
    QTest::addColumn<bool>("parallel");
    QTest::newRow("start-up shows the parallel model") << QStringList() << true;
    QTest::newRow("Option2 shows the series model") << QStringList{u"Option2"_s} << false;
    QTest::newRow("back to Option1 shows Label56 again with Text10")
        << QStringList{u"Option2"_s, u"Option1"_s} << true;
    QTest::newRow("Option1 when set changes nothing") << QStringList{u"Option1"_s} << true;
    QTest::newRow("Option2 when set changes nothing")
        << QStringList{u"Option2"_s, u"Option2"_s} << false;
    QTest::newRow("arrow key in the group chooses series") << QStringList{u"arrow"_s} << false;
    QTest::newRow("arrow key back chooses parallel") << QStringList{u"arrow"_s, u"arrow"_s} << true;
}

void TestForm1::visibility() {
    QFETCH(QStringList, steps);
    QFETCH(bool, parallel);
    for (const QString& step : steps) {
        if (step == u"arrow") {
            activate();
            auto* option1 = control<QRadioButton>(u"Option1"_s);
            // Starts from whichever option is set, so the same step works in both directions. With
            // two "arrow" steps the first presses Right on Option1 and sets Option2; the second
            // finds Option2 set, presses Left and comes back to Option1.
            QRadioButton* set =
                option1->isChecked() ? option1 : control<QRadioButton>(u"Option2"_s);
            set->setFocus();
            QTest::keyClick(set, set == option1 ? Qt::Key_Right : Qt::Key_Left);
        } else {
            choose(step);
        }
    }
    QCOMPARE(form_->q1Model(), std::optional(parallel ? Q1Model::Parallel : Q1Model::Series));
    QCOMPARE(control<QRadioButton>(u"Option1"_s)->isChecked(), parallel);
    QCOMPARE(control<QRadioButton>(u"Option2"_s)->isChecked(), !parallel);
    for (const QWidget* widget : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QString& name = widget->objectName();
        const bool shown = ParallelOnly.contains(name) ? parallel
                           : SeriesOnly.contains(name) ? !parallel
                                                       : true;
        QVERIFY2(widget->isVisible() == shown, qPrintable(name));
    }
}

void TestForm1::switchingKeepsEveryText() {
    for (const QString& box : Boxes) {
        // Each text carries the name of its control, so texts exchanged between two boxes would be
        // noticed. The boxes hidden at this point are filled too.
        form_->setBoxText(Key(box), u"typed in "_s + box);
    }
    for (const QString& result : Results) {
        form_->setCaption(Key(result), u"shown in "_s + result);
    }
    const QMap<QString, QString> before = Snapshot(*form_);
    choose(u"Option2"_s);
    choose(u"Option1"_s);
    QCOMPARE(Snapshot(*form_), before);
    // The snapshot reads the widgets themselves. This reads the same texts back through the form's
    // own boxText().
    for (const QString& box : Boxes) {
        QCOMPARE(form_->boxText(Key(box)), u"typed in "_s + box);
    }
}

void TestForm1::boxesTakeTextOfAnyLength() {
    // QLineEdit stops at 32767 characters unless its maximum length is raised, so 100000 would
    // come back cut short if a box kept that default.
    const QString pasted(100000, u'7');
    for (const QString& box : Boxes) {
        auto* edit = form_->findChild<QLineEdit*>(box);
        edit->setFocus();
        // insert() replaces the selection. Without this the text already in the box would stay and
        // the length would not match.
        edit->selectAll();
        edit->insert(pasted);
        QCOMPARE(form_->boxText(Key(box)).size(), pasted.size());
    }
}

void TestForm1::clear_data() {
    QTest::addColumn<QString>("option");
    QTest::newRow("parallel model") << u"Option1"_s;
    QTest::newRow("series model also empties the hidden parallel boxes") << u"Option2"_s;
}

void TestForm1::clear() {
    QFETCH(QString, option);
    choose(option);
    // The results are given a value first, so that the button has something to empty.
    for (const QString& result : Results) {
        form_->setCaption(Key(result), u"1.00E+00"_s);
    }
    QStringList emptied;
    for (const QString& box : Boxes) {
        // textChanged is sent only when the text really changes, so a box appears in the list only
        // if it held something before the click. The lambda writes to a local list, so no box may
        // change after this function returns; the form is destroyed next.
        connect(control<QLineEdit>(box), &QLineEdit::textChanged, this,
                [&emptied, box] { emptied << box; });
    }
    QMap<QString, QString> expected = Snapshot(*form_);
    for (const QString& name : Boxes + Results) {
        // Keeps what stands before the first bar and drops the rest, so "hidden|50" becomes
        // "hidden|". The expected state thus also demands that no control is shown or hidden by
        // the click, and entries outside the two lists stay as they were.
        expected[name] = expected[name].section(u'|', 0, 0) + u'|';
    }

    QTest::mouseClick(control(u"Command3"_s), Qt::LeftButton);
    QCOMPARE(emptied, Boxes); // one by one, in this order
    QCOMPARE(Snapshot(*form_), expected);
    QVERIFY(messages_.isEmpty());

    // Emptying empty boxes sends no textChanged, so the list must not grow on a second click.
    QTest::mouseClick(control(u"Command3"_s), Qt::LeftButton);
    QCOMPARE(emptied, Boxes);
    QCOMPARE(Snapshot(*form_), expected);
}

void TestForm1::tabOrder_data() {
    QTest::addColumn<QString>("option");
    // The first and last entries are the same control, which closes the ring. The parallel chain
    // has 20 entries and the series chain 19, because Text1, Text4 and Text10 give way to Text2
    // and Text5 only.
    QTest::addColumn<QStringList>("stops"); // from Text13 round to Text13
    QTest::newRow("parallel: Command4 then Text10")
        << u"Option1"_s
        << QStringList{u"Text13"_s,   u"Text1"_s,    u"Text4"_s,    u"Text6"_s,    u"Option1"_s,
                       u"Text7"_s,    u"Text9"_s,    u"Command1"_s, u"Command2"_s, u"Command3"_s,
                       u"Command4"_s, u"Text10"_s,   u"Text14"_s,   u"Text15"_s,   u"Text8"_s,
                       u"Command5"_s, u"Command6"_s, u"Command7"_s, u"Command8"_s, u"Text13"_s};
    QTest::newRow("series: Command4 then Text14")
        << u"Option2"_s
        << QStringList{u"Text13"_s,   u"Text2"_s,    u"Text5"_s,    u"Text6"_s,    u"Option2"_s,
                       u"Text7"_s,    u"Text9"_s,    u"Command1"_s, u"Command2"_s, u"Command3"_s,
                       u"Command4"_s, u"Text14"_s,   u"Text15"_s,   u"Text8"_s,    u"Command5"_s,
                       u"Command6"_s, u"Command7"_s, u"Command8"_s, u"Text13"_s};
}

void TestForm1::tabOrder() {
    QFETCH(QString, option);
    QFETCH(QStringList, stops);
    activate();
    QCOMPARE(QApplication::focusWidget(), control(u"Text13"_s)); // where the window opens
    if (option != u"Option1") {
        choose(option);
        // The click on the option can take the focus with it, while both walks below count from
        // Text13.
        control(u"Text13"_s)->setFocus();
    }
    // Backwards first, before the option group has had the focus: it is one stop even then,
    // on its set button.
    for (qsizetype i = stops.size() - 2; i >= 0; --i) {
        // Shift+Tab reaches Qt as Key_Backtab. For the parallel chain of 20 entries i runs from 18
        // down to 0, so the first press must land on Command8 and the last one back on Text13,
        // which is where the forward walk has to start.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), stops[i]);
    }
    for (qsizetype i = 1; i < stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), stops[i]);
    }
}

void TestForm1::enterAndEscapeStartNothing_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void TestForm1::enterAndEscapeStartNothing() {
    QFETCH(int, key);
    activate();
    // A QSignalSpy is a QObject and cannot be copied or moved, so the vector holds pointers to
    // them.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const char* name : {"Command1", "Command2", "Command3", "Command4"}) {
        spies.push_back(std::make_unique<QSignalSpy>(
            control<QAbstractButton>(QString::fromLatin1(name)), &QAbstractButton::clicked));
    }
    const QMap<QString, QString> before = Snapshot(*form_);
    // On every stop of the Tab chain once round.
    const QWidget* first = QApplication::focusWidget();
    // The test comes after the step because the focus starts on first, and a plain while loop
    // would end before pressing anything. The loop finishes only if Tab leads back to where it
    // began, which tabOrder() checks.
    do {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } while (QApplication::focusWidget() != first);
    for (const auto& spy : spies) {
        QCOMPARE(spy->count(), 0);
    }
    QVERIFY(form_->isVisible());
    QCOMPARE(Snapshot(*form_), before);
    QVERIFY(messages_.isEmpty());
}

void TestForm1::resizingMovesNothing() {
    QMap<QString, QRect> before;
    for (const QWidget* widget : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        before.insert(widget->objectName(), widget->geometry());
    }
    // The second size follows the first, so the window both changes and then shrinks. A resize may
    // take effect later, hence the retrying comparison. It also requires that the form accepts 300
    // by 200 without being held at a larger minimum.
    for (const QSize size : {QSize(1400, 900), QSize(300, 200)}) {
        form_->resize(size);
        QTRY_COMPARE(form_->size(), size);
        for (const QWidget* widget : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            QCOMPARE(widget->geometry(), before.value(widget->objectName()));
        }
    }
}

void TestForm1::accessibleNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("help"); // the caption that explains it, if any
    // The tag of each row is the object name of the control, and accessibleNames() reads it back
    // to find the widget. An empty help means that the description must be empty at start-up.
    QTest::newRow("Text1") << u"RL [Ω]"_s << u"Label7"_s;
    QTest::newRow("Text2") << u"RL [Ω]"_s << u"Label9"_s;
    QTest::newRow("Text4") << u"CL [pF]"_s << u"Label8"_s;
    QTest::newRow("Text5") << u"XL [Ω]"_s << u"Label10"_s;
    QTest::newRow("Text10") << u"Ls [nH]"_s << u"Label57"_s;
    QTest::newRow("Text14") << u"Rin [Ω]"_s << u"Label22"_s;
    QTest::newRow("Text15") << u"Xin [Ω]"_s << u"Label22"_s;
    QTest::newRow("Text9") << u"f [MHz]"_s << u"Label24"_s;
    QTest::newRow("Text6") << u"Lpar [nH]"_s << u"Label23"_s;
    QTest::newRow("Text7") << u"rfc [nH]"_s << u"Label26"_s;
    QTest::newRow("Text13") << u"L [nH]"_s << u"Label25"_s;
    QTest::newRow("Text8") << u"C [pF]"_s << u"Label25"_s;
    QTest::newRow("Label31") << u"C1 [pF]"_s << QString();
    QTest::newRow("Label32") << u"C2 [pF]"_s << QString();
    QTest::newRow("Label33") << u"Req [Ω]"_s << QString();
    QTest::newRow("Label34") << u"Xeq [Ω]"_s << QString();
    QTest::newRow("Label35") << u"R [Ω]"_s << QString();
    QTest::newRow("Label36") << u"X [Ω]"_s << QString();
    QTest::newRow("Command1") << u"Dimensiona rfc, L e C"_s << QString();
    QTest::newRow("Command2") << u"Calcola C1 e C2"_s << QString();
    QTest::newRow("Command3") << u"Azzera"_s << QString();
    QTest::newRow("Command4") << u"Esci"_s << QString();
    QTest::newRow("Option1") << u"Parametri del transistor Q1 parallelo"_s << QString();
    QTest::newRow("Option2") << u"Parametri del transistor Q1 serie"_s << QString();
}

void TestForm1::accessibleNames() {
    QFETCH(QString, name);
    QFETCH(QString, help);
    QWidget* widget = control(QString::fromLatin1(QTest::currentDataTag()));
    // Qt keeps the interface in its own cache, so it must not be deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description),
             help.isEmpty() ? QString() : control<QLabel>(help)->text());
    // Among the rows above only the six results are QLabels, so boxes, commands and options are
    // done at this point.
    if (qobject_cast<QLabel*>(widget)) {
        // A result's name hides its text; the description must say the value instead.
        form_->setCaption(Key(widget->objectName()), u"48.45E-01"_s);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(accessible->text(QAccessible::Description), u"48.45E-01"_s);
        // Emptying the result must empty the description again, which shows that it follows the
        // caption instead of keeping the last value.
        QTest::mouseClick(control(u"Command3"_s), Qt::LeftButton);
        QCOMPARE(accessible->text(QAccessible::Description), QString());
    }
}

void TestForm1::icon_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("16, softened") << 16;
    QTest::newRow("32") << 32;
    QTest::newRow("64, for 200%") << 64;
}

void TestForm1::icon() {
    QFETCH(int, size);
    // In ARGB32 the colour is stored without being multiplied by its alpha, so the pixels can be
    // compared directly with qRgb() values.
    const QImage image = tarvosel::IconImage(size).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(size, size));
    const QRgb yellow = qRgb(255, 255, 0), black = qRgb(0, 0, 0);
    // Turns an angle and a share of the radius into a pixel. The sine is subtracted because image
    // rows count downwards. At size 32, 30 degrees and 0.6 give 16 + 8.3 and 16 - 4.8, so pixel
    // (24, 11), in the upper right.
    const auto at = [&](double degrees, double radius) {
        const double centre = size / 2.0, a = degrees * std::numbers::pi / 180;
        return image.pixel(int(centre + radius * centre * std::cos(a)),
                           int(centre - radius * centre * std::sin(a)));
    };
    // Sector centres counter-clockwise from three o'clock: black upper right, yellow top, ...
    for (int sector = 0; sector < 6; ++sector) {
        // The samples lie at 30, 90, 150, 210, 270 and 330 degrees, the middle of each 60-degree
        // sector and well away from the blended edges. qRgb() has full alpha, so the sectors must
        // be opaque as well.
        QCOMPARE(at(30 + 60 * sector, 0.6), sector % 2 == 0 ? black : yellow);
    }
    // The rim, over the yellow top sector; the smooth sizes blend its edge with the outside.
    QCOMPARE(qRgb(qRed(image.pixel(size / 2, 0)), qGreen(image.pixel(size / 2, 0)),
                  qBlue(image.pixel(size / 2, 0))),
             black);
    // The comparison above sets the alpha aside, so a nearly transparent black would pass it. This
    // demands that the rim be more than half opaque.
    QVERIFY(qAlpha(image.pixel(size / 2, 0)) > 128);
    for (const QPoint corner : {QPoint(0, 0), QPoint(size - 1, size - 1)}) {
        QCOMPARE(qAlpha(image.pixel(corner)), 0);
    }
    // Larger sizes are blended along their edges and hold many in-between colours, so the exact
    // list below applies to 16 and 32 only.
    if (size > 32) {
        return;
    }
    // The small images keep to the icon's few colours: dark yellow only on the 16's edges.
    QSet<QRgb> colours;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // A pixel that is fully transparent can still carry some colour, so all such pixels
            // are counted as one entry, 0.
            colours.insert(qAlpha(image.pixel(x, y)) == 0 ? 0 : image.pixel(x, y));
        }
    }
    QSet<QRgb> expected{0, black, yellow};
    if (size == 16) {
        expected.insert(qRgb(128, 128, 0));
    }
    // Equal sets mean that no other colour occurs and also that each expected one does, the
    // transparent outside included.
    QCOMPARE(colours, expected);
}

void TestForm1::schematicIsDrawnInItsFrame() {
    QWidget* picture = control(u"Image1"_s);
    // A two-pixel border round the white drawing of its own size.
    const QRect drawing(QPoint(2, 2), tarvosel::SchematicSize);
    QCOMPARE(picture->contentsRect(), drawing);
    const QImage shot = picture->grab().toImage(); // at the screen's device pixel ratio
    const qreal scale = shot.devicePixelRatio();
    // The grabbed image is in device pixels. At a ratio of 2 the drawing's corner (2, 2) moves to
    // (4, 4) and its size doubles, so the count below still covers the drawing without its border.
    const QRect device(drawing.topLeft() * scale, drawing.size() * scale);
    const QRgb white = qRgb(255, 255, 255);
    QCOMPARE(shot.pixel((drawing.topLeft() + QPoint(1, 1)) * scale), white);
    // bottomRight() is the last pixel inside the rectangle, not the one after it: a drawing 100
    // wide that starts at 2 ends at 101. One step inwards keeps the sample clear of the border at
    // any ratio.
    QCOMPARE(shot.pixel((drawing.bottomRight() - QPoint(1, 1)) * scale), white);
    QVERIFY(shot.pixel(0, 0) != white && shot.pixel(shot.width() / 2, 0) != white);
    int black = 0;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            // The comparison adds 1 for each dark pixel. A limit of 64 also counts line edges that
            // are softened but still dark.
            black += qGray(shot.pixel(x, y)) < 64;
        }
    }
    // At a ratio of 2 this asks for more than 2000 dark pixels, although the image has four times
    // as many in all, so the limit stays low even for thin lines.
    QVERIFY2(black > 1000 * scale, "the drawing is (nearly) empty");
}

void TestForm1::exitEndsTheProgram_data() {
    QTest::addColumn<bool>("byEsci");
    QTest::newRow("Esci, after an edit, asks nothing") << true;
    QTest::newRow("closing the window") << false;
}

void TestForm1::exitEndsTheProgram() {
    QFETCH(bool, byEsci);
    // Gives the form an edit that a question about unsaved work could react to. Such a message
    // would land in messages_, which must stay empty.
    form_->setBoxText(Control::FrequencyBox, u"471"_s);
    // Queued with no delay so that it runs once exec() has started. A request to quit that comes
    // before the loop is running would have no effect.
    QTimer::singleShot(0, this, [this, byEsci] {
        if (byEsci) {
            QTest::mouseClick(control(u"Command4"_s), Qt::LeftButton);
        } else {
            form_->close();
        }
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If neither way out ends the loop within 5 seconds, exec() returns 1 and the comparison with
    // 0 fails instead of the run hanging.
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(5000);
    QCOMPARE(QApplication::exec(), 0);
    // The form object lives on until cleanup(), so its visibility can still be asked after the
    // loop has ended.
    QVERIFY(!form_->isVisible());
    QVERIFY(messages_.isEmpty());
}

// Supplies main() with a QApplication, which widgets need. The moc file below must be included
// because the class with Q_OBJECT is declared in a .cpp file, and it has to come after that class.
QTEST_MAIN(TestForm1)
#include "test_form1.moc"
