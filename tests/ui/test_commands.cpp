// The two commands as the user meets them: real Form1, real buttons, every box by its name.
// Messages go through a recording presenter, so no test ever waits on a modal box; the one
// test of the real box presses its OK button from a timer.

#include "calc/circuit.h"
#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "ui/controls.h"
#include "ui/form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QMetaType>
#include <QPushButton>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <array>
#include <cmath>
#include <cstddef>
#include <memory>

using namespace tarvosel;
using namespace Qt::StringLiterals;

namespace {

// What a result must show: a value to three significant digits, or one text exactly.
struct Figure {
    // With exact unset, this is the expected figure to three significant digits.
    double value = 0;
    // When set, the shown text must equal what ResultText makes of the value, with no tolerance.
    bool exact = false;
};
Figure About(double value) {
    return {value, false};
}
Figure Exactly(double value) {
    return {value, true};
}
using Figures = QList<Figure>;

} // namespace

// The macro specialises a Qt template and has to stand at global scope, which is why the unnamed
// namespace closes before it and opens again after it. It lets QList<Figure> serve as a data
// column.
Q_DECLARE_METATYPE(Figure)

namespace {

// Every text box the tests watch. A snapshot covers these and the captions, so a box missing from
// this list could change unnoticed.
const QStringList Boxes{u"Text1"_s, u"Text2"_s, u"Text4"_s,  u"Text5"_s,  u"Text6"_s,  u"Text7"_s,
                        u"Text8"_s, u"Text9"_s, u"Text10"_s, u"Text13"_s, u"Text14"_s, u"Text15"_s};
// The order matters: matchingResults and sizingThenMatching read these by index as C1, C2, Req,
// Xeq, R and X.
const QStringList Captions{u"Label31"_s, u"Label32"_s, u"Label33"_s,
                           u"Label34"_s, u"Label35"_s, u"Label36"_s};
// The same six captions by key, in the same order, for writing through setCaption instead of by
// widget name.
const std::array CaptionKeys{Control::C1Result,  Control::C2Result, Control::ReqResult,
                             Control::XeqResult, Control::RResult,  Control::XResult};

// Shared ending of the matching messages. The sizing messages spell it out in full, since some of
// their sentences join it differently.
const QString Tail = u"Puoi scrivere soltanto numeri razionali con il punto come separatore "
                     u"decimale, anche in forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s;
// Serves two cases: an rfc box reading as zero and an empty one.
const QString RfcZero = u"RFC non può essere 0!"_s;
const QString NoMatch = u"Con questi valori non è possibile l'adattamento coniugato"_s;

// A box in testing order, with what the user reads when it is empty or holds a bad character.
struct Step {
    QString quantity;
    QString box;
    // For rfc this is the zero message, because that rule stops an empty box before the check for
    // emptiness.
    QString empty;
    QString bad;
};

// One command under one option, with its boxes in the order the command tests them. The order of
// steps is itself under test, so sorting or regrouping them changes what the rows demand.
struct Walk {
    QString name;
    QString command;
    QString option;
    QList<Step> steps;
};

// Callers pick walks by position: 0 is sizing parallel, 2 matching parallel and 3 matching series,
// and some also index into the steps. A new walk belongs at the end. The texts are compared
// exactly, so small differences between walks, including a space before a full stop or at the end,
// must not be evened out.
QList<Walk> Walks() {
    // Shared by both sizing walks, as are Xin and f below; the sizing commands use the same words
    // for these under either option.
    const Step sizingRin{
        u"Rin"_s, u"Text14"_s,
        u"Hai dimenticato di scrivere la resistenza di ingresso Rin del transistor Q2 in ohm"_s,
        u"Errore di inserimento dati per la resistenza di ingresso Rin del transistor Q2 in ohm. "
        u"Puoi scrivere soltanto numeri razionali con il punto come separatore decimale, anche in "
        u"forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s};
    const Step sizingXin{
        u"Xin"_s, u"Text15"_s,
        u"Hai dimenticato di scrivere la reattanza di ingresso Xin del transistor Q2 in ohm"_s,
        u"Errore di inserimento dati per la reattanza di ingresso Xin del transistor Q2 in ohm. "
        u"Puoi scrivere soltanto numeri razionali con il punto come separatore decimale, anche in "
        u"forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s};
    const Step sizingF{u"f"_s, u"Text9"_s, u"Hai dimenticato di scrivere la frequenza f in MHz"_s,
                       u"Errore di inserimento dati per la frequenza f in MHz. Puoi scrivere "
                       u"soltanto numeri razionali con il punto come separatore decimale, anche in "
                       u"forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s};
    // Six boxes: the three that describe Q1 in parallel form, then Rin, Xin and f. Lpar and the
    // boxes for rfc, C and L are absent because sizing does not test them.
    const Walk sizingParallel{
        u"sizing parallel"_s,
        u"Command1"_s,
        u"Option1"_s,
        {{u"RL"_s, u"Text1"_s,
          u"Hai dimenticato di scrivere la resistenza di uscita RL del transistor Q1 in ohm"_s,
          u"Errore di inserimento dati per la resistenza di uscita del transistor RL. Puoi "
          u"scrivere soltanto numeri razionali con il punto come separatore decimale, anche in "
          u"forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s},
         {u"CL"_s, u"Text4"_s,
          u"Hai dimenticato di scrivere la capacità di uscita del transistor Q1: CL in pF"_s,
          u"Errore di inserimento dati per la capacità di uscita del transistor Q1: CL. Puoi "
          u"scrivere soltanto numeri razionali con il punto come separatore decimale, anche in "
          u"forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s},
         {u"Ls"_s, u"Text10"_s,
          u"Hai dimenticato di scrivere la induttanza parassita di collettore Ls del transistor "
          u"Q1 in nH"_s,
          u"Errore di inserimento dati per la induttanza parassita di collettore del transistor "
          u"Q1: Ls. Puoi scrivere soltanto numeri razionali con il punto come separatore "
          u"decimale, anche in forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s},
         sizingRin,
         sizingXin,
         sizingF}};
    // Q1 is described by RL and XL here, so two boxes take the place of RL, CL and Ls. RL is also
    // a different box, Text2 instead of Text1.
    const Walk sizingSeries{
        u"sizing series"_s,
        u"Command1"_s,
        u"Option2"_s,
        {{u"RL"_s, u"Text2"_s,
          u"Hai dimenticato di scrivere la resistenza di uscita RL del transistor in ohm"_s,
          u"Errore di inserimento dati per la resistenza uscita RL del transistor in ohm. Puoi "
          u"scrivere soltanto numeri razionali con il punto come separatore decimale, anche in "
          u"forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s},
         {u"XL"_s, u"Text5"_s,
          u"Hai dimenticato di scrivere la reattanza di uscita XL del transistor in ohm"_s,
          u"Errore di inserimento dati per la reattanza di uscita XL del transistor in ohm. Puoi "
          u"scrivere soltanto numeri razionali con il punto come separatore decimale, anche in "
          u"forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s},
         sizingRin,
         sizingXin,
         sizingF}};

    const Step rin{
        u"Rin"_s, u"Text14"_s,
        u"Hai dimenticato di scrivere la resistenza di ingresso Rin del transistor Q2 in ohm"_s,
        u"Errore di inserimento dati per la resistenza di ingresso Rin del transistor Q2 in ohm. "_s +
            Tail};
    // One box and one message cover both trimmers. Matching tests it and sizing does not.
    const Step lpar{
        u"Lpar"_s, u"Text6"_s,
        u"Hai dimenticato di scrivere la induttanza parassita dei condensatori variabili C1 e C2"_s,
        u"Errore di inserimento dati per la induttanza parassita dei condensatori variabili C1 e "
        u"C2. "_s +
            Tail};
    const Step f{u"f"_s, u"Text9"_s, u"Hai dimenticato di scrivere la frequenza f in MHz"_s,
                 u"Errore di inserimento dati per la frequenza f in MHz. "_s + Tail};
    const Step l{u"L"_s, u"Text13"_s,
                 u"Hai dimenticato di scrivere la induttanza di adattamento L in nH"_s,
                 u"Errore di inserimento dati per la induttanza di adattamento L in nH. "_s + Tail};
    // An empty rfc box never reaches its own check: the rfc rule stops it first.
    const Step rfc{u"rfc"_s, u"Text7"_s, RfcZero,
                   u"Errore di inserimento dati per la induttanza choke rfc in nH. "_s + Tail};
    // The wording lacks the name Xin that the sizing message carries, so the two steps cannot be
    // merged.
    const Step xin{
        u"Xin"_s, u"Text15"_s,
        u"Hai dimenticato di scrivere la reattanza di ingresso del transistor Q2 in ohm"_s,
        u"Errore di inserimento dati per la reattanza di ingresso del transistor Q2 in ohm. "_s +
            Tail};
    // Rin comes second, ahead of CL, and L comes before rfc. Both differ from the series walk, and
    // separate rows in rejectedBox_data hold them in place.
    const Walk matchingParallel{
        u"matching parallel"_s,
        u"Command2"_s,
        u"Option1"_s,
        {{u"RL"_s, u"Text1"_s,
          u"Hai dimenticato di scrivere la resistenza di uscita del transistor Q1: RL in ohm"_s,
          u"Errore di inserimento dati per la resistenza di uscita del transistor Q1, RL. "_s +
              Tail},
         rin,
         {u"CL"_s, u"Text4"_s,
          u"Hai dimenticato di scrivere la capacità di uscita del transistor Q1: CL in pF"_s,
          u"Errore di inserimento dati per la capacità di uscita del transistor Q1: CL. "_s + Tail},
         {u"Ls"_s, u"Text10"_s,
          u"Hai dimenticato di scrivere la induttanza parassita di collettore Ls del transistor "
          u"Q1 in nH"_s,
          u"Errore di inserimento dati per la induttanza parassita di collettore del transistor "
          u"Q1: Ls. "_s +
              Tail},
         {u"C"_s, u"Text8"_s, u"Hai dimenticato di scrivere la capacità di adattamento C in pF "_s,
          u"Errore di inserimento dati per la capacità di adattamento C in pF. "_s + Tail},
         lpar,
         f,
         l,
         rfc,
         xin}};
    // Here rfc is tested before L, and Rin waits until next to last. With L empty and rfc 0 the
    // user therefore reads about rfc, while the parallel walk reports L.
    const Walk matchingSeries{
        u"matching series"_s,
        u"Command2"_s,
        u"Option2"_s,
        {{u"RL"_s, u"Text2"_s,
          u"Hai dimenticato di scrivere la resistenza di uscita RL del transistor in ohm"_s,
          u"Errore di inserimento dati per la resistenza uscita RL del transistor in ohm. "_s +
              Tail},
         {u"XL"_s, u"Text5"_s,
          u"Hai dimenticato di scrivere la reattanza di uscita XL del transistor in ohm"_s,
          u"Errore di inserimento dati per la reattanza di uscita XL del transistor in ohm. "_s +
              Tail},
         {u"C"_s, u"Text8"_s, u"Hai dimenticato di scrivere la capacità di adattamento C in pF"_s,
          u"Errore di inserimento dati per la capacità di adattamento C in pF . "_s + Tail},
         lpar,
         f,
         rfc,
         l,
         rin,
         xin}};
    return {sizingParallel, sizingSeries, matchingParallel, matchingSeries};
}

// The layout every result text has; no "inf" or "nan" fits it.
const QRegularExpression ResultLayout(u"^-?\\d\\d\\.\\d\\dE[+-]\\d\\d+$"_s);

} // namespace

// Qt Test runs init and cleanup around every data row, so each row starts from a new form with its
// default texts and its own recorder. A typical test selects the option, may plant old results,
// applies edits, takes a snapshot, clicks and compares a second snapshot with the first plus the
// changes allowed. That last comparison also catches changes in boxes the row does not mention.
class TestCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rejectedBox_data();
    void rejectedBox();
    void sizingResults_data();
    void sizingResults();
    void matchingResults_data();
    void matchingResults();
    void noMatch_data();
    void noMatch();
    void undefinedResult_data();
    void undefinedResult();
    void sizingThenMatching_data();
    void sizingThenMatching();
    void realMessageBox();

private:
    QString text(const QString& name) const;
    void apply(const QStringList& edits);
    QStringList snapshot() const;
    QStringList expectedAfter(const QStringList& before, const QStringList& changes) const;
    void showEarlierResults();
    void select(const QString& option);
    QStringList click(const QString& command);
    static bool near(const QString& caption, Figure figure);

    // Replaced for every row, so no pointer to one of its widgets may be kept across rows.
    std::unique_ptr<Form1> form;
    QStringList shown;                 // what the presenter was asked to show, in order
    // Lets a test see what the window showed while the user was reading, which a look after the
    // click could not tell from a later change.
    QList<QStringList> captionsOnShow; // Label31..Label36 at the moment of each message
    QStringList closedByWatchdog;      // real boxes nobody expected
    QTimer watchdog;
    // Tells the watchdog to leave a modal box alone; realMessageBox sets it and init clears it.
    bool realBoxExpected = false;
};

void TestCommands::initTestCase() {
    // Were a real box to open, the test would wait forever for a user; close it and fail.
    watchdog.setInterval(500);
    // A modal box runs its own event loop inside the click, so this timer still fires while the
    // test function is blocked there.
    connect(&watchdog, &QTimer::timeout, this, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || realBoxExpected) {
            return;
        }
        const auto* box = qobject_cast<QMessageBox*>(modal);
        // Remembers what was closed, so that cleanup can fail the row and name the box.
        closedByWatchdog << (box ? box->text() : modal->objectName());
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            // Ending the dialog also ends its event loop, which lets the blocked click return and
            // the test go on.
            dialog->reject();
        } else {
            modal->close();
        }
    });
    watchdog.start();
}

void TestCommands::init() {
    form = std::make_unique<Form1>();
    form->show();
    // Simulated mouse clicks need a window that is really up.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    for (const QString& name : Boxes + Captions) {
        // The helpers below dereference findChild's result without a check. A renamed widget thus
        // fails here with its name instead of crashing later.
        QVERIFY2(form->findChild<QWidget*>(name), qPrintable(name));
    }
    shown.clear();
    captionsOnShow.clear();
    closedByWatchdog.clear();
    realBoxExpected = false;
    // Replaces the modal box for the length of the row. The captions are read inside the call,
    // before control returns to the command that sent the message.
    SetMessagePresenter([this](const QString& message) {
        shown << message;
        QStringList captions;
        for (const QString& name : Captions) {
            captions << text(name);
        }
        captionsOnShow << captions;
    });
}

void TestCommands::cleanup() {
    // The presenter reads captions from the form, so it has to go before the form does.
    SetMessagePresenter({});
    form.reset();
    // The watchdog cannot fail the test from its timer, as the blocked click merely resumes. The
    // failure is raised here, once the row is over.
    QVERIFY2(closedByWatchdog.isEmpty(), qPrintable(closedByWatchdog.join(u" | ")));
}

QString TestCommands::text(const QString& name) const {
    // Reading the text property by name works for line edits and labels alike, so one helper
    // serves boxes and captions.
    return form->findChild<QWidget*>(name)->property("text").toString();
}

// Each edit is "Text15=-5.2"; "Text1=" empties the box.
void TestCommands::apply(const QStringList& edits) {
    for (const QString& edit : edits) {
        // Splits at the first equals sign; whatever follows is the text, which may be empty.
        const qsizetype at = edit.indexOf(u'=');
        form->findChild<QWidget*>(edit.left(at))->setProperty("text", edit.mid(at + 1));
    }
}

QStringList TestCommands::snapshot() const {
    QStringList texts;
    for (const QString& name : Boxes + Captions) {
        // The name=text form is the same one that apply and expectedAfter use, so a failed
        // comparison names the widget.
        texts << name + u'=' + text(name);
    }
    return texts;
}

// Builds the wanted snapshot from the earlier one by replacing the entries named in changes. A
// name that matches no entry is silently ignored, so a misspelt one shows up as a missing change.
QStringList TestCommands::expectedAfter(const QStringList& before,
                                        const QStringList& changes) const {
    QStringList after = before;
    for (const QString& change : changes) {
        // The prefix keeps the equals sign. Without it, a change to Text1 would also overwrite
        // Text10, Text13, Text14 and Text15.
        const QString prefix = change.left(change.indexOf(u'=') + 1);
        for (QString& entry : after) {
            if (entry.startsWith(prefix)) {
                entry = change;
            }
        }
    }
    return after;
}

// Captions that a click must leave alone show what an earlier match left there.
void TestCommands::showEarlierResults() {
    for (std::size_t i = 0; i < CaptionKeys.size(); ++i) {
        // Gives 11.00E+00, 22.00E+00 and so on up to 66.00E+00: six different texts, so a swapped
        // caption is noticed as well as an emptied one.
        form->setCaption(CaptionKeys[i], u"%1.00E+00"_s.arg(11 * (i + 1)));
    }
}

void TestCommands::select(const QString& option) {
    form->findChild<QAbstractButton*>(option)->click();
}

QStringList TestCommands::click(const QString& command) {
    // Clearing first means the returned list holds this click's messages alone, even when a test
    // clicks twice. An empty list means the command went through without a message.
    shown.clear();
    captionsOnShow.clear();
    QTest::mouseClick(form->findChild<QPushButton*>(command), Qt::LeftButton);
    return shown;
}

bool TestCommands::near(const QString& caption, Figure figure) {
    // Tested before any number is read, so a caption that is empty or in another layout counts as
    // wrong, whatever value it might yield.
    if (!ResultLayout.match(caption).hasMatch()) {
        return false;
    }
    if (figure.exact) {
        return caption == ResultText(figure.value);
    }
    // Three significant digits, plus the rounding of the shown text's fourth.
    const double unit = std::pow(10.0, std::floor(std::log10(std::abs(figure.value))) - 2);
    // For 48.9 the unit is 0.1, so anything within 0.06 passes. The expected figure's own rounding
    // takes up to 0.5 units and the shown text's fourth digit 0.05 more, which 0.6 covers. A
    // figure of 0 would get a tolerance of 0, so it should be given with Exactly.
    return std::abs(ReadNumber(caption) - figure.value) <= 0.6 * unit;
}

void TestCommands::rejectedBox_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("message");

    for (const Walk& walk : Walks()) {
        // What remains after the loop are the boxes this command ignores under this option.
        QStringList untested = Boxes;
        for (const Step& step : walk.steps) {
            untested.removeAll(step.box);
        }
        // Three rows per step: the box empty, the box with a bad character, and the box empty
        // along with everything after it. The walks have 6, 5, 10 and 9 steps, which makes 90 rows
        // before the special cases below.
        for (qsizetype i = 0; i < walk.steps.size(); ++i) {
            const Step& step = walk.steps[i];
            const QString row = walk.name + u": "_s + step.quantity;
            QTest::addRow("%s empty", qPrintable(row))
                << walk.option << walk.command << QStringList{step.box + u'='} << step.empty;
            // The text starts with a valid number, so a reader that stopped at the first bad
            // character would accept it as 5. The step's message shows that the rest of the text
            // is tested too.
            QTest::addRow("%s 5x", qPrintable(row))
                << walk.option << walk.command << QStringList{step.box + u"=5x"_s} << step.bad;
            // Everything from this box on is empty, and so is every box the walk skips:
            // the message is this box's, so nothing skipped was tested before it.
            QStringList edits;
            for (const QString& name : untested) {
                edits << name + u'=';
            }
            // Earlier boxes keep their valid defaults, so the check gets as far as box i. Were a
            // later box tested too early, its message would appear instead.
            for (qsizetype j = i; j < walk.steps.size(); ++j) {
                edits << walk.steps[j].box + u'=';
            }
            QTest::addRow("%s wins over every later box", qPrintable(row))
                << walk.option << walk.command << edits << step.empty;
        }
    }

    // Taken by position from the list that Walks returns; the step numbers used below count from 0
    // within each walk.
    const Walk sizingParallel = Walks()[0];
    const Walk matchingParallel = Walks()[2];
    const Walk matchingSeries = Walks()[3];
    QTest::newRow("sizing parallel: RL and f empty, only RL")
        << u"Option1"_s << u"Command1"_s << QStringList{u"Text1="_s, u"Text9="_s}
        << sizingParallel.steps[0].empty;
    QTest::newRow("matching parallel: Rin is tested before CL")
        << u"Option1"_s << u"Command2"_s << QStringList{u"Text4="_s, u"Text14="_s}
        << matchingParallel.steps[1].empty;
    QTest::newRow("matching series: C is tested before Rin")
        << u"Option2"_s << u"Command2"_s << QStringList{u"Text8="_s, u"Text14="_s}
        << matchingSeries.steps[2].empty;
    // Paired with the next row: the same two edits give different messages under the two options.
    QTest::newRow("matching parallel: L empty and rfc 0, L is tested first")
        << u"Option1"_s << u"Command2"_s << QStringList{u"Text13="_s, u"Text7=0"_s}
        << matchingParallel.steps[7].empty;
    QTest::newRow("matching series: L empty and rfc 0, the rfc rule comes first")
        << u"Option2"_s << u"Command2"_s << QStringList{u"Text13="_s, u"Text7=0"_s} << RfcZero;
    // x5 has no number at its start and reads as 0, so the zero rule answers. In the rows above,
    // 5x reads as 5, passes that rule and is refused for its character.
    for (const QString& zero : {u"0"_s, u"0.0"_s, u"-0"_s, u"x5"_s}) {
        QTest::addRow("matching parallel: rfc %s reads as 0", qPrintable(zero))
            << u"Option1"_s << u"Command2"_s << QStringList{u"Text7="_s + zero} << RfcZero;
    }
    QTest::newRow("matching series: rfc 0")
        << u"Option2"_s << u"Command2"_s << QStringList{u"Text7=0"_s} << RfcZero;
    // A C of 0 is replaced by 0.0001 only once every box has passed. Xin is the last box tested,
    // so a replacement made any earlier would show up in Text8. The comma in 5,2 is the bad
    // character.
    QTest::newRow("matching parallel: C 0 stays 0 when Xin is rejected")
        << u"Option1"_s << u"Command2"_s << QStringList{u"Text8=0"_s, u"Text15=5,2"_s}
        << matchingParallel.steps[9].bad;
    QTest::newRow("matching series: C 0 stays 0 when rfc is 0")
        << u"Option2"_s << u"Command2"_s << QStringList{u"Text8=0"_s, u"Text7=0"_s} << RfcZero;
}

// A stopped click shows one message and changes no text anywhere.
void TestCommands::rejectedBox() {
    QFETCH(QString, option);
    QFETCH(QString, command);
    QFETCH(QStringList, edits);
    QFETCH(QString, message);

    select(option);
    // Planted before the snapshot; in a new form's captions, an unwanted clearing might go
    // unnoticed.
    showEarlierResults();
    apply(edits);
    const QStringList before = snapshot();
    // Comparing the whole list also rules out a second message after the first.
    QCOMPARE(click(command), QStringList{message});
    QCOMPARE(snapshot(), before);
}

void TestCommands::sizingResults_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<Figures>("rfcCL"); // rfc, C, L

    // The default boxes of both options lead to the same figures at this precision, so one list
    // serves both.
    const Figures defaults{About(48.9), About(29.7), About(10.3)};
    QTest::newRow("parallel defaults") << u"Option1"_s << QStringList{} << defaults;
    QTest::newRow("series defaults") << u"Option2"_s << QStringList{} << defaults;
    QTest::newRow("parallel Xin -5.2: C falls to 0.0001")
        << u"Option1"_s << QStringList{u"Text15=-5.2"_s}
        << Figures{About(48.9), Exactly(0.0001), About(5.55)};
    // Sizing accepts Rin 0 and shows the negative L without a message. Matching with Rin 0 is
    // refused, as undefinedResult tests.
    QTest::newRow("parallel Rin 0: L comes out negative")
        << u"Option1"_s << QStringList{u"Text14=0"_s}
        << Figures{About(48.9), About(32.6), About(-1.76)};
    // The sign of f passes straight through the reactances, so a negative frequency is neither
    // refused nor made positive.
    QTest::newRow("series f -470: every result negated")
        << u"Option2"_s << QStringList{u"Text9=-470"_s}
        << Figures{About(-48.9), About(-29.7), About(-10.3)};
    // The characters are all allowed ones, so the box test passes, and reading stops at the second
    // e.
    QTest::newRow("parallel f 4.7e2e3 reads as 470")
        << u"Option1"_s << QStringList{u"Text9=4.7e2e3"_s} << defaults;
    // Sizing overwrites rfc, C and L, so even abc and 5x in those boxes must not stop it.
    QTest::newRow("parallel: series boxes, Lpar and the result boxes not tested")
        << u"Option1"_s << QStringList{u"Text2="_s, u"Text5="_s,    u"Text6="_s,
                                       u"Text7="_s, u"Text8=abc"_s, u"Text13=5x"_s}
        << defaults;
    QTest::newRow("series: parallel boxes, Lpar and the result boxes not tested")
        << u"Option2"_s << QStringList{u"Text1="_s,  u"Text4="_s, u"Text10="_s, u"Text6="_s,
                                       u"Text7=x"_s, u"Text8="_s, u"Text13="_s}
        << defaults;
}

// Only rfc, C and L change; the match captions keep showing the last match.
void TestCommands::sizingResults() {
    QFETCH(QString, option);
    QFETCH(QStringList, edits);
    QFETCH(Figures, rfcCL);

    select(option);
    showEarlierResults();
    apply(edits);
    const QStringList before = snapshot();
    QCOMPARE(click(u"Command1"_s), QStringList{});

    // Read in the order of the rfcCL column: rfc, C, L.
    const QStringList results{text(u"Text7"_s), text(u"Text8"_s), text(u"Text13"_s)};
    for (qsizetype i = 0; i < results.size(); ++i) {
        QVERIFY2(near(results[i], rfcCL[i]), qPrintable(results.join(u' ')));
    }
    // The expected snapshot takes the new results as they are, since their values were checked
    // just above. What this adds is that no other box or caption moved.
    QCOMPARE(snapshot(), expectedAfter(before, {u"Text7="_s + results[0], u"Text8="_s + results[1],
                                                u"Text13="_s + results[2]}));
}

void TestCommands::matchingResults_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("edits");
    // What the C box must hold after the click: 30 where it was left alone, 0.0001 where the zero
    // rule rewrote it.
    QTest::addColumn<QString>("text8");
    QTest::addColumn<Figures>("results"); // C1, C2, Req, Xeq, R, X

