// The live tuner through the real windows: the main window's "Calcola C1 e C2", the analysis
// window's "Regolazione dal vivo…", its sliders dragged and stepped by keys, its figures read
// once the copy's analysis has caught up; and the command line on the texts it writes back.

#include "calc/analysis.h"
#include "calc/circuit.h"
#include "calc/eseries.h"
#include "calc/response.h"
#include "cli/designrun.h"
#include "design/chainrecord.h"
#include "design/commands.h"
#include "design/noiserecord.h"
#include "designfile/designfile.h"
#include "fieldtext/fieldtext.h"
#include "tests/touchstone/devices.h"
#include "touchstone/chainnoise.h"
#include "touchstone/interstage.h"
#include "touchstone/noise.h"
#include "touchstone/stability.h"
#include "ui/analysis.h"
#include "ui/analysisreport.h"
#include "ui/commands.h"
#include "ui/controls.h"
#include "ui/form1.h"
#include "ui/tunerpanel.h"
#include "ui/tuning.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStringList>
#include <QStyle>
#include <QTest>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tarvosel;
using namespace Qt::StringLiterals;

namespace {

// The window's example values, in Input's order.
const QStringList Example{u"20.3"_s, u"12.9"_s, u"1"_s, u"12.7"_s, u"-6.87"_s, u"1.6"_s,
                          u"5.2"_s,  u"470"_s,  u"6"_s, u"50"_s,   u"9.4"_s,   u"30"_s};

// Listed in Input's order, as Example is, because cli() and init() use the index i for both the
// box and its entry here. An entry moved out of place would send one box's text to the command
// line under another box's key.
constexpr std::array<DesignKey, InputCount> InputKeys{
    DesignKey::RLParallel, DesignKey::CL,  DesignKey::Ls,  DesignKey::RLSeries,
    DesignKey::XL,         DesignKey::Rin, DesignKey::Xin, DesignKey::Frequency,
    DesignKey::Lpar,       DesignKey::Rfc, DesignKey::L,   DesignKey::C};

// Compares the 64-bit patterns instead of using ==, so a difference in the last place fails, and
// so does 0.0 against -0.0. Two NaNs agree only when their bits do, which is why CompareRecords
// allows for NaN separately in the map.
bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Without a format argument, to_chars writes the shortest text that reads back as the same double
// and ignores the locale: 0.1 becomes "0.1", not a run of seventeen digits. 32 characters hold any
// double in this form, so the error code is not looked at.
std::string Shortest(double v) {
    std::array<char, 32> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr;
    return std::string(digits.data(), end);
}

// Figures in the JSON are objects holding their number under "value". A missing key or another
// type comes out as 0.0 instead of an error, so an absent figure fails only when it is compared
// with a figure that is not zero.
double JsonValue(const QJsonObject& json, const QString& key) {
    return json.value(key).toObject().value(u"value"_s).toDouble();
}

} // namespace

// Each slot without the _data suffix is a test. QTest runs init() and cleanup() around it, and
// around each of its data rows, so every run starts from a new form and a new tuner and no test
// depends on what another dragged or applied.
class TestTuner : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void followingKeepsTheMatch_data();
    void followingKeepsTheMatch();
    void heldTrimmersGiveTheBoardsFigures();
    void rootLeavingTheTravelIsSaid();
    void keysMoveEverySlider();
    void restoreGivesTheDesignBack();
    void mapAndChartDragTheTrimmers();
    void copyIsSaidToBeOne();
    void chainFollowsTheCopy();
    void noiseFollowsTheCopy_data();
    void noiseFollowsTheCopy();
    void seriesSnapsTheBoughtParts();
    void aGivenQIsTunedAndApplied();
    void lossyFollowingGivesTheCommandLinesFigures_data();
    void lossyFollowingGivesTheCommandLinesFigures();
    void atTheDesignItIsTheWindowsRecord_data();
    void atTheDesignItIsTheWindowsRecord();
    void rangesClearTheScrollBar();
    void chainLinesAreTheWindowsRecord();

private:
    AnalysisWindow* window() const;
    QSlider* slider(const QString& name) const;
    void drag(QSlider* slider, const std::vector<int>& positions);
    void settle() const;
    void setMode(TrimmerMode mode) const;
    Design matchedDesign() const;     // from the main window's boxes, matched, computed here
    QJsonObject cli(bool held) const; // on the main window's boxes, after "Applica al progetto"

    // Owns the main window. The analysis window and the tuner are looked up through the widget
    // tree, and panel_ is a plain pointer, valid only between init() and cleanup().
    std::unique_ptr<Form1> form_;
    TunerPanel* panel_ = nullptr;
};

// Brings up the whole path a user takes: model option, boxes, the main window's two buttons, then
// the tuner opened from the analysis window. A failed check here makes QTest skip the test body,
// so the tests use panel_ without checking it.
void TestTuner::init() {
    form_ = std::make_unique<Form1>();
    form_->findChild<QAbstractButton*>(u"Option1"_s)->click();
    // The boxes must be filled before the two clicks below, since the analysis window looked up
    // after them has to show this design. The casts are needed because Input counts from 0 in box
    // order while the list is indexed by a signed type.
    for (std::size_t i = 0; i < InputCount; ++i) {
        form_->setBoxText(BoxOf(Input(i)), Example[qsizetype(i)]);
    }
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command2"_s), Qt::LeftButton);
    QTest::mouseClick(form_->findChild<QWidget*>(u"Command5"_s), Qt::LeftButton);
    AnalysisWindow* analysis = window();
    QVERIFY(analysis && QTest::qWaitForWindowExposed(analysis));
    QVERIFY(!analysis->findChild<TunerPanel*>()); // built only when asked for
    QTest::mouseClick(analysis->findChild<QWidget*>(u"tunerOpen"_s), Qt::LeftButton);
    panel_ = analysis->findChild<TunerPanel*>();
    QVERIFY(panel_);
    // The tests start from a finished analysis of the untouched copy, so whatever shown() holds
    // later can be put down to their own actions.
    settle();
}

