// The analysis window as the user meets it: opened from the main window's button, following
// "Calcola C1 e C2", with its range boxes and exports. The main window's messages go through a
// recording presenter; the export's question and error boxes are answered from a timer, and
// any box nobody expected is closed and fails the test instead of hanging it.

#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "plot/figure.h"
#include "plot/figures.h"
#include "tests/ui/analysis_cases.h"
#include "ui/analysis.h"
#include "ui/filedialogs.h"
#include "ui/form1.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPushButton>
#include <QRectF>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <deque>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;
using tarvosel::AnalysisWindow;
using tarvosel::Form1;

namespace {

// Compared with the label's text character for character, so a change to the window's wording has
// to be made here too. It is the hint for a window opened before "Calcola C1 e C2" was ever
// pressed, as distinct from the one below, which follows a press that gave no match.
const QString BeforeAnyMatch =
    u"Nessun adattamento da analizzare: premi «Calcola C1 e C2» nella finestra principale."_s;
const QString NoMatchToShow =
    u"L'ultimo «Calcola C1 e C2» non ha dato un adattamento: non c'è nulla da analizzare."_s;
// The end of the refusal for a character that no number holds, such as the comma in "2,5" or the
// blank in "9 ". Text made of permitted characters that still does not form one number, such as
// "5-3", gets a different message, built in rangeRefusalsKeepTheRanges_data.
const QString Tail = u"Puoi scrivere soltanto numeri razionali con il punto come separatore "
                     u"decimale, anche in forma esponenziale. Ad es: 1.23 , 1E-5 , 5E3"_s;

// A band as the window writes it: MHz edges, possibly open at the sweep's ends.
const QRegularExpression BandPattern(uR"(^(≤ )?\d+\.\d+ – (≥ )?\d+\.\d+ MHz, )"_s);

// Answers the modal boxes an export shows, in order; a box with no answer waiting is closed
// and counted as unexpected.
class ModalAnswers : public QObject {
public:
    // A message box is answered with `button`, a file dialog with `path`; the field that does not
    // apply keeps its default.
    struct Answer {
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        QString path; // for a file dialog: the file to choose
    };

    // A modal box runs its own event loop inside the click that raised it, so the test's next line
    // is not reached until the box closes. Timers still fire in that loop, which is why the
    // answers are given from one, polling every 10 ms.
    ModalAnswers() {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, &ModalAnswers::look);
        timer_.start();
    }
    // Answers are used first in, first out, and must be queued before the click that raises the
    // box: once the box is up, the test itself is blocked.
    void expect(Answer answer) { answers_.push_back(std::move(answer)); }
    QStringList seen; // the texts of the boxes answered
    // Boxes with no answer waiting, or whose answer did not fit them. cleanup() requires it to be
    // 0, so a box closed here still fails the test.
    int unexpected = 0;
    // False while an expected box has not appeared. cleanup() checks it, so a question that was
    // silently left out fails the test as an extra one does.
    bool allUsed() const { return answers_.empty(); }

private:
    // Handles at most one box for each tick: it finds the active modal widget, takes the next
    // answer and acts according to the widget's type. With no modal widget up it does nothing and
    // leaves the queue alone.
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            return;
        }
        if (answers_.empty()) {
            ++unexpected;
            modal->close();
            return;
        }
        // Copied and taken off the queue before it is acted on, so a box that follows this one
        // meets the next answer.
        const Answer answer = answers_.front();
        answers_.pop_front();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen << box->text();
            // button() gives null when the box does not have that standard button. The answer is
            // then spent, the box is closed so that the test can go on, and the mismatch is
            // counted.
            if (QAbstractButton* button = box->button(answer.button)) {
                button->click();
            } else {
                ++unexpected;
                box->close();
            }
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            seen << dialog->windowTitle();
            dialog->selectFile(answer.path);
            // accept() is protected in QFileDialog, so it is invoked by name through the
            // meta-object, with the same effect as pressing the dialog's save button.
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            ++unexpected;
            modal->close();
        }
    }

    QTimer timer_;
    std::deque<Answer> answers_;
};

// A file that is missing or cannot be opened reads as empty, just as an empty file does, so the
// callers compare with text that is not empty or count its lines.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and write() took the full byte count. The file is closed on
// return, so the bytes are there before the window under test looks for the path.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// ---- An independent response -------------------------------------------------------------
// The network again, in complex arithmetic and SI units, written from the schematic rather
// than from calc: Q1's output, the choke across the C1 arm, C2's arm to ground at node B, and
// L then C across Q2's input. XL and Xin are the inductor or capacitor they are at the design's
// f. Gamma is the power wave against Q1's output.

using Complex = std::complex<double>;

// Product over sum: 50 and 50 ohm give 25. The sum must not be zero, as it would be for a lossless
// coil and capacitor exactly at their resonance.
Complex Parallel(Complex a, Complex b) {
    return a * b / (a + b);
}

// Works back from Q2 to Q1 and returns a positive figure in dB: |Γ| = 0.1 gives 20 dB and |Γ| =
// 0.316 gives 10 dB. A perfect match has |Γ| = 0 and gives +infinity, which still passes the "at
// least the threshold" comparisons in Crossing.
double IndependentReturnLoss(const tarvosel::Design& d, double fMHz) {
    // MHz to radians per second: 470 MHz gives about 2.953e9.
    const double w = 2 * std::numbers::pi * fMHz * 1e6;
    // The reactance of a capacitor in pF, negative: 30 pF at 470 MHz is about -11.3 ohm.
    const auto cap = [w](double pF) { return Complex(0, -1 / (w * pF * 1e-12)); };
    // The reactance of an inductor in nH, positive: 9.4 nH at 470 MHz is about 27.8 ohm.
    const auto ind = [w](double nH) { return Complex(0, w * nH * 1e-9); };
    // A reactance given at f0 as the fixed part it stands for, seen at f.
    const auto fixed = [&](double X) {
        // A positive X is an inductor and grows with frequency, a negative one is a capacitor and
        // shrinks. With f0 = 470, at 564 MHz (a ratio of 1.2) 5.2 ohm becomes 6.24 and -6.87 ohm
        // becomes -5.725.
        return Complex(0, X > 0 ? X * fMHz / d.f : X * d.f / fMHz);
    };
    // The parallel model is RL across CL with Ls in series after them; the series model is RL plus
    // the reactance XL. Only the fields of the chosen model are read, so the others may hold
    // anything.
    const Complex zs = d.q1.model == tarvosel::Q1Model::Parallel
                           ? Parallel(d.q1.RL, cap(d.q1.CL)) + ind(d.q1.Ls)
                           : d.q1.RL + fixed(d.q1.XL);
    // Q2's input with C across it, then L in series. The order matters: with L added before C the
    // impedance would be a different one.
    const Complex q2 = Parallel(Complex(d.Rin, 0) + fixed(d.Xin), cap(d.C)) + ind(d.L);
    // The C2 arm has its own Lpar in series and stands across the branch towards Q2. The same Lpar
    // value appears again in the C1 arm on the next line.
    const Complex b = Parallel(cap(d.C2) + ind(d.Lpar), q2);
    // C1 and its Lpar are in series with node B, and the choke stands across the whole of it. This
    // is the load that Q1 sees.
    const Complex zl = Parallel(ind(d.rfc), b + cap(d.C1) + ind(d.Lpar));
    // The conjugate in the numerator makes this zero when the load is the conjugate of the source
    // impedance, which is the condition for greatest power transfer, rather than when the two are
    // equal.
    const double gamma = std::abs((zl - std::conj(zs)) / (zl + zs));
    return -20 * std::log10(gamma);
}

// Where return loss first falls below the threshold, going out from `from` towards `towards`:
// stepped out geometrically, then bisected; none when it holds all the way.
std::optional<double> Crossing(const std::function<double(double)>& returnLoss, double from,
                               double towards, double threshold) {
    // The furthest point known to hold. `from` itself is taken to meet the threshold and is not
    // evaluated, so callers start from the match, where the return loss is highest.
    double good = from;
    // `step` is a fraction of the way to `towards` and grows by 2 % a time, about 1050 evaluations
    // from 1e-9 to 1. Steps this fine near the start find the edges of very narrow bands, while a
    // dip narrower than 2 % of the distance already covered could be stepped over.
    for (double step = 1e-9; step < 2; step *= 1.02) {
        // The last step overshoots 1 and is clamped, so the far end itself is evaluated. The
        // loop's limit of 2 leaves room for that one step.
        const double at = from + (towards - from) * std::min(step, 1.0);
        if (returnLoss(at) < threshold) {
            double bad = at;
            // Halves the gap between a point that holds and one that does not. Once the two are
            // neighbouring doubles, the middle rounds to one of them and nothing moves any more,
            // so the cap of 200 ends the loop.
            for (int i = 0; i < 200 && good != bad; ++i) {
                // Written as an offset from `good`, so it serves searches in either direction,
                // towards lower or higher values.
                const double mid = good + (bad - good) / 2;
                (returnLoss(mid) >= threshold ? good : bad) = mid;
            }
            // The side that still meets the threshold, within rounding of the crossing.
            return good;
        }
        good = at;
        if (step >= 1) {
            break;
        }
    }
    // The threshold holds right up to `towards`. The caller then expects the window to state that
    // end as a bound and not as an edge it found.
    return std::nullopt;
}