    // C1 is the one figure that differs between the options at three digits, 4.84 here against
    // 4.85 for the series boxes.
    const Figures parallel{About(4.84),  About(3.10), About(5.15),
                           About(-36.0), About(5.15), About(36.0)};
    const Figures series{About(4.85),  About(3.10), About(5.15),
                         About(-36.0), About(5.15), About(36.0)};
    const Figures tinyC{About(3.14),  About(5.01), About(1.60),
                        About(-33.0), About(1.60), About(33.0)};
    QTest::newRow("parallel defaults") << u"Option1"_s << QStringList{} << u"30"_s << parallel;
    QTest::newRow("series defaults") << u"Option2"_s << QStringList{} << u"30"_s << series;
    QTest::newRow("parallel C 0 becomes 0.0001")
        << u"Option1"_s << QStringList{u"Text8=0"_s} << u"0.0001"_s << tinyC;
    QTest::newRow("series C 0.0 becomes 0.0001")
        << u"Option2"_s << QStringList{u"Text8=0.0"_s} << u"0.0001"_s << tinyC;
    // Lpar moves only C1 and C2; the four impedances stay as in the default row. From 0 to 20, C1
    // falls from 6.49 to 3.04 and C2 from 3.69 to 2.25.
    QTest::newRow("parallel Lpar 0")
        << u"Option1"_s << QStringList{u"Text6=0"_s} << u"30"_s
        << Figures{About(6.49), About(3.69), About(5.15), About(-36.0), About(5.15), About(36.0)};
    QTest::newRow("parallel Lpar 20")
        << u"Option1"_s << QStringList{u"Text6=20"_s} << u"30"_s
        << Figures{About(3.04), About(2.25), About(5.15), About(-36.0), About(5.15), About(36.0)};
    QTest::newRow("parallel: series boxes not tested")
        << u"Option1"_s << QStringList{u"Text2="_s, u"Text5="_s} << u"30"_s << parallel;
    QTest::newRow("series: parallel boxes not tested")
        << u"Option2"_s << QStringList{u"Text1="_s, u"Text4="_s, u"Text10="_s} << u"30"_s << series;
}