// The pointer is cleared before the form is destroyed, so nothing is left pointing at widgets of
// the previous run. window() returns the first analysis window it meets, so the next init() relies
// on none being left over.
void TestTuner::cleanup() {
    panel_ = nullptr;
    form_.reset();
}

// Searches the application's top-level widgets, because the test holds no pointer to the analysis
// window. It gives null when there is none; init() checks that once and the other callers use the
// result directly. With two such windows open, which one comes back is not defined.
AnalysisWindow* TestTuner::window() const {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* analysis = qobject_cast<AnalysisWindow*>(top)) {
            return analysis;
        }
    }
    return nullptr;
}

// The part's displayed name is the end of the slider's object name, spaces included, as in
// "tunerSlider_Rin di Q2". A wrong name aborts the run: QVERIFY returns without a value, so it
// cannot be used in a function that returns a pointer.
QSlider* TestTuner::slider(const QString& name) const {
    auto* s = panel_->findChild<QSlider*>(u"tunerSlider_"_s + name);
    if (!s) {
        qFatal("no slider %s", qPrintable(name));
    }
    return s;
}

// Pressed, moved through the positions, released: only the release is a released position.
void TestTuner::drag(QSlider* s, const std::vector<int>& positions) {
    // The down state is what makes these moves a drag: Qt then reports pressed, moved and released
    // as it does for the mouse, with no pixel arithmetic here. Positions outside the slider's
    // range are brought back to its ends.
    s->setSliderDown(true);
    for (const int at : positions) {
        s->setSliderPosition(at);
    }
    s->setSliderDown(false);
}

// Runs the event loop until the panel reports its analysis has caught up, for at most 20 seconds.
// On a timeout the macro returns from this helper only: the test is marked as failed, but its
// caller goes on to the next line.
void TestTuner::settle() const {
    QTRY_VERIFY_WITH_TIMEOUT(panel_->settled(), 20000);
}

void TestTuner::setMode(TrimmerMode mode) const {
    // The enum value is used as the list index, so the box's entries must stand in the order of
    // TrimmerMode. A changed mode can call for a new analysis, hence the wait.
    panel_->findChild<QComboBox*>(u"tunerMode"_s)->setCurrentIndex(int(mode));
    settle();
}

// Gives the tests a reference that does not pass through the tuner: the box texts are checked and
// matched by direct calls. It reads the boxes as they are now, so until "Applica al progetto" is
// clicked it still gives the design the copy started from. No Q box is read, so C1 and C2 are the
// match without losses.
Design TestTuner::matchedDesign() const {
    std::array<std::string, InputCount> texts;
    BoxTexts views;
    for (std::size_t i = 0; i < InputCount; ++i) {
        texts[i] = form_->boxText(BoxOf(Input(i))).toStdString();
        views[i] = texts[i];
    }
    const Checked<MatchingInputs> checked = CheckMatching(Q1Model::Parallel, views);
    // Boxes that fail the check leave no design to return, so the run stops with the checker's own
    // message.
    if (!checked.ok()) {
        qFatal("the boxes do not match: %s", checked.message().c_str());
    }
    const MatchingInputs& in = checked.value();
    return in.designOf(MatchC1C2(in.q1, in.Lpar, in.f, in.rfc, in.C, in.L, in.Rin, in.Xin));
}

// Clicks "Applica al progetto" first, so that the boxes carry the tuned parts, then runs the
// command line's code in this process on those texts. With held false it solves for C1 and C2
// itself; with held true it is also given the copy's trimmers. The click changes the windows, so
// callers copy shown() beforehand.
QJsonObject TestTuner::cli(bool held) const {
    QTest::mouseClick(panel_->findChild<QWidget*>(u"tunerApply"_s), Qt::LeftButton);
    DesignTexts design;
    design[DesignKey::Model] = "parallelo";
    design[DesignKey::Analysis] = "true";
    // The texts are passed on as they stand in the boxes, without going through a number, so a
    // digit lost when applying would show up as a difference in the figures.
    for (std::size_t i = 0; i < InputCount; ++i) {
        design[InputKeys[i]] = form_->boxText(BoxOf(Input(i))).toStdString();
    }
    // The panel of real parts as the window shows it: its Q boxes and what its figures are of.
    constexpr std::array<std::pair<const char16_t*, DesignKey>, 6> QBoxes{{
        {u"qRfc", DesignKey::QRfc},
        {u"qL", DesignKey::QL},
        {u"qC", DesignKey::QC},
        {u"qC1", DesignKey::QC1},
        {u"qC2", DesignKey::QC2},
        {u"qLpar", DesignKey::QLpar},
    }};
    for (const auto& [name, key] : QBoxes) {
        const QString text =
            window()->findChild<QLineEdit*>(QString::fromUtf16(name))->text().trimmed();
        // An empty Q box leaves its key out altogether instead of passing an empty text, so a Q
        // that was not given stays not given.
        if (!text.isEmpty()) {
            design[key] = text.toStdString();
        }
    }
    // The choice is passed in the words the list shows, so the command line has to understand the
    // window's wording.
    design[DesignKey::Figures] =
        window()->findChild<QComboBox*>(u"figuresModel"_s)->currentText().toStdString();
    if (held) {
        // The trimmers have no box among the twelve read above, so they are taken from the copy
        // itself, in digits that read back to the same double. A rounded text would break the bit
        // comparisons that follow.
        design[DesignKey::C1Set] = Shortest(panel_->tuned().C1);
        design[DesignKey::C2Set] = Shortest(panel_->tuned().C2);
    }
    const DesignResult result = RunDesign(design);
    // Text that does not parse gives an empty object, whose figures all read as 0.
    return QJsonDocument::fromJson(QByteArray::fromStdString(result.json)).object();
}