// One stated figure: a number, and whether it is only a bound ("≤", "≥", "almeno").
struct Stated {
    double value = 0;
    bool bound = false;
};

} // namespace

// Qt Test calls the private slots in the order declared, with init() and cleanup() around each
// test and around each row of its _data function. Each run therefore starts with a new main
// window, an empty message list and no answers queued; only the message presenter is installed
// once for the whole class.
class TestAnalysis : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void builtOnlyWhenFirstOpened();
    void hintBeforeAMatch();
    void followsEveryMatch();
    void outcomesWithoutAMatch_data();
    void outcomesWithoutAMatch();
    void undefinedAtFIsOneLine();
    void undefinedLossyResponseKeepsTheControls_data();
    void undefinedLossyResponseKeepsTheControls();
    void choicesRedraw_data();
    void choicesRedraw();
    void keyNumbersAreNamedText();
    void rangeBoxes_data();
    void rangeBoxes();
    void rangeRefusalsKeepTheRanges_data();
    void rangeRefusalsKeepTheRanges();
    void rangesFollowTheMatch();
    void designsAgainstAnIndependentResponse_data();
    void designsAgainstAnIndependentResponse();
    void readoutsUnderThePointer_data();
    void readoutsUnderThePointer();
    void oneMarkerForThreeFigures();
    void smithReferenceChoice();
    void smithComparesWithTheIdealParts();
    void secondMatch_data();
    void secondMatch();
    void refusedFirstRoot();
    void fitsASmallScreen();
    void exports_data();
    void exports();
    void exportThroughTheDialog();
    void writeErrorLeavesNothing_data();
    void writeErrorLeavesNothing();
    void escapeCloses();
    void closingTheMainWindowClosesIt();

private:
    AnalysisWindow* open();
    AnalysisWindow* window() const;
    void match();
    // Stops the whole run when the name is missing, so callers use the result without a null
    // check. The analysis window must already exist: open() has to come first.
    template <typename T = QLabel> T* named(const QString& accessibleName) const;
    QLineEdit* rangeBox(const char* name) const;
    // A main-window box by the object name a user's tools see.
    void setBox(const QString& name, const QString& text) const;

    std::unique_ptr<Form1> form_;
    std::unique_ptr<ModalAnswers> modals_;
    // What the main window and the analysis window reported through the presenter since init(), in
    // order. Tests compare its size or its whole content, so an extra message fails them too.
    QStringList messages_;
    // What the save-path chooser answers. Tests set it before clicking an export button; init()
    // empties it.
    QString chosenPath_;
};

void TestAnalysis::initTestCase() {
    // The presenter keeps `this` and appends to messages_, so a refusal is recorded instead of
    // opening a box that would block the test.
    tarvosel::SetMessagePresenter([this](const QString& message) { messages_ << message; });
}

void TestAnalysis::init() {
    messages_.clear();
    chosenPath_.clear();
    // Installed before each test and not once, because exportThroughTheDialog removes it to reach
    // the real dialog. The lambda reads chosenPath_ when it is called, so a path set after init()
    // still counts.
    tarvosel::SetSavePathChooser(
        [this](QWidget*, const QString&, const QString&, const QString&) { return chosenPath_; });
    modals_ = std::make_unique<ModalAnswers>();
    form_ = std::make_unique<Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

// The main window goes first, while modals_ is still polling, so a box raised by its closing is
// answered and counted and does not hang. A failing check returns early and leaves modals_ in
// place; the next init() replaces it.
void TestAnalysis::cleanup() {
    form_.reset();
    QCOMPARE(modals_->unexpected, 0);
    QVERIFY(modals_->allUsed());
    modals_.reset();
}

// Searches the top-level widgets by type instead of going through the form, so it also tells that
// the window has not been built yet. It returns the first one found and so relies on there being
// only one.
AnalysisWindow* TestAnalysis::window() const {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* analysis = qobject_cast<AnalysisWindow*>(top)) {
            return analysis;
        }
    }
    return nullptr;
}

// Presses the button as a user does and waits until the window is exposed, so that callers can
// grab images and send events at once. It ends the run with qFatal, since the QVERIFY macros use a
// plain return and do not fit a function that returns a value.
AnalysisWindow* TestAnalysis::open() {
    auto* button = form_->findChild<QPushButton*>(u"Command5"_s);
    if (!button) {
        qFatal("no analysis button");
    }
    QTest::mouseClick(button, Qt::LeftButton);
    AnalysisWindow* analysis = window();
    if (!analysis || !analysis->isVisible() || !QTest::qWaitForWindowExposed(analysis)) {
        qFatal("the analysis window did not open");
    }
    return analysis;
}

// Presses "Calcola C1 e C2" with whatever the boxes hold at that moment.
void TestAnalysis::match() {
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command2"_s), Qt::LeftButton);
}

template <typename T> T* TestAnalysis::named(const QString& accessibleName) const {
    for (T* widget : window()->findChildren<T*>()) {
        if (widget->accessibleName() == accessibleName) {
            return widget;
        }
    }
    qFatal("no widget named %s", qPrintable(accessibleName));
}

// Only fills the box; nothing is calculated until match(). A failed check here returns from this
// helper alone: the test is marked as failed, but its remaining lines still run.
void TestAnalysis::setBox(const QString& name, const QString& text) const {
    auto* box = form_->findChild<QLineEdit*>(name, Qt::FindDirectChildrenOnly);
    QVERIFY2(box, qPrintable(name));
    box->setText(text);
}

QLineEdit* TestAnalysis::rangeBox(const char* name) const {
    return window()->findChild<QLineEdit*>(QString::fromLatin1(name));
}

// Calculating must not build the analysis window, since only its button does. Pressing the button
// again after the window was hidden must show the same object, on which
// undefinedLossyResponseKeepsTheControls depends when it keeps widget pointers across a close.
void TestAnalysis::builtOnlyWhenFirstOpened() {
    QVERIFY(!window());
    match();
    QVERIFY(!window());
    AnalysisWindow* analysis = open();
    QCOMPARE(analysis->windowTitle(), u"Tarvosel — analisi"_s);
    QVERIFY(!analysis->isModal());
    // A second press raises the same window.
    analysis->hide();
    QCOMPARE(open(), analysis);
}

void TestAnalysis::hintBeforeAMatch() {
    open();
    QCOMPARE(named(u"Analisi"_s)->text(), BeforeAnyMatch);
    QVERIFY(named(u"Analisi"_s)->isVisible());
    QVERIFY(!named(u"Ipotesi"_s)->isVisible());
    // The figures exist before there is anything to draw, and only their visibility changes. That
    // is why they can be looked up here and why other tests can hold pointers to them across
    // matches.
    for (const QString& figure : {u"returnLossPlot"_s, u"smithChart"_s, u"trimmerMap"_s}) {
        QVERIFY2(!window()->findChild<QWidget*>(figure)->isVisible(), qPrintable(figure));
    }
}

void TestAnalysis::followsEveryMatch() {
    match(); // before the window exists: it opens on this match
    open();
    // Both labels are looked up once and read again after the second match, so the window has to
    // update them in place and not rebuild them.
    QLabel* band = named(u"Banda a 10 dB"_s);
    QLabel* header = named(u"Progetto analizzato"_s);
    QVERIFY(band->isVisible());
    QVERIFY2(BandPattern.match(band->text()).hasMatch(), qPrintable(band->text()));
    QVERIFY2(header->text().contains(u"f 470 MHz"_s), qPrintable(header->text()));
    // The header writes C1 in the main window's own notation, 48.45E-01 for 4.845 pF, so that the
    // two windows can be compared by eye.
    QVERIFY(header->text().contains(u"C1 48.45E-01 pF"_s));
    const QString first = band->text();

    setBox(u"Text9"_s, u"480"_s);
    match();
    QVERIFY2(BandPattern.match(band->text()).hasMatch(), qPrintable(band->text()));
    QVERIFY(band->text() != first);
    QVERIFY(header->text().contains(u"f 480 MHz"_s));
    QVERIFY(window()->findChild<QWidget*>(u"smithChart"_s)->isVisible());
    QVERIFY(messages_.isEmpty());
}

