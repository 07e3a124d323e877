// Design files as the window meets them: the two buttons and three keys, a round trip of every
// box of both models and the analysis window's inputs, bad files that change nothing, and a
// save that fails. Dialogs are answered by the chooser seam, messages recorded.

#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "ui/controls.h"
#include "ui/filedialogs.h"
#include "ui/form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <utility>

using namespace tarvosel;
using namespace Qt::StringLiterals;

namespace {

// The order matters to roundTripPutsBackWhatWasTyped, which picks a text from the position in this
// list and takes index 0 to be Text1.
const QStringList Boxes{u"Text1"_s, u"Text2"_s, u"Text4"_s,  u"Text5"_s,  u"Text6"_s,  u"Text7"_s,
                        u"Text8"_s, u"Text9"_s, u"Text10"_s, u"Text13"_s, u"Text14"_s, u"Text15"_s};
// Labels, not line edits, so text() reads them through its second branch. All of them must be
// empty once a design has been opened.
const QStringList Captions{u"Label31"_s, u"Label32"_s, u"Label33"_s,
                           u"Label34"_s, u"Label35"_s, u"Label36"_s};

} // namespace

// Each test runs against its own Form1 and its own temporary folder. A test sets answer_, sends a
// click or a key to the window, then compares shown_, asked_, the files in the folder and the
// texts on the form. The choosers record their question and return answer_ at once, so no file
// dialog opens. The box that asks about replacing a file is not covered by these seams and needs a
// timer to answer it.
class TestDesignFiles : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void roundTripPutsBackWhatWasTyped();
    void keysAndButtonsAskWhatTheyShould();
    void badFileChangesNothing_data();
    void badFileChangesNothing();
    void failedSaveSaysWhy();
    void replacingAFileIsAsked();

private:
    // Gives null for a name the form does not have. The helpers below use the result unchecked, so
    // names must match the object names exactly.
    QWidget* control(const QString& name) const { return form_->findChild<QWidget*>(name); }
    QString text(const QString& name) const;
    void setText(const QString& name, const QString& value);
    void click(const QString& name);
    QStringList snapshot() const; // every box, every result, the model
    QString write(const QString& name, const QByteArray& bytes);

    std::unique_ptr<Form1> form_;
    std::unique_ptr<QTemporaryDir> dir_;
    QStringList shown_;
    // Counted as well as read: an unchanged size after a key press shows that no name was asked
    // for.
    QStringList asked_; // "open" or "save", one per question for a name
    QString answer_;    // what the chooser answers
};

QString TestDesignFiles::text(const QString& name) const {
    if (const auto* box = qobject_cast<const QLineEdit*>(control(name))) {
        return box->text();
    }
    // Anything that is not a line edit must be a label.
    return qobject_cast<const QLabel*>(control(name))->text();
}

void TestDesignFiles::setText(const QString& name, const QString& value) {
    qobject_cast<QLineEdit*>(control(name))->setText(value);
}

void TestDesignFiles::click(const QString& name) {
    qobject_cast<QAbstractButton*>(control(name))->click();
}

// Entries have the form name=value, so a failed comparison shows which box differs. The last entry
// is the model, taken from Option2 alone.
QStringList TestDesignFiles::snapshot() const {
    QStringList all;
    for (const QString& name : Boxes + Captions) {
        all << name + u'=' + text(name);
    }
    all << (qobject_cast<const QRadioButton*>(control(u"Option2"_s))->isChecked() ? u"serie"_s
                                                                                  : u"parallelo"_s);
    return all;
}

QString TestDesignFiles::write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_->filePath(name);
    QFile file(path);
    // A short write counts as a failure too. qFatal ends the run because QVERIFY returns without a
    // value and cannot be used in a function that returns a QString.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

void TestDesignFiles::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    shown_.clear();
    asked_.clear();
    answer_.clear();
    // The seams are in place before the form is built. The lambdas read answer_ when they are
    // called, so a test may change it between two questions.
    SetMessagePresenter([this](const QString& message) { shown_ << message; });
    SetOpenPathChooser([this](QWidget*, const QString&, const QString&, const QString&) {
        asked_ << u"open"_s;
        return answer_;
    });
    SetSavePathChooser([this](QWidget*, const QString&, const QString&, const QString&) {
        asked_ << u"save"_s;
        return answer_;
    });
    form_ = std::make_unique<Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void TestDesignFiles::cleanup() {
    // The form goes first, while the seams it may call still exist. They are then emptied because
    // they hold this object's pointer.
    form_.reset();
    SetOpenPathChooser({});
    SetSavePathChooser({});
    SetMessagePresenter({});
}