// The figures the command line states against those the tuner shows.
void CompareWithCli(const QJsonObject& json, const TunedAnalysis& shown) {
    QVERIFY2(!json.contains(u"error"_s), qPrintable(json.value(u"error"_s).toString()));
    const AnalysisRecord& r = shown.report.record;
    for (std::size_t k = 0; k < 2; ++k) {
        const QJsonValue band = json.value(k == 0 ? u"band10"_s : u"band20"_s);
        // A band that was not found must be written as an explicit null. A key left out altogether
        // is undefined in Qt, not null, and fails here for a band the tuner did not find either.
        QCOMPARE(band.isNull(), !r.bands[k].found);
        if (r.bands[k].found) {
            const QJsonArray ends = band.toArray();
            // The number has been through text, so equal bits also require the JSON to carry
            // enough digits for each double. Index 0 is the lower edge and index 1 the upper one.
            QVERIFY(SameBits(ends[0].toObject().value(u"value"_s).toDouble(), r.bands[k].lowMHz));
            QVERIFY(SameBits(ends[1].toObject().value(u"value"_s).toDouble(), r.bands[k].highMHz));
        }
    }
    const QJsonObject tolerance = json.value(u"tolerance20"_s).toObject();
    // Both trimmers use the same layout, a pair with the minus side first and the plus side
    // second, so swapped sides would fail here unless they happened to be equal.
    for (const auto& [key, t] :
         {std::pair{u"C1"_s, r.c1Tolerance}, std::pair{u"C2"_s, r.c2Tolerance}}) {
        const QJsonArray sides = tolerance.value(key).toArray();
        QVERIFY(SameBits(sides[0].toObject().value(u"value"_s).toDouble(), t.minus));
        QVERIFY(SameBits(sides[1].toObject().value(u"value"_s).toDouble(), t.plus));
    }
}

// Two analyses to the bit: sweep, bands, tolerances and map (NaN where both have none).
void CompareRecords(const AnalysisRecord& a, const AnalysisRecord& b) {
    QVERIFY(SameBits(a.atF.returnLossDb, b.atF.returnLossDb));
    // The sizes are compared first because a mismatch returns here, which keeps the loop below
    // from indexing past the end of the shorter sweep.
    QCOMPARE(a.sweep.size(), b.sweep.size());
    for (std::size_t i = 0; i < a.sweep.size(); ++i) {
        QVERIFY(SameBits(a.sweep[i].fMHz, b.sweep[i].fMHz));
        QVERIFY(SameBits(a.sweep[i].gammaRe, b.sweep[i].gammaRe));
        QVERIFY(SameBits(a.sweep[i].gammaIm, b.sweep[i].gammaIm));
    }
    for (std::size_t k = 0; k < a.bands.size(); ++k) {
        QVERIFY(SameBits(a.bands[k].lowMHz, b.bands[k].lowMHz));
        QVERIFY(SameBits(a.bands[k].highMHz, b.bands[k].highMHz));
    }
    for (const auto& [x, y] :
         {std::pair{a.c1Tolerance, b.c1Tolerance}, std::pair{a.c2Tolerance, b.c2Tolerance}}) {
        QVERIFY(SameBits(x.minus, y.minus) && SameBits(x.plus, y.plus));
    }
    QCOMPARE(a.map.returnLossDb.size(), b.map.returnLossDb.size());
    for (std::size_t i = 0; i < a.map.returnLossDb.size(); ++i) {
        const double x = a.map.returnLossDb[i], y = b.map.returnLossDb[i];
        // Two NaNs may carry different bits, so a cell with no value in either map passes through
        // the second condition. A cell that is NaN in one map only still fails.
        QVERIFY(SameBits(x, y) || (std::isnan(x) && std::isnan(y)));
    }
}

void TestTuner::followingKeepsTheMatch_data() {
    QTest::addColumn<QString>("part");
    // Each text is both the row's name and the end of a slider's object name, so it must match the
    // panel's spelling exactly. The trimmers are left out because in this mode they follow the
    // part being dragged.
    for (const char* part :
         {"rfc", "L", "C", "Lpar", "RL di Q1", "CL di Q1", "Ls di Q1", "Rin di Q2", "Xin di Q2"}) {
        QTest::newRow(part) << QString::fromUtf8(part);
    }
}

// At every release where the followed root exists, the copy is matched; the texts "Applica
// al progetto" writes give the command line's very figures.
void TestTuner::followingKeepsTheMatch() {
    QFETCH(QString, part);
    setMode(TrimmerMode::Following);
    QSlider* s = slider(part);
    // The positions span the travel from one end to the other, since a match is more likely to be
    // lost far from the design than near it.
    for (const int end : {0, 23456, 61234, 100000}) {
        // Two intermediate positions come before the release, so the copy is asked for new figures
        // while an earlier request may still be pending. From 0 towards 23456 the slider passes 17
        // and 11728. The list is built from the value before the drag begins.
        drag(s, {s->value() + 17, (s->value() + end) / 2, end});
        settle();
        const TunedAnalysis& shown = panel_->shown();
        // Without a match there is no design to check, but the panel must say why. The loop goes
        // on, since a later position can have a match again.
        if (!shown.design) {
            QVERIFY(!shown.alert.isEmpty());
            continue;
        }
        // 100 dB is a reflection coefficient of 0.00001 in magnitude, so only trimmers solved for
        // the present parts pass; trimmers merely close to the match would not.
        QVERIFY2(shown.report.record.atF.returnLossDb > 100,
                 qPrintable(QString::number(shown.report.record.atF.returnLossDb)));
    }
    if (panel_->shown().design) {
        // Copied by value, unlike the reference in the loop, because cli() clicks "Applica al
        // progetto" and the panel's own result may change under a reference.
        const TunedAnalysis shown = panel_->shown();
        const QJsonObject json = cli(false);
        QVERIFY(SameBits(JsonValue(json, u"C1"_s), shown.design->C1));
        QVERIFY(SameBits(JsonValue(json, u"C2"_s), shown.design->C2));
        CompareWithCli(json, shown);
    }
}