// Only the six captions change, and Text8 where the C rule applies.
void TestCommands::matchingResults() {
    QFETCH(QString, option);
    QFETCH(QStringList, edits);
    QFETCH(QString, text8);
    QFETCH(Figures, results);

    select(option);
    apply(edits);
    const QStringList before = snapshot();
    QCOMPARE(click(u"Command2"_s), QStringList{});

    // Listed even where the text stays at 30; replacing an entry by itself changes nothing, so
    // rows need no special case.
    QStringList changes{u"Text8="_s + text8};
    QStringList captions;
    for (qsizetype i = 0; i < Captions.size(); ++i) {
        captions << text(Captions[i]);
        changes << Captions[i] + u'=' + captions.last();
    }
    // A loop of its own, after all six are collected, so that a failure prints the complete set.
    for (qsizetype i = 0; i < captions.size(); ++i) {
        QVERIFY2(near(captions[i], results[i]), qPrintable(captions.join(u' ')));
    }
    QCOMPARE(snapshot(), expectedAfter(before, changes));
}

void TestCommands::noMatch_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("edits");

    // The box holds a valid number, so the input tests pass and it is the calculation that finds
    // no solution.
    QTest::newRow("parallel Xin 20") << u"Option1"_s << QStringList{u"Text15=20"_s};
    QTest::newRow("series XL -100: C1 would be negative")
        << u"Option2"_s << QStringList{u"Text5=-100"_s};
}

