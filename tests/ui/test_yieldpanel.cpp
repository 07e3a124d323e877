// The "Resa" panel: a run gives the engine's own result for the boxes' entries, the window keeps
// answering while it runs, "Annulla" keeps the last complete result, and bad entries get their
// Italian message with nothing shown changing. Messages go through a recording presenter.

#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "plot/figures.h"
#include "tests/calc/design_cases.h"
#include "ui/analysis.h"
#include "ui/analysisreport.h"
#include "ui/yieldpanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <array>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;
using namespace tarvosel;

namespace {

// The window and the direct engine call both start from this design, so any difference between
// their results comes from the panel and not from the input.
Design Example() {
    return testing::UnmatchedDesign(testing::ParallelDefaults);
}

// In pF. The boxes get these through QString::number, which keeps six significant digits. These
// short values pass unchanged, while a longer one would be rounded in the box and the engine
// comparison would run on another travel.
constexpr Travel C1Travel{4.6, 5.1}, C2Travel{2.95, 3.25};

// The travel's boxes of the analysis window, C1 then C2, minimum then maximum.
constexpr std::array<std::array<const char16_t*, 2>, 2> TravelBoxes{
    {{u"C1Min", u"C1Max"}, {u"C2Min", u"C2Max"}}};

} // namespace

// Widgets are reached by object name, so renaming a box or button in the panel or the analysis
// window breaks these tests at run time, not at compile time.
class TestYieldPanel : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and cleanup after it, and for a data-driven
    // test around each row, so no row sees the boxes or messages of the one before.
    void init();
    void cleanup();
    void runShowsTheEnginesResult();
    void cancelKeepsTheLastResult();
    void badEntryIsRefused_data();
    void badEntryIsRefused();
    void needsADesignAndATravel();
    void followsTheAnalysisWindow();
    void statusFollowsTheTypedTravel();
    void textsGoBackIntoTheBoxes();
    void shareWithItsError_data();
    void shareWithItsError();
    void classesSplitTheTunable();

private:
    // Searches below the panel only; the travel boxes are looked up from the window instead. It
    // needs panel_ set by init and gives null for an unknown name, which type() would dereference.
    template <class T> T* child(const QString& name) { return panel_->findChild<T*>(name); }
    void type(const QString& box, const QString& text) { child<QLineEdit>(box)->setText(text); }
    // A trimmer's travel typed into the window's boxes, or emptied.
    void typeTravel(std::size_t trimmer, const std::optional<Travel>& travel);
    // True when a run started by the click signals its end within 20 seconds.
    bool runToEnd();

    // The window whose panel is under test, showing the example matched, its travel typed.
    std::optional<AnalysisWindow> window_;
    // Not owned: the panel belongs to the window's widget tree and goes with it.
    YieldPanel* panel_ = nullptr;
    // Texts caught by the presenter in place of message boxes, in the order they were raised.
    // Tests that count them clear the list first.
    QStringList messages_;
};

// The presenter goes in before the window is built, so a message raised during the setup is
// recorded too. The travel is only typed here, never applied, and typeTravel needs just window_,
// so it can run before panel_ is found.
void TestYieldPanel::init() {
    messages_.clear();
    SetMessagePresenter([this](const QString& message) { messages_ << message; });
    window_.emplace();
    window_->showMatching(MatchingOutcome{.network = Example(), .matched = true});
    typeTravel(0, C1Travel);
    typeTravel(1, C2Travel);
    panel_ = window_->findChild<YieldPanel*>(u"yieldPanel"_s);
    QVERIFY(panel_ != nullptr);
    window_->show();
}

// The pointer is dropped before the window that owns its target. The presenter goes last because
// its lambda captures this: messages raised while the window closes still have a place to land,
// and none can reach the fixture afterwards.
void TestYieldPanel::cleanup() {
    panel_ = nullptr;
    window_.reset();
    SetMessagePresenter({});
}