// The parts drift with the trimmers where they were: the return loss is the board's, as this
// test computes it, and the command line's through C1_set and C2_set.
void TestTuner::heldTrimmersGiveTheBoardsFigures() {
    setMode(TrimmerMode::Held);
    const Design before = matchedDesign();
    drag(slider(u"L"_s), {70000, 81234});
    drag(slider(u"Rin di Q2"_s), {20000, 31111});
    settle();
    Design expected = before;
    // The expected parts are read from the texts beside the sliders, so the test also requires
    // those texts to read back to exactly the values that were analysed.
    expected.L = ReadNumber(panel_->findChild<QLineEdit*>(u"tunerValue_L"_s)->text());
    expected.Rin = ReadNumber(panel_->findChild<QLineEdit*>(u"tunerValue_Rin di Q2"_s)->text());
    // Makes sure both drags took effect; with unmoved parts the comparisons below would prove
    // nothing about drift.
    QVERIFY(expected.L != before.L && expected.Rin != before.Rin);
    const TunedAnalysis shown = panel_->shown();
    QVERIFY(shown.design);
    // Held trimmers must keep the very bits of the original match, not values solved again that
    // happen to be close.
    QVERIFY(SameBits(shown.design->C1, before.C1) && SameBits(shown.design->C2, before.C2));
    const Reflection atF = ResponseAt(expected, expected.f);
    QVERIFY(SameBits(shown.report.record.atF.returnLossDb, atF.returnLossDb));
    QVERIFY(atF.returnLossDb < 40); // no longer matched

    // The board's trimmers are no longer the match for the moved parts, so they have to be passed
    // along. Left to itself, the command line would solve for new ones and state another return
    // loss.
    const QJsonObject json = cli(true);
    QVERIFY(SameBits(JsonValue(json, u"return_loss_db"_s), atF.returnLossDb));
    CompareWithCli(json, shown);
}

void TestTuner::rootLeavingTheTravelIsSaid() {
    const Design d = matchedDesign();
    // C1 is given a travel of only 1% either way while C2 may go from half to twice its value, so
    // that moving L drives C1 out first and the alert has to name C1. 17 significant digits make
    // each limit read back to the same double.
    const std::array<std::pair<const char*, double>, 4> ends{{{"C1Min", d.C1 * 0.99},
                                                              {"C1Max", d.C1 * 1.01},
                                                              {"C2Min", d.C2 * 0.5},
                                                              {"C2Max", d.C2 * 2}}};
    for (const auto& [name, value] : ends) {
        window()
            ->findChild<QLineEdit*>(QString::fromLatin1(name))
            ->setText(QString::number(value, 'g', 17));
    }
    QTest::mouseClick(window()->findChild<QWidget*>(u"applyRanges"_s), Qt::LeftButton);
    setMode(TrimmerMode::Following);
    // At the design itself the root lies inside the new travel, so the alert checked further down
    // is caused by the drag and not by the ranges.
    QVERIFY(panel_->shown().alert.isEmpty());
    drag(slider(u"L"_s), {90000, 100000});
    settle();
    const auto* alert = panel_->findChild<QLabel*>(u"tunerAlert"_s);
    QVERIFY2(alert->text().contains(u"il primo adattamento è uscito dalla corsa di C1"_s),
             qPrintable(panel_->shown().rootLines.join(u"\n"_s)));
    QVERIFY(alert->isVisibleTo(panel_));

    // Typed far beyond the slider's range, Xin leaves the design's parts without a match.
    QTest::mouseClick(panel_->findChild<QWidget*>(u"tunerRestore"_s), Qt::LeftButton);
    auto* xin = panel_->findChild<QLineEdit*>(u"tunerValue_Xin di Q2"_s);
    xin->setText(u"20"_s);
    // Qt emits editingFinished when the user presses Enter or leaves the field, not on setText, so
    // the signal is raised by hand to make the panel take the typed 20 in place of the design's
    // 5.2.
    QMetaObject::invokeMethod(xin, "editingFinished");
    settle();
    QVERIFY2(alert->text().contains(u"il primo adattamento è scomparso"_s),
             qPrintable(alert->text()));
    // With no root at all there is no matched copy to state, so the panel must hold no design
    // rather than keep the last one.
    QVERIFY(!panel_->shown().design);
}

void TestTuner::keysMoveEverySlider() {
    const QList<QSlider*> sliders = panel_->findChildren<QSlider*>();
    int moved = 0;
    for (QSlider* s : sliders) {
        // The panel also contains sliders that do not apply here, such as those of a Q that was
        // not given. They are hidden, and a hidden widget would not be reached by keys.
        if (!s->isVisibleTo(panel_)) {
            continue;
        }
        const double before = s->value();
        s->setFocus();
        // A slider already at its maximum cannot go right, so it is stepped left instead and the
        // check for a changed value holds in both cases.
        QTest::keyClick(s, s->value() < s->maximum() ? Qt::Key_Right : Qt::Key_Left);
        QVERIFY2(s->value() != before, qPrintable(s->objectName()));
        QTest::keyClick(s, Qt::Key_PageUp);
        ++moved;
    }
    QCOMPARE(moved, 11); // nine parts of the parallel model and both trimmers
    settle();
    const Design tuned = panel_->tuned();
    const Design d = matchedDesign();
    // Compares the copy with the boxes, which still hold the design because nothing was applied.
    // This shows that each key step reached the part's value and did not just move the slider's
    // handle. Parts the model does not have are passed over.
    for (const TunedPartRow& row : TunedPartRows()) {
        if (HasPart(d, row.part)) {
            QVERIFY2(PartValue(tuned, row.part) != PartValue(d, row.part),
                     qPrintable(row.name.toString()));
        }
    }
}