// The old results are gone before the user reads why there are no new ones.
void TestCommands::noMatch() {
    QFETCH(QString, option);
    QFETCH(QStringList, edits);

    select(option);
    showEarlierResults();
    apply(edits);
    const QStringList before = snapshot();
    QCOMPARE(click(u"Command2"_s), QStringList{NoMatch});
    // Safe to take the first entry, because the line above has established that exactly one
    // message was recorded.
    QCOMPARE(captionsOnShow.first(), QStringList(Captions.size(), QString()));
    QStringList emptied;
    for (const QString& name : Captions) {
        emptied << name + u'=';
    }
    // The captions must still be empty after the message is closed, and the input boxes must be as
    // the user left them.
    QCOMPARE(snapshot(), expectedAfter(before, emptied));
}

void TestCommands::undefinedResult_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("message");
    // Texts that may differ after the click. Empty in all rows but the one where the C rule has
    // already rewritten Text8.
    QTest::addColumn<QStringList>("changes");

    const QString zeroF = u"La frequenza f non può essere 0!"_s;
    const QString zeroCL = u"La capacità di uscita CL del transistor Q1 non può essere 0!"_s;
    const QString zeroXin = u"La reattanza di ingresso Xin del transistor Q2 non può essere 0!"_s;
    const QString zeroRin = u"La resistenza di ingresso Rin del transistor Q2 non può essere 0!"_s;
    // Used where no single quantity is zero and the trouble lies in the size of the numbers.
    const QString general = u"Con questi valori il calcolo non ha un risultato definito: controlla "
                            u"che i numeri non siano troppo grandi o troppo piccoli."_s;

    QTest::newRow("sizing parallel f 0")
        << u"Option1"_s << u"Command1"_s << QStringList{u"Text9=0"_s} << zeroF << QStringList{};
    QTest::newRow("sizing series f 0")
        << u"Option2"_s << u"Command1"_s << QStringList{u"Text9=0"_s} << zeroF << QStringList{};
    // CL is an input of the parallel form alone, so the series option has no such case.
    QTest::newRow("sizing parallel CL 0")
        << u"Option1"_s << u"Command1"_s << QStringList{u"Text4=0"_s} << zeroCL << QStringList{};
    QTest::newRow("sizing series Xin 0")
        << u"Option2"_s << u"Command1"_s << QStringList{u"Text15=0"_s} << zeroXin << QStringList{};
    // 1e999 is well formed, so RL's own message does not appear, but it lies beyond the largest
    // double, about 1.8e308. The failure therefore comes from the calculation.
    QTest::newRow("sizing parallel RL 1e999")
        << u"Option1"_s << u"Command1"_s << QStringList{u"Text1=1e999"_s} << general
        << QStringList{};
    QTest::newRow("matching parallel f 0")
        << u"Option1"_s << u"Command2"_s << QStringList{u"Text9=0"_s} << zeroF << QStringList{};
    // All boxes pass, so C has already become 0.0001 when the calculation fails, and it is not put
    // back. In the rejected rows C stays 0, because there the command stops sooner.
    QTest::newRow("matching series f 0 with C 0: Text8 keeps 0.0001")
        << u"Option2"_s << u"Command2"_s << QStringList{u"Text9=0"_s, u"Text8=0"_s} << zeroF
        << QStringList{u"Text8=0.0001"_s};
    QTest::newRow("matching parallel CL 0")
        << u"Option1"_s << u"Command2"_s << QStringList{u"Text4=0"_s} << zeroCL << QStringList{};
    QTest::newRow("matching series Rin 0")
        << u"Option2"_s << u"Command2"_s << QStringList{u"Text14=0"_s} << zeroRin << QStringList{};
    QTest::newRow("matching parallel L 1e999")
        << u"Option1"_s << u"Command2"_s << QStringList{u"Text13=1e999"_s} << general
        << QStringList{};
}