void TestAnalysis::outcomesWithoutAMatch_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // the hint, or empty: the earlier match stays
    // The first two rows pass the input checks but give no match, so the hint replaces the
    // figures. The last two are refused before any matching, so the earlier analysis has to stay
    // exactly as it was.
    QTest::newRow("no match") << u"Text15"_s << u"20"_s << NoMatchToShow;
    QTest::newRow("no defined result") << u"Text9"_s << u"0"_s << NoMatchToShow;
    QTest::newRow("a rejected box changes nothing") << u"Text9"_s << u"470,5"_s << QString();
    QTest::newRow("the rfc rule changes nothing") << u"Text7"_s << u"0"_s << QString();
}

void TestAnalysis::outcomesWithoutAMatch() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    open();
    match();
    const QString band = named(u"Banda a 10 dB"_s)->text();
    setBox(box, text);
    match();
    // The first match is silent and the second gives exactly one message, whichever way it fails.
    QCOMPARE(messages_.size(), 1);
    if (shown.isEmpty()) {
        QVERIFY(named(u"Banda a 10 dB"_s)->isVisible());
        QCOMPARE(named(u"Banda a 10 dB"_s)->text(), band);
    } else {
        QVERIFY(named(u"Analisi"_s)->isVisible());
        QCOMPARE(named(u"Analisi"_s)->text(), shown);
        QVERIFY(!named(u"Banda a 10 dB"_s)->isVisible());
        QVERIFY(!named(u"Progetto analizzato"_s)->isVisible());
    }
    // Hidden labels are searched as well, so a figure without a value must not linger in one of
    // them. The search is for bare substrings: an ordinary word containing "inf" or "nan" would
    // fail it too.
    for (const QLabel* label : window()->findChildren<QLabel*>()) {
        QVERIFY2(!label->text().contains(u"inf"_s) && !label->text().contains(u"nan"_s),
                 qPrintable(label->text()));
    }
    // And back with the next match.
    setBox(u"Text15"_s, u"5.2"_s);
    // All three boxes are restored whichever one the row changed, so the last match repeats the
    // first and must give the same band text to the character.
    setBox(u"Text9"_s, u"470"_s);
    setBox(u"Text7"_s, u"50"_s);
    match();
    QCOMPARE(named(u"Banda a 10 dB"_s)->text(), band);
}

// No click of the main window gives such a design today; the window must still say it plainly,
// in place of the figures.
void TestAnalysis::undefinedAtFIsOneLine() {
    AnalysisWindow* analysis = open();
    tarvosel::Design design = tarvosel::testing::DesignFrom(tarvosel::testing::SeriesDefaults);
    // A negative source resistance leaves the response undefined at f. C1 and C2 are then filled
    // in by hand, since DesignFrom starts from an empty match result.
    design.q1.RL = -5;
    design.C1 = 4.8;
    design.C2 = 3.1;
    // Handed straight to the window, past the main window's checks. The flag says that the main
    // window accepts the match; refusedFirstRoot passes false.
    analysis->showMatching(tarvosel::MatchingOutcome{design, true});
    QLabel* message = named(u"Risposta non definita"_s);
    QVERIFY(message->isVisible());
    QVERIFY2(message->text().contains(u"non è positiva"_s), qPrintable(message->text()));
    QVERIFY(!named(u"Banda a 10 dB"_s)->isVisible());
    QVERIFY(!named(u"Progetto analizzato"_s)->isVisible());
}

void TestAnalysis::undefinedLossyResponseKeepsTheControls_data() {
    QTest::addColumn<QString>("box");
    for (const QString& box : {u"qL"_s, u"qC1"_s, u"qLpar"_s}) {
        QTest::newRow(qPrintable(box)) << box;
    }
}

// A Q so small that the lossy response at f has no value (accepted: it is positive and
// finite): the message stands where the figures were, and every control stays where it was,
// the Q boxes that caused it among them, through closing, reopening, Calcola and Azzera, until
// a Q that gives a response brings the figures back.
void TestAnalysis::undefinedLossyResponseKeepsTheControls() {
    QFETCH(QString, box);
    match();
    AnalysisWindow* analysis = open();
    // The window's controls in sight, bar the figures' own (which go with their figures).
    const auto inFigure = [](QWidget* w) {
        // Starts from the widget itself and climbs its parents, so both a figure and anything
        // nested inside one count as belonging to it.
        for (; w; w = w->parentWidget()) {
            if (qobject_cast<tarvosel::plot::Figure*>(w)) {
                return true;
            }
        }
        return false;
    };
    // One line for each control, sorted so that the order of the children does not matter. What is
    // typed in a box is left out, so a new Q does not change the list, while a button's text is
    // included. isVisibleTo() asks whether the control would show with the window, even if the
    // window itself is closed.
    const auto controls = [this, inFigure] {
        QStringList shown;
        for (QWidget* w : window()->findChildren<QWidget*>()) {
            if ((qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                 qobject_cast<QComboBox*>(w)) &&
                w->isVisibleTo(window()) && !inFigure(w)) {
                shown << w->objectName() + u'|' + w->accessibleName() + u'|' +
                             (qobject_cast<QAbstractButton*>(w)
                                  ? qobject_cast<QAbstractButton*>(w)->text()
                                  : QString());
            }
        }
        shown.sort();
        return shown;
    };
    auto* q = analysis->findChild<QLineEdit*>(box);
    auto* model = analysis->findChild<QComboBox*>(u"figuresModel"_s);
    QVERIFY(q && model);
    q->setText(u"100"_s); // the other parts ideal
    QTest::mouseClick(analysis->findChild<QPushButton*>(u"applyQ"_s), Qt::LeftButton);
    // Chosen while the Q is still 100, so the list taken next already reflects the chosen model
    // and the later comparisons differ by the Q alone.
    model->setCurrentIndex(1);
    QVERIFY(named(u"Banda a 10 dB"_s)->isVisible());
    const QStringList withFigures = controls();
    // Guards the comparisons below: if nothing were collected, two empty lists would compare equal
    // and prove nothing.
    QVERIFY(withFigures.size() > 10);

    q->setText(u"1e-300"_s);
    QTest::mouseClick(analysis->findChild<QPushButton*>(u"applyQ"_s), Qt::LeftButton);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
    // The steps build on one another without resetting. The empty one checks the state right after
    // the Q is applied; then come closing and reopening, a new match, and finally the main
    // window's Command3.
    const std::array<std::function<void()>, 4> steps{
        [] {},
        [&] {
            analysis->close();
            analysis = open();
        },
        [this] { match(); },
        [this] { QTest::mouseClick(form_->findChild<QWidget*>(u"Command3"_s), Qt::LeftButton); },
    };
    for (std::size_t step = 0; step < steps.size(); ++step) {
        steps[step]();
        QLabel* message = named(u"Risposta non definita"_s);
        QVERIFY2(message->isVisible(), qPrintable(QString::number(step)));
        QVERIFY2(message->text().contains(u"non è definita"_s), qPrintable(message->text()));
        QVERIFY(!named(u"Banda a 10 dB"_s)->isVisible());
        QVERIFY(!window()->findChild<QWidget*>(u"returnLossPlot"_s)->isVisible());
        QCOMPARE(controls(), withFigures);
        QVERIFY(q->isEnabled() && model->isEnabled());
    }
    // `q` was found before the window was closed and reopened, so this also shows that the box and
    // its text survived all the steps, the clearing of the main window included.
    QCOMPARE(q->text(), u"1e-300"_s);
    q->setText(u"100"_s);
    QTest::mouseClick(analysis->findChild<QPushButton*>(u"applyQ"_s), Qt::LeftButton);
    QVERIFY(!named(u"Risposta non definita"_s)->isVisible());
    QVERIFY(named(u"Banda a 10 dB"_s)->isVisible());
    QVERIFY(window()->findChild<QWidget*>(u"returnLossPlot"_s)->isVisible());
}