void TestTuner::restoreGivesTheDesignBack() {
    const Design d = matchedDesign();
    // The reference is analysed directly. Its span and map span must be the ones the panel uses,
    // because a different span would move every sweep frequency and the comparison is to the bit.
    const AnalysisRecord expected =
        Analyse(d, {.span = 0.2, .mapSpan = MapSpans[FittedMapSpan(d)]});
    drag(slider(u"C"_s), {10000});
    drag(slider(u"C1"_s), {80000});
    settle();
    // Confirms that the drags changed the figures before the restore; otherwise the equality below
    // would hold without restoring anything. Index 1 is the 20 dB band.
    QVERIFY(panel_->shown().report.record.bands[1].lowMHz != expected.bands[1].lowMHz);
    QTest::mouseClick(panel_->findChild<QWidget*>(u"tunerRestore"_s), Qt::LeftButton);
    settle();
    CompareRecords(panel_->shown().report.record, expected);
    QVERIFY(!QTest::currentTestFailed());
    // Nothing moved: nothing to write.
    const QString before = form_->boxText(Control::LBox);
    // Texts are compared rather than numbers, so a value written back unchanged but in another
    // format would also fail.
    QTest::mouseClick(panel_->findChild<QWidget*>(u"tunerApply"_s), Qt::LeftButton);
    QCOMPARE(form_->boxText(Control::LBox), before);
}

// The cross on the map held and moved by the mouse, then by a key; the point at f on the Smith
// chart dragged to 50 ohm, where the trimmers then present it.
void TestTuner::mapAndChartDragTheTrimmers() {
    auto* map = panel_->findChild<QWidget*>(u"tunerMap"_s);
    auto* smith = panel_->findChild<plot::SmithChart*>(u"tunerSmith"_s);
    // Enlarges the scrolled content so that both plots are laid out large enough for the pixel
    // positions taken next.
    window()->findChild<QWidget*>(u"analysisScroll"_s)->resize(1400, 2400);
    const QRectF area = static_cast<plot::ColourMap*>(map)->plotArea();
    const QPoint from = area.center().toPoint();
    // Screen y grows downwards, so the negative offset moves up, towards a larger C2, while a
    // positive x means a larger C1. In a plot area of 400 by 300 pixels the move is 100 to the
    // right and 60 up.
    const QPoint to = (area.center() + QPointF(area.width() / 4, -area.height() / 5)).toPoint();
    const Design d = matchedDesign();
    QTest::mousePress(map, Qt::LeftButton, {}, from);
    // The event is built by hand to state that the left button is held during the move, which is
    // what makes it a drag and not a hover.
    QMouseEvent move(QEvent::MouseMove, to, map->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(map, &move);
    QTest::mouseRelease(map, Qt::LeftButton, {}, to);
    settle();
    QVERIFY(panel_->tuned().C1 > d.C1 && panel_->tuned().C2 > d.C2);
    // Moving the cross sets both trimmers by hand, so the mode must be the one that leaves them
    // where they were put.
    QCOMPARE(panel_->findChild<QComboBox*>(u"tunerMode"_s)->currentIndex(), int(TrimmerMode::Held));
    const double c1 = panel_->tuned().C1;
    map->setFocus();
    QTest::keyClick(map, Qt::Key_Left);
    settle();
    QVERIFY(panel_->tuned().C1 < c1);

    const std::optional<QPointF> atF = panel_->shown().report.gammaAtF;
    QVERIFY(atF);
    // Turns a reflection coefficient into a pixel: the chart's radius stands for magnitude 1, and
    // the imaginary part is negated because it points up while y points down. With a radius of
    // 100, a coefficient of 0.5 + 0.5i lies 50 to the right of the centre and 50 above it.
    const QPointF dot = smith->chartCentre() + smith->chartRadius() * QPointF(atF->x(), -atF->y());
    const QPoint centre = smith->chartCentre().toPoint();
    // Read where the release lands now: the result's texts may lay the chart out anew.
    const plot::SmithReadout aimed = smith->readoutAt(centre);
    QTest::mousePress(smith, Qt::LeftButton, {}, dot.toPoint());
    QMouseEvent toCentre(QEvent::MouseMove, centre, smith->mapToGlobal(centre), Qt::NoButton,
                         Qt::LeftButton, {});
    QApplication::sendEvent(smith, &toCentre);
    QTest::mouseRelease(smith, Qt::LeftButton, {}, centre);
    settle();
    const TunedAnalysis& shown = panel_->shown();
    QVERIFY(shown.design);
    // The target comes from the coefficient read at the whole pixel of the release. Rounding to a
    // pixel can put that slightly off the centre, so comparing with exactly 50 ohm would be wrong
    // by more than the tolerance.
    const Impedance target =
        ImpedanceOfGamma(aimed.gamma.x(), aimed.gamma.y(), shown.report.reference);
    const Reflection r = ResponseAt(*shown.design, shown.design->f);
    QVERIFY2(std::abs(r.ZL.R - target.R) < 1e-6 * target.R, qPrintable(shown.presentedText));
    // The reactance is measured against the resistance because its own target is near zero and
    // gives no usable scale. At about 50 ohm the allowance is 0.00005 ohm.
    QVERIFY(std::abs(r.ZL.X - target.X) < 1e-6 * target.R);
}

// Wherever the copy is shown it says so; the window's own figures and report stay the design's.
void TestTuner::copyIsSaidToBeOne() {
    // The copy is moved well away from the design first, so that the label is checked on a copy
    // whose figures really differ.
    drag(slider(u"L"_s), {99000});
    settle();
    QVERIFY(panel_->findChild<QLabel*>(u"tunerHeader"_s)->text().contains(TunedLabel));
    for (const char* name : {"tunerReturnLoss", "tunerSmith", "tunerMap"}) {
        auto* figure = panel_->findChild<plot::Figure*>(QString::fromLatin1(name));
        QVERIFY(figure->accessibleName().contains(TunedLabel));
    }
    QVERIFY(panel_->findChild<plot::SmithChart*>(u"tunerSmith"_s)
                ->accessibleName()
                .contains(TunedLabel));
}

// With two two-port files the copy's chain is stated at its own trimmers: the gain as the
// chain's own arithmetic gives it, and the verdict on its stability.
void TestTuner::chainFollowsTheCopy() {
    // The network is filled in directly, without a file. Frequencies are stored in hertz, hence
    // the factor 1e6, while the first and last limits stay in megahertz.
    NetworkData data;
    data.ports = 2;
    for (const double f : testing::DeviceMHz) {
        data.fHz.push_back(f * 1e6);
        data.s.push_back(testing::StableDevice(f));
    }
    data.firstMHz = testing::DeviceMHz.front();
    data.lastMHz = testing::DeviceMHz.back();
    auto chain = std::make_shared<ChainInputs>();
    chain->q1 = chain->q2 = std::make_shared<const NetworkData>(data);
    TuneRequest request;
    // L is raised by 5% with the trimmers held at the design's values, so the lines must describe
    // the moved copy; figures taken from the original design would differ.
    request.parts = matchedDesign();
    request.parts.L *= 1.05;
    request.mode = TrimmerMode::Held;
    request.mapCentreC1 = request.parts.C1;
    request.mapCentreC2 = request.parts.C2;
    request.chain = chain;
    // Called directly, the analysis runs to its end before returning, so no panel or waiting is
    // involved.
    const TunedAnalysis a = AnalyseTuned(request);
    QCOMPARE(a.chainLines.size(), 2); // no noise in these files
    // The expected gain is worked out on the same parts by the chain's own function, then turned
    // into text the way the panel does. Only the end of the line is compared, so its wording may
    // change but its figure may not.
    const ChainPoint at = ChainAt(*chain->q1, *chain->q2, request.parts, {}, {}, request.parts.f);
    QVERIFY(at.ok);
    QVERIFY2(a.chainLines[0].endsWith(PartText(Db(at.gtChain)) + u" dB"_s),
             qPrintable(a.chainLines[0]));
    const ChainCheck check =
        CheckChain(ChainSetupOf(request.parts, &*chain->q1, {}, &*chain->q2, {}), request.parts.C1,
                   request.parts.C2);
    QVERIFY(a.chainLines[1].endsWith(QString::fromStdString(ChainCheckVerdict(check))));
    // Released, with a travel: the region over it too.
    request.released = true;
    // The travel reaches 10% either side of each trimmer. A released position adds one line about
    // the whole travel, which brings the two lines to three.
    request.ranges = {TrimmerRange{request.parts.C1 * 0.9, request.parts.C1 * 1.1},
                      TrimmerRange{request.parts.C2 * 0.9, request.parts.C2 * 1.1}};
    const TunedAnalysis released = AnalyseTuned(request);
    QCOMPARE(released.chainLines.size(), 3);
    QVERIFY2(released.chainLines[2].startsWith(u"Sulla corsa dei compensatori la catena è stabile "
                                               u"ovunque"_s),
             qPrintable(released.chainLines[2]));
    // Without a chain the same request must still be analysed and give no lines at all.
    request.chain.reset();
    QVERIFY(AnalyseTuned(request).chainLines.isEmpty());
}

void TestTuner::noiseFollowsTheCopy_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("q1Noise");
    QTest::newRow("held, both files with noise") << int(TrimmerMode::Held) << true;
    QTest::newRow("following, both files with noise") << int(TrimmerMode::Following) << true;
    QTest::newRow("following, Q1 without noise") << int(TrimmerMode::Following) << false;
}