// One message naming the cause, and no result, no emptied caption, no "inf" anywhere.
void TestCommands::undefinedResult() {
    QFETCH(QString, option);
    QFETCH(QString, command);
    QFETCH(QStringList, edits);
    QFETCH(QString, message);
    QFETCH(QStringList, changes);

    select(option);
    // Unlike a failed match, an undefined result leaves the earlier captions standing, which can
    // be seen only if there are some.
    showEarlierResults();
    apply(edits);
    const QStringList before = snapshot();
    QCOMPARE(click(command), QStringList{message});
    QCOMPARE(snapshot(), expectedAfter(before, changes));
}

void TestCommands::sizingThenMatching_data() {
    QTest::addColumn<QString>("option");
    QTest::newRow("parallel") << u"Option1"_s;
    QTest::newRow("series") << u"Option2"_s;
}

// The sized texts are good inputs as they stand, and the match they give is conjugate.
void TestCommands::sizingThenMatching() {
    QFETCH(QString, option);

    select(option);
    // Sizing writes rfc, C and L into their boxes, and the next click reads them back as input, so
    // the order of the two clicks is the point of the test.
    QCOMPARE(click(u"Command1"_s), QStringList{});
    QCOMPARE(click(u"Command2"_s), QStringList{});

    QList<double> values;
    for (const QString& name : Captions) {
        // Checked before reading, so an empty caption fails with its name instead of turning into
        // a number.
        QVERIFY2(ResultLayout.match(text(name)).hasMatch(), qPrintable(name + u' ' + text(name)));
        values << ReadNumber(text(name));
    }
    QVERIFY(values[0] > 0);                                                 // C1
    QVERIFY(values[1] > 0);                                                 // C2
    // A conjugate match means equal resistances and opposite reactances, so here a difference is
    // tested and below a sum. One per cent allows for the rounding of the sized texts and of the
    // captions.
    QVERIFY(std::abs(values[2] - values[4]) <= 0.01 * values[4]);           // Req = R
    QVERIFY(std::abs(values[3] + values[5]) <= 0.01 * std::abs(values[5])); // Xeq = -X
}