// Texts no number reading would keep as they are, both models' boxes and the analysis
// window's inputs: after "Azzera" and the other model, opening puts all of it back and
// leaves the results empty, as after typing.
void TestDesignFiles::roundTripPutsBackWhatWasTyped() {
    QStringList typed;
    for (qsizetype i = 0; i < Boxes.size(); ++i) {
        typed << (i % 3 == 0   ? u" 0%1,5 Ω\"\\ "_s.arg(i)
                  : i % 3 == 1 ? u"%1E-0"_s.arg(i)
                               : QString());
        setText(Boxes[i], typed.last());
    }
    // The clef lies outside the 16-bit range and takes two QChars, and the final zero of 20.30
    // would be lost if the text were read as a number.
    setText(u"Text1"_s, u"𝄞 20.30"_s);
    typed[0] = u"𝄞 20.30"_s;
    click(u"Option2"_s);
    click(u"Command5"_s); // the analysis window, for its inputs
    QWidget* analysis = nullptr;
    // The analysis window is a top-level widget, so it is looked for by object name among those of
    // the application.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == u"Analysis"_s) {
            analysis = top;
        }
    }
    QVERIFY(analysis);
    analysis->findChild<QLineEdit*>(u"C1Min"_s)->setText(u"2,5"_s);
    analysis->findChild<QLineEdit*>(u"C2Max"_s)->setText(u"40"_s);
    // The yield's boxes, as typed, and its distribution.
    const std::array<std::pair<QString, QString>, 4> yieldTyped{{{u"spread_Xin"_s, u"2,5 %"_s},
                                                                 {u"spread_Q_C1"_s, u"10"_s},
                                                                 {u"boards"_s, u"777"_s},
                                                                 {u"seed"_s, u"42x"_s}}};
    for (const auto& [name, typedText] : yieldTyped) {
        analysis->findChild<QLineEdit*>(name)->setText(typedText);
    }
    analysis->findChild<QComboBox*>(u"distribution"_s)->setCurrentIndex(1);
    // Taken after the model and all boxes are set, and joined so that one comparison covers the
    // whole form.
    const QString saved = snapshot().join(u'|');

    answer_ = dir_->filePath(u"tondo.tarvosel"_s);
    QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(shown_, QStringList());
    QVERIFY(QFile::exists(answer_));

    // Moves the form and the analysis inputs away from what was saved. Without this the
    // comparisons after opening could pass even if opening did nothing.
    click(u"Command3"_s); // Azzera
    click(u"Option1"_s);
    analysis->findChild<QLineEdit*>(u"C1Min"_s)->clear();
    for (const auto& [name, typedText] : yieldTyped) {
        analysis->findChild<QLineEdit*>(name)->clear();
    }
    analysis->findChild<QComboBox*>(u"distribution"_s)->setCurrentIndex(0);
    // answer_ still holds the path just saved, so the open chooser returns the same file.
    QTest::keyClick(form_.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(shown_, QStringList());
    QCOMPARE(snapshot().join(u'|'), saved);
    // The snapshot was read back from the form, so it would miss a text altered before saving.
    // This compares with what was typed.
    for (qsizetype i = 0; i < Boxes.size(); ++i) {
        QCOMPARE(text(Boxes[i]), typed[i]);
    }
    QCOMPARE(analysis->findChild<QLineEdit*>(u"C1Min"_s)->text(), u"2,5"_s);
    QCOMPARE(analysis->findChild<QLineEdit*>(u"C2Max"_s)->text(), u"40"_s);
    for (const auto& [name, typedText] : yieldTyped) {
        QCOMPARE(analysis->findChild<QLineEdit*>(name)->text(), typedText);
    }
    QCOMPARE(analysis->findChild<QComboBox*>(u"distribution"_s)->currentIndex(), 1);

    // Results on show go when a design is opened, and nothing is computed.
    for (const QString& box : Boxes) {
        setText(box, u"1"_s);
    }
    click(u"Command2"_s);
    // Forgets anything the calculation may have shown, so the check below covers the opening
    // alone.
    shown_.clear();
    QVERIFY(form_->openDesignFile(answer_));
    for (const QString& caption : Captions) {
        QCOMPARE(text(caption), QString());
    }
    QCOMPARE(shown_, QStringList());
    analysis->close();
}

// Ctrl+S and "Salva progetto…" ask for a name only the first time; Ctrl+Maiusc+S always; an
// answer left empty writes nothing.
void TestDesignFiles::keysAndButtonsAskWhatTheyShould() {
    // answer_ is still empty here, which stands for a chooser closed without a name.
    click(u"Command7"_s);
    QCOMPARE(asked_, QStringList{u"save"_s});
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList());

    answer_ = dir_->filePath(u"a.tarvosel"_s);
    // The first question gave no name, so this click asks again, the second question. Ctrl+S then
    // writes to a.tarvosel without asking and the count stays at 2.
    click(u"Command7"_s);
    setText(u"Text9"_s, u"471"_s);
    QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(asked_.size(), 2);
    answer_ = dir_->filePath(u"b.tarvosel"_s);
    QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(asked_.size(), 3);
    QCOMPARE(asked_.last(), u"save"_s);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files),
             (QStringList{u"a.tarvosel"_s, u"b.tarvosel"_s}));

    // The first save of a.tarvosel came before 471 was typed. Reading 471 back therefore proves
    // that the silent Ctrl+S wrote to that file, and the 1 typed here proves that opening replaced
    // the box.
    setText(u"Text9"_s, u"1"_s);
    answer_ = dir_->filePath(u"a.tarvosel"_s);
    click(u"Command6"_s);
    QCOMPARE(asked_.last(), u"open"_s);
    QCOMPARE(text(u"Text9"_s), u"471"_s);
    QCOMPARE(shown_, QStringList());
}