// Trimmer 0 is C1 and 1 is C2, with no bounds check. A travel of nullopt empties both boxes, which
// is how a test takes a trimmer's travel away.
void TestYieldPanel::typeTravel(std::size_t trimmer, const std::optional<Travel>& travel) {
    for (std::size_t end = 0; end < 2; ++end) {
        window_->findChild<QLineEdit*>(QString::fromUtf16(TravelBoxes[trimmer][end]))
            ->setText(travel ? QString::number(end == 0 ? travel->min : travel->max) : QString());
    }
}

// The spy is connected before the click so that it covers the whole run. The wait counts only
// signals that arrive during it, so the run has to end through the event loop; an end signalled
// inside the click itself would give false.
bool TestYieldPanel::runToEnd() {
    QSignalSpy ended(panel_, &YieldPanel::runEnded);
    QTest::mouseClick(child<QPushButton>(u"runYield"_s), Qt::LeftButton);
    return ended.wait(20'000);
}

// Equal class counts are a fair demand only because both runs use the same seed, 12345: the draws
// are then the same and the counts must agree exactly, not just within their error.
void TestYieldPanel::runShowsTheEnginesResult() {
    type(u"spread_L"_s, u"10"_s);
    type(u"spread_Xin"_s, u"5"_s);
    type(u"boards"_s, u"4000"_s);
    type(u"seed"_s, u"12345"_s);
    type(u"target"_s, u"30"_s);
    QVERIFY(runToEnd());
    QVERIFY(messages_.isEmpty());

    // Fields not set here keep the defaults of YieldInput, so the comparison also relies on the
    // panel's untouched boxes meaning the same as those defaults.
    YieldInput in;
    in.nominal = Example();
    in.c1 = C1Travel;
    in.c2 = C2Travel;
    SpreadPercent(in, SpreadPart::L) = 10;
    SpreadPercent(in, SpreadPart::Xin) = 5;
    in.boards = 4000;
    in.seed = 12345;
    in.targetDb = 30;
    // Runs on the calling thread and returns the finished outcome, so no signal is awaited here.
    const YieldOutcome expected = RunYield(in);
    QCOMPARE(expected.status, YieldStatus::Done);
    QVERIFY(panel_->result().has_value());
    QCOMPARE(panel_->result()->classCounts, expected.result.classCounts);
    // Guards the test itself: if nearly all or nearly none of the 4000 boards were tunable,
    // matching counts would say little about whether the spreads reached the engine.
    QVERIFY(expected.result.fraction > 0.05 && expected.result.fraction < 0.95);

    // The label is known by its accessible name. If none matches, the text stays empty and the
    // check below fails and prints it.
    QString fraction;
    for (QLabel* label : panel_->findChildren<QLabel*>()) {
        if (label->accessibleName() == u"Resa"_s) {
            fraction = label->text();
        }
    }
    QVERIFY2(
        fraction.startsWith(u"Resa: "_s + ShareWithError(expected.result.fraction,
                                                         expected.result.standardError, in.boards)),
        qPrintable(fraction));
    // The seed is part of the shown line, so a reader can repeat the run.
    QVERIFY(fraction.contains(u"seme 12345"_s));
    // The ranking puts L, the wider spread, first.
    QCOMPARE(panel_->result()->ranking.front().part, expected.result.ranking.front().part);
    // Grabbing forces a paint into a pixmap; this checks that the histogram can be drawn with the
    // new result, not what it looks like.
    QVERIFY(!child<plot::Histogram>(u"histogramC1"_s)->grab().isNull());
}

// A run of ten million boards with the ranking takes seconds: the panel keeps answering (a timer
// fires while it runs), the bar and "Annulla" appear, and cancelling keeps the result before.
void TestYieldPanel::cancelKeepsTheLastResult() {
    // A short run first, to have a complete result that the cancelled one must leave alone.
    type(u"boards"_s, u"1000"_s);
    type(u"spread_C"_s, u"3"_s);
    QVERIFY(runToEnd());
    // A copy, so that it stays as it is whatever the panel does to its own result later.
    const YieldResult before = *panel_->result();

    for (const char* part : {"rfc", "C", "L", "Lpar", "RL", "CL", "Ls", "Rin", "Xin"}) {
        type(u"spread_"_s + QString::fromLatin1(part), u"10"_s);
    }
    // The greatest number the panel accepts, which gives the longest run and so the time to cancel
    // it.
    type(u"boards"_s, u"10000000"_s);
    type(u"target"_s, u"30"_s);
    QSignalSpy ended(panel_, &YieldPanel::runEnded);
    QTest::mouseClick(child<QPushButton>(u"runYield"_s), Qt::LeftButton);
    // Checked before any event is processed: the click alone must put the panel in its running
    // state.
    QVERIFY(panel_->running());
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
    tick.start(20);
    auto* cancel = child<QPushButton>(u"cancelYield"_s);
    // Processes events while it polls, which is what lets the timer tick and the button appear.
    QTRY_VERIFY_WITH_TIMEOUT(cancel->isVisible(), 5000);
    QVERIFY(child<QProgressBar>(u"yieldProgress"_s)->isVisible());
    // Five ticks of 20 ms are about 100 ms of live event loop. The count therefore also asks that
    // the button not show up much before that; a blocked interface would give no ticks.
    QVERIFY(ticks >= 5);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The click may already have ended the run. The spy then holds its signal, and waiting for a
    // further one would time out, so the count is looked at first.
    QVERIFY(ended.count() == 1 || ended.wait(10'000));
    QVERIFY(!panel_->running());
    QVERIFY(!cancel->isVisible());
    // Both the counts and the board number must be those of the first run, 1000 and not 10000000:
    // partial figures of a cancelled run are not shown as a result.
    QCOMPARE(panel_->result()->classCounts, before.classCounts);
    QCOMPARE(panel_->result()->boards, 1000);
}

// Each row puts one wrong text in one box and gives the whole message expected. The rows separate
// texts that cannot be read from numbers that are read but out of range, since the two get
// different messages.
void TestYieldPanel::badEntryIsRefused_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("negative spread")
        << u"spread_L"_s << u"-2"_s << u"La dispersione di L non può essere negativa."_s;
    QTest::newRow("no boards") << u"boards"_s << u"0"_s
                               << u"Il numero di schede deve essere almeno 1."_s;
    // One above the limit, so the limit itself stays allowed.
    QTest::newRow("too many boards")
        << u"boards"_s << u"10000001"_s << u"Il numero di schede non può superare 10000000."_s;
    QTest::newRow("boards far beyond the most")
        << u"boards"_s << u"30000000"_s << u"Il numero di schede non può superare 10000000."_s;
    // Larger than any 64-bit integer. It consists of digits only, so the answer must be that it is
    // too many, not that it is badly written.
    QTest::newRow("boards beyond an integer")
        << u"boards"_s << u"99999999999999999999999"_s
        << u"Il numero di schede non può superare 10000000."_s;
    // As a number this is 10000 and within range; it is refused for its form alone, as are the
    // sign and the decimal point in the next two rows.
    QTest::newRow("boards in exponent form") << u"boards"_s << u"1e4"_s
                                             << u"Il numero di schede si scrive con le sole cifre, "
                                                u"senza segno, punto o esponente: da 1 a "
                                                u"10000000."_s;
    QTest::newRow("signed boards") << u"boards"_s << u"+5000"_s
                                   << u"Il numero di schede si scrive con le sole cifre, senza "
                                      u"segno, punto o esponente: da 1 a "
                                      u"10000000."_s;
    QTest::newRow("fractional boards") << u"boards"_s << u"10.5"_s
                                       << u"Il numero di schede si scrive con le sole cifre, senza "
                                          u"segno, punto o esponente: da 1 a "
                                          u"10000000."_s;
    // The upper bound in the message is 2^64 − 1: the seed may use the full range of an unsigned
    // 64-bit integer.
    QTest::newRow("non-numeric seed")
        << u"seed"_s << u"abc"_s
        << u"Il seme deve essere un numero intero tra 0 e 18446744073709551615, senza segno né "
           u"decimali."_s;
    QTest::newRow("negative seed")
        << u"seed"_s << u"-1"_s
        << u"Il seme deve essere un numero intero tra 0 e 18446744073709551615, senza segno né "
           u"decimali."_s;
    // The box already holds a percentage, so a typed percent sign is not part of the number and
    // the whole entry is refused.
    QTest::newRow("letters in a spread")
        << u"spread_Rin"_s << u"5%"_s
        << u"Errore di inserimento dati per la dispersione di Rin. Puoi scrivere soltanto numeri "
           u"razionali con il punto come separatore decimale, anche in forma esponenziale. Ad "
           u"es: 1.23 , 1E-5 , 5E3"_s;
    // A double ends near 1.8e308, so 1e400 overflows. It is still a well-formed number, hence the
    // range message and not the one about how numbers are written.
    QTest::newRow("target beyond the doubles")
        << u"target"_s << u"1e400"_s
        << u"La perdita di ritorno richiesta deve essere maggiore di 0 dB e al massimo 200 dB."_s;
}

// A good run of 500 boards comes first, so that there is a result for the refusal to leave in
// place. The refusal is expected within the click: one message, and no run under way when the
// click returns.
void TestYieldPanel::badEntryIsRefused() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, message);
    type(u"boards"_s, u"500"_s);
    QVERIFY(runToEnd());
    const YieldResult before = *panel_->result();
    messages_.clear();
    type(box, text);
    QTest::mouseClick(child<QPushButton>(u"runYield"_s), Qt::LeftButton);
    QCOMPARE(messages_, QStringList{message});
    QVERIFY(!panel_->running());
    QCOMPARE(panel_->result()->boards, before.boards);
}