void TestAnalysis::choicesRedraw_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("text");       // the key text that must change with it, if any
    QTest::addColumn<QStringList>("others"); // every choice but the one it opens on, ±20 %
    QTest::newRow("frequency span")
        << u"Intervallo di frequenza"_s << u"returnLossPlot"_s << u"Valore sotto il mouse"_s
        << QStringList{u"±5 %"_s, u"±10 %"_s, u"±50 %"_s};
    // The example's larger tolerance is about 5.9 %: ±20 % is the largest span within five
    // times that.
    QTest::newRow("trimmer span") << u"Escursione dei compensatori"_s << u"trimmerMap"_s
                                  << QString() << QStringList{u"±0.1 %"_s, u"±0.2 %"_s, u"±0.5 %"_s,
                                                              u"±5 %"_s,   u"±10 %"_s,  u"±50 %"_s};
}

void TestAnalysis::choicesRedraw() {
    QFETCH(QString, choice);
    QFETCH(QString, figure);
    QFETCH(QString, text);
    QFETCH(QStringList, others);
    match();
    open();
    auto* combo = named<QComboBox>(choice);
    // One more than the row lists, for the ±20 % it opens on. A choice added to the window
    // therefore needs adding to the data as well.
    QCOMPARE(combo->count(), others.size() + 1);
    QCOMPARE(combo->currentText(), u"±20 %"_s);
    QWidget* drawn = window()->findChild<QWidget*>(figure);
    // Each choice is compared with this ±20 % picture and not with the one before it.
    const QImage before = drawn->grab().toImage();
    for (const QString& item : others) {
        // setCurrentText() on a box that cannot be edited ignores an unknown text. Without this
        // check a renamed choice would show up as a figure that was not redrawn.
        QVERIFY2(combo->findText(item) >= 0, qPrintable(item));
        combo->setCurrentText(item);
        QVERIFY2(drawn->grab().toImage() != before, qPrintable(item));
    }
    if (!text.isEmpty()) {
        // The value under the mouse reads from the sweep now in force: its end, ±50 %.
        const QRectF area = static_cast<tarvosel::plot::XYPlot*>(drawn)->plotArea();
        // Straight to the plot: the pointer of this platform may find the main window first.
        const QPointF at(area.right() - 1, area.center().y());
        // The last choice in the list is ±50 %, so the sweep in force ends at 470 × 1.5 = 705 MHz.
        // One pixel inside the right edge reads a little less, hence the expected "f = 70".
        QMouseEvent move(QEvent::MouseMove, at, drawn->mapToGlobal(at), Qt::NoButton, {}, {});
        QApplication::sendEvent(drawn, &move);
        QTRY_VERIFY2(named(text)->text().startsWith(u"f = 70"_s), qPrintable(named(text)->text()));
    }
}

void TestAnalysis::keyNumbersAreNamedText() {
    match();
    open();
    for (const QString& name :
         {u"Banda a 10 dB"_s, u"Banda a 20 dB"_s, u"Tolleranza di C1"_s, u"Tolleranza di C2"_s,
          u"Perdita di ritorno con C1 e C2 come mostrati"_s, u"Posizione di C1"_s,
          u"Progetto analizzato"_s, u"Primo adattamento"_s, u"Secondo adattamento"_s,
          u"Valore sotto il mouse"_s, u"Valore al marcatore"_s,
          u"Valore sotto il mouse sulla mappa"_s}) {
        QLabel* label = named(name);
        QVERIFY2(!label->text().isEmpty(), qPrintable(name));
        // The user must be able to select and copy the figures. MissingFromReport also relies on
        // this flag to tell value labels from plain captions.
        QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        // The accessible name stays fixed and the description carries the current text, so a
        // screen reader gives both. The description has to be updated whenever the text is.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(accessible->text(QAccessible::Description), label->text());
    }
    QVERIFY(named(u"Tolleranza di C1"_s)->text().contains(u" %"_s));
    QVERIFY2(named(u"Perdita di ritorno con C1 e C2 come mostrati"_s)
                 ->text()
                 .contains(u"C1 = 48.45E-01 pF"_s),
             qPrintable(named(u"Perdita di ritorno con C1 e C2 come mostrati"_s)->text()));
}

void TestAnalysis::rangeBoxes_data() {
    QTest::addColumn<QStringList>("texts"); // C1 min, C1 max, C2 min, C2 max
    QTest::addColumn<QString>("message");   // empty: accepted
    QTest::addColumn<QStringList>("c1");    // pieces the C1 position must hold
    QTest::addColumn<QStringList>("c2");
    const QStringList none{u"nessuna corsa indicata"_s};
    QTest::newRow("all empty: no ranges")
        << QStringList{{}, {}, {}, {}} << QString() << none << none;
    QTest::newRow("only the C1 minimum")
        << QStringList{u"2"_s, {}, {}, {}}
        << u"Hai dimenticato di scrivere il massimo di C1 in pF"_s << none << none;
    QTest::newRow("only the C1 maximum")
        << QStringList{{}, u"9"_s, {}, {}} << u"Hai dimenticato di scrivere il minimo di C1 in pF"_s
        << none << none;
    QTest::newRow("a comma in the C1 minimum")
        << QStringList{u"2,5"_s, u"9"_s, {}, {}}
        << u"Errore di inserimento dati per il minimo di C1 in pF. "_s + Tail << none << none;
    QTest::newRow("a blank in the C2 maximum")
        << QStringList{u"2"_s, u"9"_s, u"1"_s, u"9 "_s}
        << u"Errore di inserimento dati per il massimo di C2 in pF. "_s + Tail << none << none;
    QTest::newRow("C1 minimum above its maximum")
        << QStringList{u"9"_s, u"2"_s, {}, {}} << u"Il minimo di C1 supera il massimo"_s << none
        << none;
    // The four boxes are accepted or refused together: the C1 pair is good here, yet the
    // incomplete C2 pair leaves C1 without a range as well.
    QTest::newRow("C2 pair incomplete after a good C1 pair")
        << QStringList{u"2"_s, u"9"_s, {}, u"4"_s}
        << u"Hai dimenticato di scrivere il minimo di C2 in pF"_s << none << none;
    // "1E0" is accepted and shown as 1. C1, about 4.845 pF, stands (4.845 - 2) / 10, some 28 %,
    // along its travel.
    QTest::newRow("both inside") << QStringList{u"2"_s, u"12"_s, u"1E0"_s, u"5.2"_s} << QString()
                                 << QStringList{u"C1 = 4.84"_s, u"corsa 2–12 pF"_s,
                                                u"% della corsa"_s}
                                 << QStringList{u"C2 = 3.09"_s, u"corsa 1–5.2 pF"_s,
                                                u"% della corsa"_s};
    // The distance is measured from the nearer end: 5 - 4.845 is about 0.155 pF below the minimum.
    // The C2 row that follows gives 3.09 - 2.5 = 0.59 pF above the maximum.
    QTest::newRow("C1 below its range, no C2 range")
        << QStringList{u"5"_s, u"6"_s, {}, {}} << QString()
        << QStringList{u"fuori, 0.15"_s, u"pF sotto il minimo"_s} << none;
    QTest::newRow("C2 above its range")
        << QStringList{{}, {}, u"1"_s, u"2.5"_s} << QString() << none
        << QStringList{u"fuori, 0.59"_s, u"pF sopra il massimo"_s};
}

void TestAnalysis::rangeBoxes() {
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    QFETCH(QStringList, c1);
    QFETCH(QStringList, c2);
    match();
    open();
    // In the order of the columns' texts: minimum before maximum, C1 before C2.
    const char* names[]{"C1Min", "C1Max", "C2Min", "C2Max"};
    for (int i = 0; i < 4; ++i) {
        rangeBox(names[i])->setText(texts[i]);
    }
    QTest::mouseClick(window()->findChild<QWidget*>(u"applyRanges"_s), Qt::LeftButton);
    QCOMPARE(messages_, message.isEmpty() ? QStringList() : QStringList{message});
    for (const auto& [name, pieces] :
         {std::pair{u"Posizione di C1"_s, c1}, std::pair{u"Posizione di C2"_s, c2}}) {
        const QString text = named(name)->text();
        for (const QString& piece : pieces) {
            QVERIFY2(text.contains(piece), qPrintable(text));
        }
    }
    // The map outlines the travel when both trimmers have one, and marks the roots.
    const auto* map = window()->findChild<tarvosel::plot::ColourMap*>(u"trimmerMap"_s);
    const auto ranges = window()->trimmerRanges();
    // With a travel for one trimmer alone there is no rectangle to draw, so the outline must be
    // absent and not half filled.
    QCOMPARE(map->outline().has_value(), ranges[0] && ranges[1]);
    if (ranges[0] && ranges[1]) {
        QCOMPARE(map->outline()->left(), ranges[0]->min);
        // C1 runs along x and C2 along y. QRectF's bottom() is the larger y, so it holds the
        // maximum of C2 and not the minimum.
        QCOMPARE(map->outline()->bottom(), ranges[1]->max);
    }
    QVERIFY(!map->points().empty());
    QCOMPARE(map->points().front().label, u"primo"_s);
}