void TestDesignFiles::badFileChangesNothing_data() {
    QTest::addColumn<QByteArray>("bytes"); // a folder of that name where empty
    QTest::addColumn<QString>("says");

    QTest::newRow("not JSON") << QByteArray("model: serie") << u"(riga 1, colonna 1)"_s;
    QTest::newRow("newer version")
        << QByteArray(R"({"version": 2, "model": "serie"})") << u"versione 2"_s;
    QTest::newRow("missing key") << QByteArray(R"({"version": 1, "model": "serie"})")
                                 << u"manca la chiave \"RL\" dentro \"parallelo\""_s;
    QTest::newRow("wrong type") << QByteArray(R"({"version": 1, "f": []})")
                                << u"\"f\" deve essere un testo o un numero, non una lista"_s;
    QTest::newRow("box of 10^5 characters")
        << QByteArray(R"({"version": 1, "f": ")") + QByteArray(100000, '4') + "\"}"
        << u"100000 caratteri"_s;
    QTest::newRow("a folder") << QByteArray()
                              << u"Il progetto «bad.tarvosel» non si può aprire: non è un file "
                                 u"normale."_s;
}

void TestDesignFiles::badFileChangesNothing() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    click(u"Option2"_s);
    setText(u"Text9"_s, u"123"_s);
    const QStringList before = snapshot();
    if (bytes.isEmpty()) {
        answer_ = dir_->filePath(u"bad.tarvosel"_s);
        QVERIFY(QDir(dir_->path()).mkdir(u"bad.tarvosel"_s));
    } else {
        answer_ = write(u"bad.tarvosel"_s, bytes);
    }
    click(u"Command6"_s);
    QCOMPARE(shown_.size(), 1);
    // One sentence says that it does not open, naming the file, and none says it twice.
    QVERIFY2(shown_.first().startsWith(u"Il progetto «bad.tarvosel» non si può aprire"_s) &&
                 shown_.first().count(u"non si può aprire"_s) == 1,
             qPrintable(shown_.first()));
    QVERIFY2(shown_.first().contains(says), qPrintable(shown_.first()));
    QCOMPARE(snapshot(), before);
    // A later Ctrl+S still asks: the refused file did not become the window's file.
    answer_.clear();
    QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(asked_.last(), u"save"_s);
}

// A folder that does not exist: the message names why, and nothing is left behind.
void TestDesignFiles::failedSaveSaysWhy() {
    answer_ = dir_->filePath(u"nessuna/cartella/p.tarvosel"_s);
    QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(shown_.size(), 1);
    QVERIFY2(shown_.first().contains(u"p.tarvosel"_s), qPrintable(shown_.first()));
    // AllEntries would also reveal a folder created on the way. The dot entries are left out
    // because they would keep the list from ever being empty.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The real question box, answered from a timer: No keeps the old file, Yes replaces it.
void TestDesignFiles::replacingAFileIsAsked() {
    answer_ = write(u"c.tarvosel"_s, "old");
    // No comes first because Yes destroys the "old" content that the first round needs.
    for (const auto& [button, kept] :
         {std::pair{QMessageBox::No, true}, std::pair{QMessageBox::Yes, false}}) {
        form_->activateWindow(); // the box had it
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QString question;
        // Queued before the key press because the modal box blocks keyClick until it is answered;
        // the timer fires inside the box's own event loop. Capturing question by reference is
        // sound since keyClick returns only after the box has closed.
        QTimer::singleShot(0, this, [&question, button = button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            question = box->text();
            box->button(button)->click();
        });
        QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        // One question for a name per round: answering No ends the save and does not ask for
        // another name.
        QCOMPARE(asked_.size(), kept ? 1 : 2);
        QCOMPARE(question, u"Il file «c.tarvosel» esiste già. Vuoi sostituirlo?"_s);
        QFile file(answer_);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The content must equal "old" after No and differ from it after Yes.
        QCOMPARE(file.readAll() == "old", kept);
    }
    QCOMPARE(shown_, QStringList());
}

// Supplies main() with a QApplication, which widgets need. The .moc include follows because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestDesignFiles)
#include "test_designfiles.moc"