// The two needs show differently: without a travel the button can still be pressed and answers
// with a message, while without a design it is disabled.
void TestYieldPanel::needsADesignAndATravel() {
    typeTravel(1, std::nullopt);
    QTest::mouseClick(child<QPushButton>(u"runYield"_s), Qt::LeftButton);
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_.front().startsWith(u"Per la resa servono le corse di C1 e di C2"_s));
    QVERIFY(!panel_->running());
    window_->showMatching(std::nullopt);
    QVERIFY(!child<QPushButton>(u"runYield"_s)->isEnabled());
    QVERIFY(!panel_->result().has_value());
}

// In the analysis window the panel takes the window's design and its applied ranges.
void TestYieldPanel::followsTheAnalysisWindow() {
    // A second window beside the one from init, built without a design so that the disabled start
    // can be seen. Its messages still reach the same recorder.
    AnalysisWindow window;
    auto* panel = window.findChild<YieldPanel*>(u"yieldPanel"_s);
    QVERIFY(panel != nullptr);
    auto* run = panel->findChild<QPushButton*>(u"runYield"_s);
    QVERIFY(!run->isEnabled());
    window.showMatching(MatchingOutcome{.network = Example(), .matched = true});
    QVERIFY(run->isEnabled());
    const std::array<std::pair<QString, double>, 4> ranges{{{u"C1Min"_s, C1Travel.min},
                                                            {u"C1Max"_s, C1Travel.max},
                                                            {u"C2Min"_s, C2Travel.min},
                                                            {u"C2Max"_s, C2Travel.max}}};
    for (const auto& [name, value] : ranges) {
        window.findChild<QLineEdit*>(name)->setText(QString::number(value));
    }
    // This test goes through the apply button; init leaves the ranges merely typed.
    QTest::mouseClick(window.findChild<QPushButton*>(u"applyRanges"_s), Qt::LeftButton);
    panel->findChild<QLineEdit*>(u"boards"_s)->setText(u"300"_s);
    QSignalSpy ended(panel, &YieldPanel::runEnded);
    QTest::mouseClick(run, Qt::LeftButton);
    QVERIFY(ended.wait(20'000));
    QVERIFY(messages_.isEmpty());
    QVERIFY(panel->result().has_value());
    QCOMPARE(panel->result()->fraction, 1.0); // the example's match lies inside that travel
    // Q given for the window's figures makes the Q spreads act, and the boards lossy.
    auto* qSpread = panel->findChild<QLineEdit*>(u"spread_Q_C1"_s);
    QVERIFY(!qSpread->isEnabled());
    // Giving C1 a Q changes the design the result was computed for, so besides enabling the box it
    // must drop the result, which is checked next.
    window.setLosses({.C1 = 400});
    QVERIFY(qSpread->isEnabled());
    QVERIFY(!panel->result().has_value());
    window.showMatching(std::nullopt);
    QVERIFY(!panel->result().has_value());
}

// The status line and a run speak of the travel as the window's boxes hold it, applied or not.
void TestYieldPanel::statusFollowsTheTypedTravel() {
    // Starts with empty travel boxes, which the window from init no longer has.
    AnalysisWindow window;
    window.show();
    auto* panel = window.findChild<YieldPanel*>(u"yieldPanel"_s);
    QLabel* status = nullptr;
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->accessibleName() == u"Stato della resa"_s) {
            status = label;
        }
    }
    QVERIFY(status != nullptr);
    window.showMatching(MatchingOutcome{.network = Example(), .matched = true});
    const QString noTravel = u"Per la resa servono le corse di C1 e di C2"_s;
    QVERIFY2(status->text().startsWith(noTravel), qPrintable(status->text()));
    const std::array<std::pair<QString, QString>, 4> ranges{{{u"C1Min"_s, u"4.6"_s},
                                                             {u"C1Max"_s, u"5.1"_s},
                                                             {u"C2Min"_s, u"2.95"_s},
                                                             {u"C2Max"_s, u"3.25"_s}}};
    // Real key strokes pass through half-written numbers such as "4." and, unlike setText, count
    // as edits by the user. The status must be right once the last box is complete, with nothing
    // applied.
    for (const auto& [name, text] : ranges) {
        QTest::keyClicks(window.findChild<QLineEdit*>(name), text);
    }
    QCOMPARE(status->text(), u"Premi «Calcola la resa»."_s);
    panel->findChild<QLineEdit*>(u"boards"_s)->setText(u"300"_s);
    QSignalSpy ended(panel, &YieldPanel::runEnded);
    QTest::mouseClick(panel->findChild<QPushButton*>(u"runYield"_s), Qt::LeftButton);
    QVERIFY(ended.wait(20'000));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
    QCOMPARE(panel->result()->fraction, 1.0);

    // Applied, then C2's boxes emptied one by one: the travel typed now has none for C2.
    QTest::mouseClick(window.findChild<QPushButton*>(u"applyRanges"_s), Qt::LeftButton);
    // The order matters, as the second pass builds on the first. With only the maximum gone, C2
    // has half a travel and the run names the forgotten box; with both gone, C2 has no travel and
    // the general message returns. The status line opens the same way in both cases.
    for (const auto& [name, message] :
         {std::pair{u"C2Max"_s, u"Hai dimenticato di scrivere il massimo di C2 in pF"_s},
          std::pair{u"C2Min"_s, noTravel}}) {
        auto* box = window.findChild<QLineEdit*>(name);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QVERIFY2(status->text().startsWith(noTravel), qPrintable(status->text()));
        // Leaves only this pass's message to be counted.
        messages_.clear();
        QTest::mouseClick(panel->findChild<QPushButton*>(u"runYield"_s), Qt::LeftButton);
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_.front().startsWith(message), qPrintable(messages_.front()));
        QVERIFY(!panel->running());
    }
}

// What a design file keeps comes back as it was typed, and a run reads it.
void TestYieldPanel::textsGoBackIntoTheBoxes() {
    // Spread texts are indexed by SpreadPart, and the whole array is compared, so the entries left
    // untouched here must come back unchanged too.
    YieldPanel::Texts t;
    t.spread[static_cast<std::size_t>(SpreadPart::Xin)] = u"2.5"_s;
    // This box is disabled while the design has no Q for C1, yet its text must survive the round
    // trip.
    t.spread[static_cast<std::size_t>(SpreadPart::QC1)] = u"10"_s;
    t.distribution = u"normale"_s;
    t.boards = u"700"_s;
    t.seed = u"99"_s;
    t.targetDb = u"25"_s;
    panel_->setTexts(t);
    const YieldPanel::Texts back = panel_->texts();
    QCOMPARE(back.spread, t.spread);
    QCOMPARE(back.distribution, t.distribution);
    QCOMPARE(back.boards, t.boards);
    QCOMPARE(back.seed, t.seed);
    QCOMPARE(back.targetDb, t.targetDb);
    QCOMPARE(child<QLineEdit>(u"spread_Xin"_s)->text(), u"2.5"_s);
    // Shows that the restored texts are live entries: the run takes its 700 boards from them.
    QVERIFY(runToEnd());
    QCOMPARE(panel_->result()->boards, 700);
}

void TestYieldPanel::shareWithItsError_data() {
    QTest::addColumn<double>("fraction");
    QTest::addColumn<double>("error");
    // The column type must match the one fetched exactly, which is why the rows wrap their counts
    // in qint64.
    QTest::addColumn<qint64>("boards");
    QTest::addColumn<QString>("text");
    // The error is rounded to two significant digits and the share takes the same decimals: 0.0060
    // is 0.60 %, two decimals, so 0.8233 becomes 82.33.
    QTest::newRow("two digits of the error")
        << 0.8233 << 0.0060 << qint64(4000) << u"82.33 ± 0.60 %"_s;
    QTest::newRow("a wider error, fewer decimals")
        << 0.5 << 0.05 << qint64(100) << u"50.0 ± 5.0 %"_s;
    // An error of 12.3 % has its two digits before the point, so neither number keeps decimals.
    QTest::newRow("above ten percent, none") << 0.5 << 0.123 << qint64(16) << u"50 ± 12 %"_s;
    // An error of 0.020 % calls for three decimals, enough for −0.004 to keep a digit beside its
    // sign.
    QTest::newRow("a cost below the error, never -0.00")
        << -0.00004 << 0.0002 << qint64(10000) << u"-0.004 ± 0.020 %"_s;
    // With all boards good the standard error is 0, which would claim certainty. The text gives a
    // 95 % bound instead: a true share of 0.985 would still yield 200 out of 200 about one time in
    // twenty, as 0.985^200 is near 0.05.
    QTest::newRow("every board: what N bounds")
        << 1.0 << 0.0 << qint64(200) << u"100 % (200 su 200 schede: al 95 % almeno 98.5 %)"_s;
    // The mirror case: with a true share of 0.030 %, 10000 boards without a single good one have a
    // chance of about 0.05.
    QTest::newRow("no board") << 0.0 << 0.0 << qint64(10000)
                              << u"0 % (nessuna su 10000 schede: al 95 % al più 0.030 %)"_s;
}

void TestYieldPanel::shareWithItsError() {
    QFETCH(double, fraction);
    QFETCH(double, error);
    QFETCH(qint64, boards);
    QFETCH(QString, text);
    QCOMPARE(ShareWithError(fraction, error, boards), text);
}

// The tunable boards are told apart: with their match inside the travel, or tuned to the target
// only with a trimmer at an end of it; every class with its share and count.
void TestYieldPanel::classesSplitTheTunable() {
    // A result filled in by hand, since the texts depend only on the result and its input and need
    // no run.
    YieldResult r;
    r.boards = 200;
    // In the order the text names them: tunable, without tuning, out of travel, below the target.
    // They add up to the 200 boards.
    r.classCounts = {190, 4, 2, 4};
    // Part of the 190 tunable ones, not a further class: 190 − 10 = 180 boards, 90.0 %, have their
    // match inside the travel, and these 10, 5.0 %, reach the target only at an end of it.
    r.tunableByBestSetting = 10;
    r.fraction = 0.95;
    // The binomial error of a share: the root of 0.95 · 0.05 / 200 is 0.0154, shown as 1.5 %, so
    // the share gets one decimal, 95.0.
    r.standardError = std::sqrt(0.95 * 0.05 / 200);
    const YieldResultTexts t = YieldTextsOf(r, YieldInput{});
    QCOMPARE(t.classes, u"Schede: adattabile dentro la corsa 90.0 % (180), a fine corsa, ≥ "
                        u"obiettivo 5.0 % (10), senza adattamento 2.0 % (4), fuori corsa 1.0 % "
                        u"(2), sotto l'obiettivo 2.0 % (4)."_s);
    QVERIFY2(t.fraction.startsWith(u"Resa: 95.0 ± 1.5 % (200 schede"_s), qPrintable(t.fraction));
}

// Supplies main with the QApplication that widgets need. The test class is defined in a .cpp file,
// so its moc output has to be included after it.
QTEST_MAIN(TestYieldPanel)
#include "test_yieldpanel.moc"