void TestAnalysis::rangeRefusalsKeepTheRanges_data() {
    QTest::addColumn<QString>("min"); // of C1, whose range was 2 to 12
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("message");
    // The message for text whose characters are permitted but which does not read as a single
    // number; it quotes the text as typed.
    const auto unread = [](const QString& what, const QString& text) {
        return u"Errore di inserimento dati per %1: «%2» non si legge come un numero solo."_s.arg(
            what, text);
    };
    const QString min = u"il minimo di C1 in pF"_s, max = u"il massimo di C1 in pF"_s;
    QTest::newRow("a difference") << u"5-3"_s << u"12"_s << unread(min, u"5-3"_s);
    QTest::newRow("two points") << u"2"_s << u"1.2.3"_s << unread(max, u"1.2.3"_s);
    QTest::newRow("an exponent alone") << u"e"_s << u"12"_s << unread(min, u"e"_s);
    QTest::newRow("two signs") << u"+-1"_s << u"12"_s << unread(min, u"+-1"_s);
    QTest::newRow("a trailing exponent mark") << u"2"_s << u"1e+"_s << unread(max, u"1e+"_s);
    QTest::newRow("a zero minimum")
        << u"0"_s << u"12"_s << u"Il minimo di C1 deve essere maggiore di zero"_s;
    // The difference of these two ends, 3.4E308, would overflow a double. The minimum is refused
    // for not being above zero before any width can matter.
    QTest::newRow("a negative minimum")
        << u"-1.7E308"_s << u"1.7E308"_s << u"Il minimo di C1 deve essere maggiore di zero"_s;
    QTest::newRow("no width") << u"4.5"_s << u"4.5"_s
                              << u"La corsa di C1 non ha larghezza: il minimo è uguale al "
                                 u"massimo"_s;
    QTest::newRow("beyond a double") << u"1"_s << u"1E999"_s << u"La corsa di C1 è fuori scala"_s;
    // 1E-400 becomes zero as a double, yet the text is not a zero, so it gets its own message and
    // not the one for a zero minimum.
    QTest::newRow("below the doubles")
        << u"1E-400"_s << u"12"_s << u"La corsa di C1 è fuori scala, troppo vicino a zero"_s;
}

// A refusal shows its one message and leaves the ranges in force as they were.
void TestAnalysis::rangeRefusalsKeepTheRanges() {
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(QString, message);
    match();
    open();
    // Puts a good range in force first, by Enter in the box, so that there is something for the
    // refusal to leave alone.
    rangeBox("C1Min")->setText(u"2"_s);
    rangeBox("C1Max")->setText(u"12"_s);
    QTest::keyClick(rangeBox("C1Max"), Qt::Key_Return);
    const QString before = named(u"Posizione di C1"_s)->text();
    QVERIFY2(before.contains(u"corsa 2–12 pF"_s), qPrintable(before));
    QVERIFY(messages_.isEmpty());
    rangeBox("C1Min")->setText(min);
    rangeBox("C1Max")->setText(max);
    QTest::mouseClick(window()->findChild<QWidget*>(u"applyRanges"_s), Qt::LeftButton);
    QCOMPARE(messages_, QStringList{message});
    // The position text carries both the range and the place of C1 in it, so an unchanged text
    // means that neither was touched.
    QCOMPARE(named(u"Posizione di C1"_s)->text(), before);
    // The next match is placed in the same ranges.
    setBox(u"Text8"_s, u"0"_s);
    // The boxes still hold the refused texts, but the new match must be placed by the ranges last
    // accepted, 2 to 12 pF.
    match();
    QVERIFY2(named(u"Posizione di C1"_s)->text().contains(u"corsa 2–12 pF"_s),
             qPrintable(named(u"Posizione di C1"_s)->text()));
}

void TestAnalysis::rangesFollowTheMatch() {
    match();
    open();
    rangeBox("C1Min")->setText(u"0.01"_s); // a travel starts above zero
    rangeBox("C1Max")->setText(u"10"_s);
    QTest::keyClick(rangeBox("C1Max"), Qt::Key_Return); // Enter applies as the button does
    const QString before = named(u"Posizione di C1"_s)->text();
    // (4.845 - 0.01) / 9.99 is about 48.4 %. After the next match C1 is about 3.14 pF, and (3.14 -
    // 0.01) / 9.99 gives 31.3 %, with nothing applied again in between.
    QVERIFY2(before.contains(u"al 48."_s), qPrintable(before)); // C1 about 4.84 of 0.01 to 10
    setBox(u"Text8"_s, u"0"_s);                                 // C1 about 3.14 pF
    match();
    const QString after = named(u"Posizione di C1"_s)->text();
    QVERIFY2(after.contains(u"al 31."_s), qPrintable(after));
}

struct DesignRow {
    tarvosel::Q1Parameters q1;
    // Rin and Xin in ohm, f in MHz, Lpar in nH: the units that IndependentReturnLoss converts
    // from.
    double Rin, Xin, f, Lpar;
    double span; // of the sweep
    bool sized;  // rfc, L and C as "Dimensiona" gives them, else rfc 50 nH, L 9.4 nH, C 30 pF
    double L = 9.4, C = 30;
};
// Lets QTest::addColumn and QFETCH carry the struct as one column. The macro has to stand outside
// any namespace, and so does the struct's declaration here.
Q_DECLARE_METATYPE(DesignRow)

void TestAnalysis::designsAgainstAnIndependentResponse_data() {
    QTest::addColumn<DesignRow>("row");
    // Each model fills only what it uses: the parallel one leaves XL at 0, the series one below
    // leaves CL and Ls at 0.
    const tarvosel::Q1Parameters parallel{tarvosel::Q1Model::Parallel, 20.3, 12.9, 1, 0};
    const tarvosel::Q1Parameters series{tarvosel::Q1Model::Series, 12.7, 0, 0, -6.87};
    QTest::newRow("the example") << DesignRow{parallel, 1.6, 5.2, 470, 6, 0.2, false};
    QTest::newRow("series model") << DesignRow{series, 1.6, 5.2, 470, 6, 0.2, false};
    // Tolerances of a few tenths of a percent, bands of a few tenths of a MHz.
    QTest::newRow("narrow") << DesignRow{parallel, 0.05, 5.2, 470, 6, 0.2, false};
    // Both bands run past ±5 %, and C2 keeps 20 dB over the whole search.
    QTest::newRow("broad, open at both ends")
        << DesignRow{parallel, 10, 10, 470, 6, 0.05, false, 5, 30};
    QTest::newRow("1 MHz, parallel") << DesignRow{parallel, 1.6, 5.2, 1, 6, 0.05, true};
    // XL is positive here, which takes the inductive branch of the fixed reactance in
    // IndependentReturnLoss; the other series rows use a negative XL.
    QTest::newRow("1 MHz, series, inductive")
        << DesignRow{{tarvosel::Q1Model::Series, 12.7, 0, 0, 6.87}, 5, 3, 1, 0, 0.05, true};
    QTest::newRow("10 GHz, series") << DesignRow{series, 1.6, 5.2, 10000, 0.1, 0.2, true};
    QTest::newRow("10 GHz, parallel") << DesignRow{
        {tarvosel::Q1Model::Parallel, 20.3, 0.1, 0.01, 0}, 5, 3, 10000, 0.01, 0.2, true};
}