// Files with a noise block: at a released position the copy's noise figure is the chain's own
// arithmetic on the analysed copy (Q1's noise counted where its file has some, else from Q1's
// output on).
void TestTuner::noiseFollowsTheCopy() {
    QFETCH(int, mode);
    QFETCH(bool, q1Noise);
    const std::string network =
        testing::TwoPortFile(testing::StableDevice, {.unitHz = 1e6}, "# MHz S MA R 50");
    const std::string noise = "100 0.6 0.50 30 0.30\n300 0.8 0.45 50 0.26\n500 1.1 0.40 75 0.23\n";
    auto chain = std::make_shared<ChainInputs>();
    // The pairs hold the addresses of the chain's two pointers, so storing through file fills in
    // the chain itself. Only Q1's text varies with the row; Q2's always has its noise block.
    for (const auto& [file, text] : {std::pair{&chain->q1, q1Noise ? network + noise : network},
                                     std::pair{&chain->q2, network + noise}}) {
        const ReadOutcome read = ReadTouchstone(text, 2);
        QVERIFY2(read.ok, read.message.c_str());
        *file = std::make_shared<const NetworkData>(read.data);
    }
    // Confirms that the reader really found noise, or its absence, as the row's name says before
    // anything is concluded from it.
    QCOMPARE(chain->q1->noise.empty(), !q1Noise);
    TuneRequest request;
    request.parts = matchedDesign();
    // A 3% change in C moves the match, so following trimmers have to leave their starting values
    // and the two modes can be told apart below.
    request.parts.C *= 0.97;
    request.mode = TrimmerMode(mode);
    request.mapCentreC1 = request.parts.C1;
    request.mapCentreC2 = request.parts.C2;
    request.chain = chain;
    request.released = true;
    const TunedAnalysis a = AnalyseTuned(request);
    QVERIFY(a.design);
    // One comparison covers both modes: held must keep C1 exactly and following must change it.
    QCOMPARE(a.design->C1 == request.parts.C1, TrimmerMode(mode) == TrimmerMode::Held);
    // Evaluated on the analysed copy and not on the request, since in the following mode their
    // trimmers differ. At f = 470 MHz the figure falls between the noise rows for 300 and 500 MHz.
    const ChainNoise expected =
        ChainNoiseAt(*a.design, {&*chain->q1, {0, 0}, &*chain->q2, {0, 0}}, a.design->f);
    QVERIFY(expected.ok);
    QCOMPARE(expected.withQ1, q1Noise);
    const QString line = u"Cifra di rumore a f (%1): %2 dB"_s.arg(
        TunedLabel, PartText(NoiseFigureDb(expected.factor())));
    QVERIFY2(a.chainLines.contains(line), qPrintable(a.chainLines.join(u"\n"_s)));
}