void TestCommands::realMessageBox() {
    // Removes the recorder that init installed, so the command opens its real box.
    SetMessagePresenter({});
    // Must be set before the click, or the watchdog could close the box before its OK button is
    // pressed.
    realBoxExpected = true;
    apply({u"Text1="_s});

    QString seen;
    QString problem;
    int polls = 0;
    QTimer closer;
    closer.setInterval(20);
    // The click further down does not return while the box is open, so the box has to be found and
    // answered from this timer, inside the box's own event loop.
    connect(&closer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // At 20 ms a poll, this gives up after about five seconds.
            if (++polls > 250) {
                closer.stop(); // the click has long returned, or never showed a box
            }
            return;
        }
        // Stopped before the button is pressed, so no further tick can act on a box that is
        // closing.
        closer.stop();
        seen = box->text();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            QTest::mouseClick(ok, Qt::LeftButton);
        } else {
            problem = u"no OK button"_s;
            // Without an OK button the box is still closed, since otherwise the click would never
            // return. The reason is kept and reported after it does.
            box->done(0);
        }
    });
    closer.start();
    QTest::mouseClick(form->findChild<QPushButton*>(u"Command2"_s), Qt::LeftButton);
    // The timer's function refers to local variables, so it must not run again once the click is
    // over, even if no box came up.
    closer.stop();

    QCOMPARE(problem, QString());
    // No option was selected, so this also shows that a new form starts with the parallel one: its
    // RL message differs from the series text.
    QCOMPARE(seen, Walks()[2].steps[0].empty);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // QCOMPARE wants both sides of one type, hence the cast. The value remains 1 after the box has
    // been closed.
    QCOMPARE(form->fieldRejected(), qint16(1));
}

// Creates the QApplication that the form, the timers and the modal box need.
QTEST_MAIN(TestCommands)
#include "test_commands.moc"