// Every band edge and tolerance the window states agrees, to the digits shown, with the
// response computed here on its own.
void TestAnalysis::designsAgainstAnIndependentResponse() {
    QFETCH(DesignRow, row);
    double rfc = 50, L = row.L, C = row.C;
    // Fixed parts do not carry over to the extreme rows: a 50 nH choke is about 0.31 ohm at 1 MHz
    // and 3142 ohm at 10 GHz. Those rows take rfc, L and C from the sizing and ignore the row's
    // own L and C.
    if (row.sized) {
        const tarvosel::SizingOutcome sizing = tarvosel::SizeRfcLC(row.q1, row.Rin, row.Xin, row.f);
        QVERIFY(sizing.done());
        rfc = sizing.result.rfc;
        L = sizing.result.L;
        C = sizing.result.C;
    }
    const tarvosel::MatchResult match =
        tarvosel::MatchC1C2(row.q1, row.Lpar, row.f, rfc, C, L, row.Rin, row.Xin);
    QVERIFY(match.done());
    const tarvosel::Design design =
        tarvosel::DesignOf(row.q1, row.Lpar, row.f, rfc, C, L, row.Rin, row.Xin, match);
    AnalysisWindow* analysis = open();
    const auto spans = tarvosel::FrequencySpans;
    // The span is found by exact equality, so the row must hold the same double as the table. With
    // no equal entry the index would fall past the end and the box would be left with no choice.
    named<QComboBox>(u"Intervallo di frequenza"_s)
        ->setCurrentIndex(int(std::find(spans.begin(), spans.end(), row.span) - spans.begin()));
    analysis->showMatching(tarvosel::MatchingOutcome{design, true});
    QVERIFY(named(u"Banda a 10 dB"_s)->isVisible());

    const double f = row.f;
    const auto atF = [&](double fMHz) { return IndependentReturnLoss(design, fMHz); };
    // Six significant digits of f: the unit of the last digit of an edge in MHz.
    const double unit = std::pow(10.0, std::floor(std::log10(f)) - 5);
    // Groups 1 and 3 are the optional bound marks, groups 2 and 4 the edges. hasCaptured() tells
    // whether a mark was there.
    const QRegularExpression band(uR"(^(≤ )?([0-9.]+) – (≥ )?([0-9.]+) MHz)"_s);
    for (const auto& [name, threshold] :
         {std::pair{u"Banda a 10 dB"_s, 10.0}, std::pair{u"Banda a 20 dB"_s, 20.0}}) {
        const QString text = named(name)->text();
        const QRegularExpressionMatch m = band.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        const std::array<Stated, 2> edges{Stated{m.captured(2).toDouble(), m.hasCaptured(1)},
                                          Stated{m.captured(4).toDouble(), m.hasCaptured(3)}};
        // The ends of the sweep: 376 and 564 MHz for 470 MHz at ±20 %. An edge that is not found
        // before one of them has to be stated as that end, with a bound mark.
        const std::array<double, 2> ends{f * (1 - row.span), f * (1 + row.span)};
        for (std::size_t side = 0; side < 2; ++side) {
            const std::optional<double> edge = Crossing(atF, f, ends[side], threshold);
            // The mark must be there exactly when the independent search found no crossing, so a
            // bound shown for a real edge fails just as a missing one does.
            QVERIFY2(edges[side].bound == !edge, qPrintable(text));
            const double expected = edge ? *edge : ends[side];
            // Half a unit of the last digit is what rounding may take away: at 470 MHz the unit is
            // 0.001, so 0.0005 MHz. The factor just above 1 absorbs floating-point error when a
            // value falls on the half.
            QVERIFY2(std::abs(edges[side].value - expected) <= 0.5 * unit * (1 + 1e-6),
                     qPrintable(u"%1: %2 MHz found here"_s.arg(text).arg(expected, 0, 'g', 12)));
        }
        // If either edge is only a bound, the width between them can only be a lower limit.
        QVERIFY2(
            text.contains(edges[0].bound || edges[1].bound ? u"larghezza ≥ "_s : u"larghezza "_s),
            qPrintable(text));
    }

    // The minus is the typographic sign and not a hyphen, as the window writes it. Groups 1 and 3
    // catch "almeno", which marks a side that holds up to the limit of the search.
    const QRegularExpression tolerance(uR"(: (almeno )?−([0-9.]+) % / (almeno )?\+([0-9.]+) %)"_s);
    for (const auto& [name, trimmer] : {std::pair{u"Tolleranza di C1"_s, &tarvosel::Design::C1},
                                        std::pair{u"Tolleranza di C2"_s, &tarvosel::Design::C2}}) {
        const QString text = named(name)->text();
        const QRegularExpressionMatch m = tolerance.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        // Moves one trimmer by a fraction and keeps the rest of the design and the frequency
        // fixed: by = -0.05 makes it 5 % smaller.
        const auto scaled = [&, trimmer = trimmer](double by) {
            tarvosel::Design moved = design;
            moved.*trimmer = design.*trimmer * (1 + by);
            return IndependentReturnLoss(moved, f);
        };
        const std::array<Stated, 2> sides{Stated{m.captured(2).toDouble(), m.hasCaptured(1)},
                                          Stated{m.captured(4).toDouble(), m.hasCaptured(3)}};
        for (std::size_t side = 0; side < 2; ++side) {
            // The search goes out to ±50 %. If 20 dB still holds there, 50 is the expected figure
            // and "almeno" must stand before it.
            const double limit = side == 0 ? -0.5 : 0.5;
            const std::optional<double> edge = Crossing(scaled, 0, limit, 20);
            QVERIFY2(sides[side].bound == !edge, qPrintable(text));
            const double expected = std::abs(edge ? *edge : limit) * 100;
            // The percentages are shown with two decimals, so they may differ by half of 0.01.
            QVERIFY2(std::abs(sides[side].value - expected) <= 0.005 * (1 + 1e-6),
                     qPrintable(u"%1: %2 % found here"_s.arg(text).arg(expected, 0, 'g', 12)));
        }
    }
}

void TestAnalysis::readoutsUnderThePointer_data() {
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("readout");    // the label that reads it out
    QTest::addColumn<QStringList>("pieces"); // the quantities and their units
    // The sweep is symmetric about f, so the middle of the plot is 470 MHz. The map is centred in
    // the same way on the matched C1 and C2.
    QTest::newRow("return loss") << u"returnLossPlot"_s << u"Valore sotto il mouse"_s
                                 << QStringList{u"f = 470."_s, u" MHz: "_s,
                                                u"perdita di ritorno "_s, u" dB"_s};
    QTest::newRow("mismatch loss")
        << u"mismatchLossPlot"_s << u"Valore sotto il mouse"_s
        << QStringList{u"f = 470."_s, u" MHz: "_s, u"perdita di disadattamento "_s, u" dB"_s};
    // The chart's centre is its 50 ohm reference.
    QTest::newRow("Smith chart") << u"smithChart"_s << u"Valore sotto il mouse"_s
                                 << QStringList{u"ZL = 50"_s, u" Ω, Γ = 0.0000 ∠ "_s,
                                                u"VSWR 1.000"_s, u"perdita di ritorno "_s,
                                                u" dB"_s};
    QTest::newRow("map") << u"trimmerMap"_s << u"Valore sotto il mouse sulla mappa"_s
                         << QStringList{u"C1 = 4.84"_s, u" pF, C2 = 3.09"_s,
                                        u" pF: perdita di ritorno a f "_s, u" dB"_s};
}

// At the middle of each figure the readout names what lies there, with its units.
void TestAnalysis::readoutsUnderThePointer() {
    QFETCH(QString, figure);
    QFETCH(QString, readout);
    QFETCH(QStringList, pieces);
    match();
    AnalysisWindow* analysis = open();
    QWidget* drawn = analysis->findChild<QWidget*>(figure);
    // Each kind of figure gives its middle differently. Whatever is neither an XYPlot nor a
    // SmithChart is taken to be the colour map, so a row for a new kind of figure needs its own
    // branch.
    QPointF at;
    if (auto* plot = qobject_cast<tarvosel::plot::XYPlot*>(drawn)) {
        at = plot->plotArea().center();
    } else if (auto* smith = qobject_cast<tarvosel::plot::SmithChart*>(drawn)) {
        at = smith->chartCentre();
    } else {
        at = static_cast<tarvosel::plot::ColourMap*>(drawn)->plotArea().center();
    }
    // Sent directly to the widget with no button pressed, so the result does not depend on where
    // the platform's real pointer is.
    QMouseEvent move(QEvent::MouseMove, at, drawn->mapToGlobal(at), Qt::NoButton, {}, {});
    QApplication::sendEvent(drawn, &move);
    const QString text = named(readout)->text();
    for (const QString& piece : pieces) {
        QVERIFY2(text.contains(piece), qPrintable(text));
    }
}