// With a series chosen, rfc, L and C land on its values; Lpar, which no one buys, does not.
void TestTuner::seriesSnapsTheBoughtParts() {
    panel_->findChild<QComboBox*>(u"tunerSeries"_s)->setCurrentText(u"E12"_s);
    for (const char* part : {"rfc", "L", "C", "Lpar"}) {
        drag(slider(QString::fromLatin1(part)), {40000, 61111});
    }
    settle();
    const Design& tuned = panel_->tuned();
    // Exact equality is intended: the part must hold the series' own double and not a value that
    // merely rounds to it. The example's L of 9.4, for one, lies between the E12 values 8.2 and 10
    // and could not pass if it were left as it is.
    for (const double v : {tuned.rfc, tuned.L, tuned.C}) {
        const StandardValue s = NearestStandard(v, ESeries::E12);
        QVERIFY2(s.found() && s.value == v, qPrintable(QString::number(v, 'g', 17)));
    }
    QVERIFY(NearestStandard(tuned.Lpar, ESeries::E12).value != tuned.Lpar);
}

// A Q given in the panel of real parts gets its slider; the lossy match follows it, and
// "Applica al progetto" writes the moved Q back into its box, the main window's untouched.
void TestTuner::aGivenQIsTunedAndApplied() {
    // The text alone is not enough; the Q counts once the button is clicked. Choosing the figures
    // with losses afterwards is what makes the match being followed the lossy one.
    window()->findChild<QLineEdit*>(u"qL"_s)->setText(u"100"_s);
    QTest::mouseClick(window()->findChild<QWidget*>(u"applyQ"_s), Qt::LeftButton);
    window()->findChild<QComboBox*>(u"figuresModel"_s)->setCurrentIndex(1); // with the losses
    settle();
    QCOMPARE(panel_->tuned().losses.L, 100.0);
    QSlider* q = slider(u"Q di L"_s);
    QVERIFY(q->isVisibleTo(panel_));
    // The slider of a Q that was not given exists but stays hidden, which is why this looks at
    // visibility and not at whether it can be found.
    QVERIFY(!slider(u"Q di rfc"_s)->isVisibleTo(panel_));
    setMode(TrimmerMode::Following);
    drag(q, {30000, 12345});
    settle();
    QVERIFY(panel_->shown().design);
    QVERIFY(panel_->shown().report.record.atF.returnLossDb > 100);
    const QString l = form_->boxText(Control::LBox);
    QTest::mouseClick(panel_->findChild<QWidget*>(u"tunerApply"_s), Qt::LeftButton);
    // The box must carry the moved Q in the panel's own number format. The next line makes sure it
    // did move down from 100, so the match is not with the starting text.
    QCOMPARE(window()->findChild<QLineEdit*>(u"qL"_s)->text(), PartText(panel_->tuned().losses.L));
    QVERIFY(panel_->tuned().losses.L < 100);
    QCOMPARE(form_->boxText(Control::LBox), l);
}

void TestTuner::lossyFollowingGivesTheCommandLinesFigures_data() {
    QTest::addColumn<QString>("part");
    for (const char* part : {"L", "Rin di Q2", "Q di L"}) {
        QTest::newRow(part) << QString::fromUtf8(part);
    }
}

// With losses given and the window's figures "con perdite", the trimmers follow the lossy
// match; the command line, on the texts "Applica al progetto" writes and the same choice,
// states that match and its figures to the bit.
void TestTuner::lossyFollowingGivesTheCommandLinesFigures() {
    QFETCH(QString, part);
    // The two Qs differ so that a mix-up between parts would show. C1 keeps its 300 in every row,
    // while L's 80 is itself moved in the "Q di L" row; the check on the losses below therefore
    // asks for exactly 300 but only for more than 0.
    for (const auto& [box, q] : {std::pair{u"qL"_s, u"80"_s}, std::pair{u"qC1"_s, u"300"_s}}) {
        window()->findChild<QLineEdit*>(box)->setText(q);
    }
    QTest::mouseClick(window()->findChild<QWidget*>(u"applyQ"_s), Qt::LeftButton);
    window()->findChild<QComboBox*>(u"figuresModel"_s)->setCurrentIndex(1); // with the losses
    settle();
    setMode(TrimmerMode::Following);
    // This is the match without losses. The later check that C1 differs from it guards against the
    // panel quietly following the ideal match.
    const Design ideal = matchedDesign();
    drag(slider(part), {40000, 38765});
    settle();
    const TunedAnalysis shown = panel_->shown();
    QVERIFY(shown.design);
    QVERIFY(shown.design->losses.L > 0 && shown.design->losses.C1 == 300);
    QVERIFY(shown.report.record.atF.returnLossDb > 100); // matched with its losses
    QVERIFY(shown.design->C1 != ideal.C1);

    const QJsonObject json = cli(false);
    // The trimmers are read from the "lossy" object, unlike in followingKeepsTheMatch, which reads
    // them at the top level.
    const QJsonObject lossy = json.value(u"lossy"_s).toObject();
    QVERIFY(SameBits(JsonValue(lossy, u"C1"_s), shown.design->C1));
    QVERIFY(SameBits(JsonValue(lossy, u"C2"_s), shown.design->C2));
    CompareWithCli(json, shown);
}

void TestTuner::atTheDesignItIsTheWindowsRecord_data() {
    QTest::addColumn<bool>("asBuilt");
    QTest::addColumn<int>("mode");
    for (const bool asBuilt : {false, true}) {
        // Crosses both kinds of figures with every trimmer mode, because at the design's own parts
        // the result must not depend on the mode.
        for (const TrimmerModeRow& row : TrimmerModeRows) {
            QTest::addRow("%s, %s", asBuilt ? "con perdite e risonanze" : "ideali",
                          qPrintable(row.choice.toString()))
                << asBuilt << int(row.mode);
        }
    }
}