// A click on a loss plot sets the marker on both plots and the Smith chart; it stays while its
// frequency is inside the span.
void TestAnalysis::oneMarkerForThreeFigures() {
    match();
    AnalysisWindow* analysis = open();
    auto* returnLoss = analysis->findChild<tarvosel::plot::XYPlot*>(u"returnLossPlot"_s);
    QList<QWidget*> figures;
    for (const QString& name : {u"returnLossPlot"_s, u"mismatchLossPlot"_s, u"smithChart"_s}) {
        figures << analysis->findChild<QWidget*>(name);
    }
    QList<QImage> before;
    for (QWidget* figure : figures) {
        before << figure->grab().toImage();
    }
    QLabel* marker = named(u"Valore al marcatore"_s);
    // Before a click the label shows some other text. This makes sure that the "Marcatore" read
    // below comes from the click.
    QVERIFY(!marker->text().startsWith(u"Marcatore"_s));
    // The middle of the axis, a pixel from f.
    QTest::mouseClick(returnLoss, Qt::LeftButton, {}, returnLoss->plotArea().center().toPoint());
    const QRegularExpression at(u"^Marcatore a f = ([0-9.]+) MHz: "_s);
    // When the label does not match, the captured text is empty and reads as 0, which the
    // comparison with 470 then refuses.
    const auto pickedMHz = [&] { return at.match(marker->text()).captured(1).toDouble(); };
    QVERIFY2(std::abs(pickedMHz() - 470) < 0.5, qPrintable(marker->text()));
    for (const QString& piece : {u"ZL = "_s, u" Ω"_s, u"Γ = "_s, u"VSWR "_s}) {
        QVERIFY2(marker->text().contains(piece), qPrintable(marker->text()));
    }
    for (qsizetype i = 0; i < figures.size(); ++i) {
        QVERIFY2(figures[i]->grab().toImage() != before[i], qPrintable(figures[i]->objectName()));
    }
    const double picked = pickedMHz();
    // At ±5 % the sweep runs from 446.5 to 493.5 MHz, which still holds the marker. It must keep
    // its frequency, not its place in pixels.
    named<QComboBox>(u"Intervallo di frequenza"_s)->setCurrentText(u"±5 %"_s);
    QVERIFY2(std::abs(pickedMHz() - picked) < 0.01, qPrintable(marker->text()));
}

// 50 ohm by default; Q1's conjugate at f redraws the chart.
void TestAnalysis::smithReferenceChoice() {
    match();
    AnalysisWindow* analysis = open();
    auto* choice = named<QComboBox>(u"Riferimento della carta di Smith"_s);
    QCOMPARE(choice->count(), 2);
    QCOMPARE(choice->currentText(), u"50 Ω"_s);
    QWidget* chart = analysis->findChild<QWidget*>(u"smithChart"_s);
    const QImage before = chart->grab().toImage();
    choice->setCurrentText(u"Zs* di Q1 a f"_s);
    QVERIFY(chart->grab().toImage() != before);
    // Against Zs* at f, the match sits at the centre.
    QMouseEvent move(QEvent::MouseMove,
                     static_cast<tarvosel::plot::SmithChart*>(chart)->chartCentre(), QPointF(),
                     Qt::NoButton, {}, {});
    QApplication::sendEvent(chart, &move);
    const QString text = named(u"Valore sotto il mouse"_s)->text();
    QVERIFY2(text.contains(u"Γ = 0.0000"_s), qPrintable(text));
}

// With losses the chart keeps the ideal parts' trace beside, the same whatever the Q and
// against the chart's own reference (Zs* at f: through the centre); ideal parts, none.
void TestAnalysis::smithComparesWithTheIdealParts() {
    match();
    AnalysisWindow* analysis = open();
    auto* chart = analysis->findChild<tarvosel::plot::SmithChart*>(u"smithChart"_s);
    QVERIFY(chart->comparisonTrace().empty());
    // The figures are the Q of each part. From here on the chart has two traces: the one with
    // losses and, for comparison, the one with ideal parts.
    analysis->setLosses({.rfc = 100, .L = 100, .C = 1000, .C1 = 400, .C2 = 400, .Lpar = 100});
    const std::vector<QPointF> ideal = chart->comparisonTrace();
    QVERIFY(ideal.size() > 10);
    const QImage typical = chart->grab().toImage();
    analysis->setLosses({.rfc = 30, .L = 30, .C = 200, .C1 = 60, .C2 = 60, .Lpar = 30});
    // Compared point for point: the Q values changed, and the picture with them, but the ideal
    // trace must not depend on them at all.
    QCOMPARE(chart->comparisonTrace(), ideal);
    QVERIFY(chart->grab().toImage() != typical);
    named<QComboBox>(u"Riferimento della carta di Smith"_s)->setCurrentText(u"Zs* di Q1 a f"_s);
    // Starts at 1, the rim of the chart. Points that are not finite are skipped, and what remains
    // only has to come within 0.05 of the centre, as the trace is a set of samples and need not
    // hit it exactly.
    double nearest = 1;
    for (const QPointF& gamma : chart->comparisonTrace()) {
        if (std::isfinite(gamma.x())) {
            nearest = std::min(nearest, std::hypot(gamma.x(), gamma.y()));
        }
    }
    QVERIFY2(nearest < 0.05, qPrintable(QString::number(nearest)));
    analysis->setLosses({});
    QVERIFY(chart->comparisonTrace().empty());
}

void TestAnalysis::secondMatch_data() {
    QTest::addColumn<QString>("Rin");
    QTest::addColumn<QString>("Xin");
    QTest::addColumn<QString>("L");
    QTest::addColumn<QStringList>("roots"); // the choices offered, the first opened
    QTest::addColumn<QString>("second");    // how the header names the second root, if any
    const QString first = u"il primo, quello della finestra principale"_s;
    const QString second = u"il secondo, l'altra coppia C1, C2 che adatta Q1 a Q2"_s;
    QTest::newRow("the example: one root")
        << u"1.6"_s << u"5.2"_s << u"9.4"_s << QStringList{first} << QString();
    QTest::newRow("two roots") << u"10"_s << u"10"_s << u"5"_s << QStringList{first, second}
                               << u"secondo adattamento: C1 39.5688 pF, C2 8.33596 pF"_s;
    // Here the main window reports that it has no match, so the second root is the only one
    // offered and is analysed from the start.
    QTest::newRow("no match in the main window, the second root")
        << u"5"_s << u"14"_s << u"9.4"_s << QStringList{second}
        << u"secondo adattamento: C1 218.955 pF, C2 8.80435 pF"_s;
}

// The second root is the analysis window's alone: offered beside the first, and analysed when
// the main window has no match to show.
void TestAnalysis::secondMatch() {
    QFETCH(QString, Rin);
    QFETCH(QString, Xin);
    QFETCH(QString, L);
    QFETCH(QStringList, roots);
    QFETCH(QString, second);
    open();
    setBox(u"Text14"_s, Rin);
    setBox(u"Text15"_s, Xin);
    setBox(u"Text13"_s, L);
    match();
    // Whether the main window has a match is read from the first choice the row expects. The text
    // must stay the same as `second` in the data function, or the checks below would be turned the
    // wrong way round.
    const bool firstMatched =
        roots.constFirst() != u"il secondo, l'altra coppia C1, C2 che adatta Q1 a Q2"_s;
    QCOMPARE(messages_.size(), firstMatched ? 0 : 1);
    auto* choice = named<QComboBox>(u"Adattamento analizzato"_s);
    QStringList offered;
    for (int i = 0; i < choice->count(); ++i) {
        offered << choice->itemText(i);
    }
    QCOMPARE(offered, roots);
    QLabel* header = named(u"Progetto analizzato"_s);
    QVERIFY(named(u"Banda a 20 dB"_s)->isVisible());
    QCOMPARE(header->text().contains(u"secondo adattamento"_s), !firstMatched);
    const QString secondSummary = named(u"Secondo adattamento"_s)->text();
    QCOMPARE(secondSummary.contains(u"nessuno"_s), second.isEmpty());
    QCOMPARE(named(u"Primo adattamento"_s)->text().contains(u"nessuno"_s), !firstMatched);
    if (second.isEmpty()) {
        return;
    }
    // The second root is the last choice, whether it is offered alone or beside the first.
    choice->setCurrentIndex(choice->count() - 1);
    QVERIFY2(header->text().endsWith(second), qPrintable(header->text()));
    QVERIFY2(secondSummary.contains(u"larghezza di banda a 10 dB"_s), qPrintable(secondSummary));
    // The main window never shows it.
    const QString secondC1 = second.section(u' ', 3, 3);
    for (const QLabel* result : form_->findChildren<QLabel*>()) {
        QVERIFY2(!result->text().contains(secondC1), qPrintable(result->text()));
    }
}

// A first root the main window refuses for XB > 0, though its C2 is a capacitor: the analysis
// offers and analyses it as what it is, and the second root, not realisable here, is not offered.
void TestAnalysis::refusedFirstRoot() {
    // Above the series resonance of C2 with Lpar the arm's ωLpar exceeds 1/(ωC2), so it is
    // inductive as a whole although C2 is a positive capacitor. The flag false hands it over as a
    // root that the main window refuses.
    open()->showMatching(tarvosel::MatchingOutcome{
        tarvosel::testing::DesignFrom(tarvosel::testing::RefusedFirstMatch), false});
    auto* choice = named<QComboBox>(u"Adattamento analizzato"_s);
    QCOMPARE(choice->count(), 1);
    QCOMPARE(choice->itemText(0), u"il primo, che la finestra principale rifiuta (XB > 0)"_s);
    QVERIFY(named(u"Banda a 20 dB"_s)->isVisible());
    QVERIFY2(named(u"Progetto analizzato"_s)
                 ->text()
                 .endsWith(u"primo adattamento, rifiutato dalla finestra principale: C1 47.0223 "
                           u"pF, C2 282.58 pF"_s),
             qPrintable(named(u"Progetto analizzato"_s)->text()));
    const QString summary = named(u"Primo adattamento"_s)->text();
    QVERIFY2(summary.startsWith(u"Primo adattamento: C1 47.0223 pF, C2 282.58 pF, realizzabile, ma "
                                u"la finestra principale lo rifiuta perché il ramo in parallelo è "
                                u"induttivo nel complesso (XB > 0): C2 lavora sopra la sua "
                                u"risonanza con Lpar, a 79.1"_s),
             qPrintable(summary));
    QVERIFY2(summary.contains(u"larghezza di banda a 10 dB"_s), qPrintable(summary));
    QVERIFY(named(u"Secondo adattamento"_s)->text().contains(u"nessuno"_s));
}

// At 800 x 600 (1600 x 1200 at 200 %) every control can be reached, nothing wider than the
// window, and each figure keeps at least its readable size.
void TestAnalysis::fitsASmallScreen() {
    match();
    AnalysisWindow* analysis = open();
    // Checked before resizing, because a window cannot be made smaller than its minimum size and
    // the wait for 800 × 600 would then only time out.
    QVERIFY(analysis->minimumSizeHint().width() <= 800);
    QVERIFY(analysis->minimumSizeHint().height() <= 600);
    analysis->resize(800, 600);
    QTRY_COMPARE(analysis->size(), QSize(800, 600));
    auto* scroll = analysis->findChild<QScrollArea*>(u"analysisScroll"_s);
    QVERIFY(scroll->isVisible());
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    for (const QString& figure :
         {u"returnLossPlot"_s, u"mismatchLossPlot"_s, u"smithChart"_s, u"trimmerMap"_s}) {
        const auto* widget = analysis->findChild<QWidget*>(figure);
        QVERIFY2(widget->height() >= widget->minimumSizeHint().height(), qPrintable(figure));
        QVERIFY2(widget->width() >= widget->minimumSizeHint().width(), qPrintable(figure));
    }
    // Every control inside the scrolled area's width, and in view once scrolled to.
    for (QWidget* control : scroll->widget()->findChildren<QWidget*>()) {
        // Widgets that cannot take the focus, such as plain captions and containers, are not
        // controls a user has to reach.
        if (!control->isVisible() || control->focusPolicy() == Qt::NoFocus) {
            continue;
        }
        // Brings the control's top to the top of the view; near the end the scroll bar stops at
        // its maximum. The whole control must then lie inside the viewport, so one that is taller
        // or wider than the view fails.
        scroll->verticalScrollBar()->setValue(control->mapTo(scroll->widget(), QPoint(0, 0)).y());
        const QRect place(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
        QVERIFY2(scroll->viewport()->rect().contains(place),
                 qPrintable(control->objectName() + control->accessibleName()));
    }
}

void TestAnalysis::exports_data() {
    QTest::addColumn<bool>("netlist");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("answer"); // to the overwrite question
    QTest::addColumn<bool>("written");
    // NoButton only fills the column: without a file in the way no question is expected and no
    // answer is queued.
    QTest::newRow("netlist, new file") << true << false << int(QMessageBox::NoButton) << true;
    QTest::newRow("CSV, new file") << false << false << int(QMessageBox::NoButton) << true;
    QTest::newRow("netlist over a file, yes") << true << true << int(QMessageBox::Yes) << true;
    QTest::newRow("CSV over a file, no keeps it") << false << true << int(QMessageBox::No) << false;
}

void TestAnalysis::exports() {
    QFETCH(bool, netlist);
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(bool, written);
    match();
    open();
    QTemporaryDir dir;
    chosenPath_ = dir.filePath(u"out"_s);
    const QByteArray old = "what was there before\n";
    if (exists) {
        QVERIFY(WriteFile(chosenPath_, old));
        // Queued before the click, since the overwrite question blocks that click until it is
        // answered.
        modals_->expect({QMessageBox::StandardButton(answer), {}});
    }
    QTest::mouseClick(window()->findChild<QWidget*>(netlist ? u"exportNetlist"_s : u"exportCsv"_s),
                      Qt::LeftButton);
    if (exists) {
        QCOMPARE(modals_->seen, QStringList{u"Il file «out» esiste già. Vuoi sostituirlo?"_s});
    }
    const QByteArray contents = Contents(chosenPath_);
    // Hidden files are listed as well, so a temporary file left behind by the writing would show
    // up, after a refusal as after a success.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"out"_s});
    if (!written) {
        QCOMPARE(contents, old);
        return;
    }
    if (netlist) {
        // SPICE does not distinguish the case of its commands, so the netlist is lowered before
        // looking for them.
        QVERIFY2(contents.toLower().contains(".ac ") && contents.toLower().contains(".end"),
                 contents.constData());
    } else {
        QVERIFY2(contents.count('\n') >= 401, contents.left(200).constData());
        QVERIFY(!contents.contains("nan") && !contents.contains("inf"));
    }
}

// The real dialog, driven as a user would: a name chosen, then saved.
void TestAnalysis::exportThroughTheDialog() {
    // An empty chooser makes the window open its own file dialog. The next init() puts the
    // recording one back.
    tarvosel::SetSavePathChooser({});
    match();
    open();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sweep.csv"_s);
    // For a file dialog only the path matters, so no button is named.
    modals_->expect({QMessageBox::NoButton, path});
    QTest::mouseClick(window()->findChild<QWidget*>(u"exportCsv"_s), Qt::LeftButton);
    QCOMPARE(modals_->seen, QStringList{u"Esporta CSV"_s});
    QVERIFY(Contents(path).count('\n') >= 401);
}

void TestAnalysis::writeErrorLeavesNothing_data() {
    QTest::addColumn<QString>("where"); // under a fresh folder
    // In the first row the parent folder is missing, in the second the parent is an ordinary file.
    // Both are failures to open the target, and neither may leave a trace.
    QTest::newRow("a folder that does not exist") << u"missing/out.cir"_s;
    QTest::newRow("a folder that is a file") << u"file/out.cir"_s;
}

void TestAnalysis::writeErrorLeavesNothing() {
    QFETCH(QString, where);
    match();
    open();
    QTemporaryDir dir;
    // Made for both rows, so that the folder's expected contents afterwards are the same for
    // either.
    QVERIFY(WriteFile(dir.filePath(u"file"_s), "a file, not a folder"));
    chosenPath_ = dir.filePath(where);
    modals_->expect({QMessageBox::Ok, {}});
    QTest::mouseClick(window()->findChild<QWidget*>(u"exportNetlist"_s), Qt::LeftButton);
    QCOMPARE(modals_->seen.size(), 1);
    const QString text = modals_->seen.constFirst();
    const QString head = u"Non è stato possibile scrivere il file «%1»: "_s.arg(chosenPath_);
    // The text must go on after the fixed beginning, so that some reason is given; its wording is
    // left open, as it may differ between systems.
    QVERIFY2(text.startsWith(head) && text.size() > head.size(), qPrintable(text));
    // Folders are listed too, which shows that the window did not create "missing" in order to
    // write there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"file"_s});
    QCOMPARE(Contents(dir.filePath(u"file"_s)), QByteArray("a file, not a folder"));
}

void TestAnalysis::escapeCloses() {
    match();
    AnalysisWindow* analysis = open();
    analysis->activateWindow();
    // Without an active window focusWidget() may be null, and the key clicks below would have no
    // target.
    QVERIFY(QTest::qWaitForWindowActive(analysis));
    rangeBox("C1Min")->setFocus();
    // Tab moves on through the window's controls.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), rangeBox("C1Max"));
    // The key goes to the box that has the focus and not to the window, so the box must let Escape
    // through for the window to close.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!analysis->isVisible());
    QVERIFY(form_->isVisible());
}

void TestAnalysis::closingTheMainWindowClosesIt() {
    AnalysisWindow* analysis = open();
    form_->close();
    // The pointer is still used after the main window closed, so closing may hide the analysis
    // window but must not delete it.
    QVERIFY(!analysis->isVisible());
}

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestAnalysis)
#include "test_analysis.moc"