// At the design's own parts the copy's figures are the window's record of them, to the bit and
// to the letter: with the losses and the chokes' resonances, the trimmers are the lossy match's
// and named so. Trimmers then turned by hand are named as they are, never as re-solved.
void TestTuner::atTheDesignItIsTheWindowsRecord() {
    QFETCH(bool, asBuilt);
    QFETCH(int, mode);
    if (asBuilt) {
        QTest::mouseClick(window()->findChild<QWidget*>(u"typicalQ"_s), Qt::LeftButton);
        window()->findChild<QComboBox*>(u"figuresModel"_s)->setCurrentIndex(1);
    }
    setMode(TrimmerMode(mode));
    // Restoring after the mode is set puts the copy at the design's own parts in whichever mode
    // the row asks for.
    QTest::mouseClick(panel_->findChild<QWidget*>(u"tunerRestore"_s), Qt::LeftButton);
    settle();
    // Both are references into live windows, so everything compared through them has to come
    // before the drag further down.
    const AnalysisReport& w = window()->report();
    const TunedAnalysis& t = panel_->shown();
    QVERIFY(w.defined && t.design && t.report.defined);
    // The resonances must be present exactly when the typical values were asked for; this shows
    // the button filled in more than the Qs.
    QCOMPARE(t.design->srf.L > 0, asBuilt);
    QVERIFY(SameBits(t.design->C1, window()->shownDesign()->C1));
    QVERIFY(SameBits(t.design->C2, window()->shownDesign()->C2));
    QCOMPARE(t.header, u"Progetto %1: "_s.arg(TunedLabel) + w.header);
    QCOMPARE(w.header.contains(u"risolto con le perdite"_s), asBuilt);
    QCOMPARE(t.report.bandTexts, w.bandTexts);
    QCOMPARE(t.report.c1ToleranceText, w.c1ToleranceText);
    QCOMPARE(t.report.c2ToleranceText, w.c2ToleranceText);
    CompareRecords(t.report.record, w.record);
    QVERIFY(!QTest::currentTestFailed());

    // Moves C1 by 2345 steps from wherever it stands, in both modes. The header may then no longer
    // claim a solved match and must state the value that was set.
    drag(slider(u"C1"_s), {slider(u"C1"_s)->value() + 2345});
    settle();
    const QString header = panel_->shown().header;
    QVERIFY2(!header.contains(u"risolto"_s) &&
                 header.contains(u"C1 %1 pF"_s.arg(ResultText(panel_->tuned().C1))),
             qPrintable(header));
}

// At the window's own width the range beside each slider ends clear of the scroll bar.
void TestTuner::rangesClearTheScrollBar() {
    window()->resize(960, 900);
    QWidget* viewport = window()->findChild<QScrollArea*>(u"analysisScroll"_s)->viewport();
    const int margin = panel_->style()->pixelMetric(QStyle::PM_LayoutRightMargin);
    // With a margin of zero the check below would accept a label that touches the scroll bar.
    QVERIFY(margin > 0);
    int ranges = 0;
    for (QLabel* range : panel_->findChildren<QLabel*>()) {
        if (range->objectName().startsWith(u"tunerRange_"_s) && range->isVisibleTo(panel_)) {
            ++ranges;
            // The label's right edge is expressed in the viewport's coordinates, which already
            // leave out the scroll bar. In a viewport 940 wide with a margin of 11, the edge may
            // lie at 929 at most.
            const int right = range->mapTo(viewport, QPoint(range->width(), 0)).x();
            QVERIFY2(right <= viewport->width() - margin, qPrintable(range->objectName()));
        }
    }
    // One range for each of the 11 sliders visible in this model. Without the count, a renamed
    // label would leave the loop with nothing to check and the test would still pass.
    QCOMPARE(ranges, 11);
}

// With two two-port files handed over, the copy's chain and noise at the design's own parts are
// those of the window's record, to the bit.
void TestTuner::chainLinesAreTheWindowsRecord() {
    const std::string network =
        testing::TwoPortFile(testing::StableDevice, {.unitHz = 1e6}, "# MHz S MA R 50");
    const ReadOutcome read = ReadTouchstone(
        network + "100 0.6 0.50 30 0.30\n300 0.8 0.45 50 0.26\n500 1.1 0.40 75 0.23\n", 2);
    QVERIFY2(read.ok, read.message.c_str());
    auto chain = std::make_shared<ChainInputs>();
    chain->q1 = chain->q2 = std::make_shared<const NetworkData>(read.data);
    // A second analysis window, separate from the one init() opened. The local name hides the
    // window() helper, whose search could return either of the two.
    AnalysisWindow window;
    window.showMatching(
        MatchingOutcome{.network = matchedDesign(), .matched = true, .chain = chain});
    QTest::mouseClick(window.findChild<QWidget*>(u"tunerOpen"_s), Qt::LeftButton);
    const TunerPanel* tuner = window.findChild<TunerPanel*>();
    QVERIFY(tuner);
    // settle() watches panel_, which belongs to the other window, so this tuner has to be waited
    // for explicitly.
    QTRY_VERIFY_WITH_TIMEOUT(tuner->settled(), 20000);
    const DesignRecord& w = *window.evaluation();
    const TunedAnalysis& t = tuner->shown();
    QVERIFY(t.report.evaluation);
    const DesignRecord& r = *t.report.evaluation;
    // Each optional part is checked before it is dereferenced below, on both sides.
    QVERIFY(w.chain && r.chain && w.noise && r.noise && r.noise->ok());
    QVERIFY(SameBits(r.chain->atF.gtChain, w.chain->atF.gtChain));
    QVERIFY(SameBits(r.noise->atF.factor(), w.noise->atF.factor()));
    QCOMPARE(ChainCheckVerdict(r.chain->check), ChainCheckVerdict(w.chain->check));
    QCOMPARE(t.chainLines.size(), 3);
    QVERIFY2(t.chainLines[0].endsWith(PartText(Db(w.chain->atF.gtChain)) + u" dB"_s),
             qPrintable(t.chainLines[0]));
    // With noise in the files the noise figure is the second line, the place the stability verdict
    // takes in chainFollowsTheCopy, where the files have none.
    QVERIFY(t.chainLines[1].endsWith(PartText(NoiseFigureDb(w.noise->atF.factor())) + u" dB"_s));
}

// Creates the QApplication the widgets need and runs the slots. The include after it is required
// because a Q_OBJECT class defined in a .cpp file has its meta-object code compiled into that same
// file.
QTEST_MAIN(TestTuner)
#include "test_tuner.moc"
