// The analysis window's panel of real parts: its Q boxes checked like the window's others, the
// lossy results at f, the standard values, and the switch of the whole window's figures.

#include "calc/circuit.h"
#include "calc/lossy.h"
#include "calc/response.h"
#include "cli/designrun.h"
#include "design/record.h"
#include "design/standardrecord.h"
#include "designfile/designfile.h"
#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "plot/figures.h"
#include "ui/analysis.h"
#include "ui/analysisreport.h"
#include "ui/designtexts.h"
#include "ui/partspanel.h"
#include "ui/reportsections.h"
#include "ui/valuelabel.h"

#include <QByteArray>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

using namespace Qt::StringLiterals;
using namespace tarvosel;

namespace {

// Drives an AnalysisWindow through its named widgets and compares the labels and the DesignRecord
// it yields with figures computed directly from the calculation functions, with the report's lines
// and with the command line's JSON. The design below is the ideal match that the fixture hands to
// a fresh window before each test, and tests build their reference from the same function. Text
// typed in a Q, resonance or range box takes effect when its apply button is clicked, while the
// combo boxes act as soon as their index changes. The command line test repeats these numbers as
// texts, so the two must change together.
Design Example() {
    const Q1Parameters q1{Q1Model::Parallel, 20.3, 12.9, 1, 0};
    return DesignOf(q1, 6, 470, 50, 30, 9.4, 1.6, 5.2,
                    MatchC1C2(q1, 6, 470, 50, 30, 9.4, 1.6, 5.2));
}

bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// A {"value": v, ...} of the command line's output.
double ValueOf(const QJsonValue& number) {
    // A missing key or a value that is no object reads as 0 here, so a figure absent from the
    // output shows up as a mismatch against any non-zero reference.
    return number.toObject().value(u"value"_s).toDouble();
}

// The command line's band against the record's, and the band as the command line states it.
Band BandOfJson(const QJsonValue& json) {
    // A JSON null stands for no band and becomes a default Band. A missing key is undefined rather
    // than null, so it goes on to give a found band with both ends at 0, which no real band
    // equals.
    if (json.isNull()) {
        return {};
    }
    const QJsonArray ends = json.toArray();
    return {.found = true,
            .lowMHz = ValueOf(ends[0]),
            .highMHz = ValueOf(ends[1]),
            .lowOpen = ends[0].toObject().value(u"open"_s).toBool(),
            .highOpen = ends[1].toObject().value(u"open"_s).toBool()};
}

// The ends are compared even when neither band is found, so two absent bands agree because both
// carry the same default ends.
bool SameBand(const Band& a, const Band& b) {
    return a.found == b.found && SameBits(a.lowMHz, b.lowMHz) && SameBits(a.highMHz, b.highMHz) &&
           a.lowOpen == b.lowOpen && a.highOpen == b.highOpen;
}

} // namespace

// The slots share window_ and messages_, which QtTest renews through init() and cleanup() around
// each test function and each data row. No test therefore depends on what another typed or on the
// order in which they run.
class TestPartsPanel : public QObject {
    Q_OBJECT

private slots:
    void init() {
        messages_.clear();
        // Installed before the window is built, so that a message raised at any point of a test
        // lands in the list, where the test can count it, instead of waiting for a user.
        SetMessagePresenter([this](const QString& m) { messages_ << m; });
        window_ = std::make_unique<AnalysisWindow>();
        window_->showMatching(MatchingOutcome{Example(), true});
    }
    void cleanup() {
        // The window goes first, while the presenter that captures this fixture is still in place;
        // the presenter is then replaced by an empty one so that it does not outlive the fixture.
        window_.reset();
        SetMessagePresenter({});
    }

    void allIdealSaysSo() {
        QVERIFY(text(u"lossyResults"_s).contains(u"ideali"_s));
        // isVisibleTo asks whether the label would show along with the window, so the answer holds
        // whether or not the window itself is on the screen.
        QVERIFY(!label(u"standardResults"_s)->isVisibleTo(window_.get()));
    }

    void typicalValuesGiveTheLossyFigures() {
        click(u"typicalQ"_s);
        QCOMPARE(box(u"qC"_s)->text(), u"1000"_s);
        const QString t = text(u"lossyResults"_s);
        QVERIFY2(t.contains(u"Con C1 e C2 ideali"_s), qPrintable(t));
        QVERIFY(t.contains(u"proseguito da quello ideale"_s));
        QVERIFY(t.contains(u"Massima potenza su Rin"_s));
        QVERIFY(t.contains(u"Perdita di trasduzione"_s));
        // Largest first: with these Q the choke, then the other parts.
        Design d = Example();
        // The reference takes the Q values alone, without the chokes' resonances that the same
        // click types. It serves to find which part loses most, not to compare the figures
        // themselves.
        d.losses = TypicalQ;
        const LossyAnalysis a = AnalyseLossy(d);
        const auto sorted = LargestFirst(a.budget);
        // Indexed by the numeric value of a budget entry's part, so this order has to follow that
        // enumeration.
        const QStringList names{u"rfc"_s, u"L"_s, u"C"_s, u"C1"_s, u"C2"_s, u"Lpar"_s};
        // If the phrase is absent, indexOf gives -1 and mid returns the whole text, which then
        // fails the startsWith check below.
        const QString tail = t.mid(t.indexOf(u"disponibile: "_s));
        // The space after the name keeps a short name from passing for a longer one: without it
        // "C" would also accept "C1", and "L" would accept "Lpar".
        QVERIFY(tail.startsWith(u"disponibile: "_s + names[int(sorted[0].part)] + u' '));
        QVERIFY(messages_.isEmpty());
    }

    void badQChangesNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero") << u"0"_s << u"Il Q di L deve essere maggiore di zero"_s;
        QTest::newRow("negative") << u"-50"_s << u"Il Q di L deve essere maggiore di zero"_s;
        QTest::newRow("letters") << u"abc"_s << u"Errore di inserimento dati per il Q di L."_s;
        QTest::newRow("two numbers") << u"5-3"_s << u"non si legge come un numero solo"_s;
        // 1e999 is a well-formed number above the largest double, about 1.8e308, so it has to be
        // refused for its size and not as letters are.
        QTest::newRow("infinite") << u"1e999"_s
                                  << u"Il valore scritto per il Q di L è fuori scala"_s;
        // 1e-400 is positive as written but lies below the smallest double, about 4.9e-324, and
        // would turn into 0. The message must speak of the scale, not claim that the user typed
        // zero.
        QTest::newRow("below the doubles")
            << u"1e-400"_s
            << u"Il valore scritto per il Q di L è fuori scala, troppo vicino a zero"_s;
    }
    void badQChangesNothing() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // Starting from the typical values makes the text before the bad entry a lossy one, so a
        // refusal that fell back to ideal parts would be noticed too.
        click(u"typicalQ"_s);
        // The fetched column named text hides the member function in this scope, hence this->.
        const QString before = this->text(u"lossyResults"_s);
        box(u"qL"_s)->setText(text);
        click(u"applyQ"_s);
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_.front().contains(message), qPrintable(messages_.front()));
        QCOMPARE(this->text(u"lossyResults"_s), before);
    }

    void emptyBoxesAreIdeal() {
        // Filled first, so that the ideal text at the end comes from applying empty boxes and not
        // from the window's initial state.
        click(u"typicalQ"_s);
        for (const char* name : {"qRfc", "qL", "qC", "qC1", "qC2", "qLpar"}) {
            box(QString::fromLatin1(name))->clear();
        }
        click(u"applyQ"_s);
        QVERIFY(text(u"lossyResults"_s).contains(u"ideali"_s));
        QVERIFY(messages_.isEmpty());
    }

    // "con perdite" turns every figure of the window to the lossy network, the ideal curves
    // faint beside; "ideali" turns it back.
    void theChoiceSwitchesTheWholeWindow() {
        auto* plot = window_->findChild<plot::XYPlot*>(u"returnLossPlot"_s);
        QVERIFY(plot);
        const QString idealBand = text(u""_s, u"Banda a 20 dB"_s);
        click(u"typicalQ"_s);
        // Applying Q values updates the panel, but the rest of the window waits for the model
        // choice: index 0 is the ideal network, index 1 the lossy one.
        QCOMPARE(text(u""_s, u"Banda a 20 dB"_s), idealBand); // figures still ideal
        auto* model = window_->findChild<QComboBox*>(u"figuresModel"_s);
        model->setCurrentIndex(1);
        QVERIFY(text(u""_s, u"Banda a 20 dB"_s) != idealBand);
        // As built: the losses and the chokes' resonances typed beside them, and the trimmers
        // turned to the match of that network.
        Design lossy = Example();
        lossy.losses = TypicalQ;
        // Read back from the boxes rather than computed, because the typed text is rounded and the
        // window solves with the rounded value.
        lossy.srf = {box(u"srf_rfc"_s)->text().toDouble(), box(u"srf_L"_s)->text().toDouble()};
        QVERIFY(lossy.srf.rfc > 0 && lossy.srf.L > 0);
        const LossyMatch m = SolveLossy(lossy);
        const QString header = text(u""_s, u"Progetto analizzato"_s);
        // The reference goes through the same text functions as the window, so the comparison is
        // made at the precision shown and with the window's own signs.
        QVERIFY2(header.contains(DisplayedText(ResultText(m.C1))) &&
                     header.contains(DisplayedText(ResultText(m.C2))),
                 qPrintable(header));
        QVERIFY(!text(u""_s, u"Banda a 20 dB"_s).contains(u"nessuna banda"_s));
        model->setCurrentIndex(0);
        QCOMPARE(text(u""_s, u"Banda a 20 dB"_s), idealBand);
    }

    // With "con perdite" the window's trimmers are the lossy match's; the panel's line at the
    // ideal trimmers still takes the main window's, and its lossy match is the window's record.
    void lossyLinesAreOfTheMainWindowsMatch() {
        click(u"typicalQ"_s);
        window_->findChild<QComboBox*>(u"figuresModel"_s)->setCurrentIndex(1);
        const std::shared_ptr<const DesignRecord> record = window_->evaluation();
        QVERIFY(record && record->lossy && record->design);
        // "Valori tipici" types the chokes' resonances too: the board is the one with them.
        QVERIFY(record->design->srf.rfc > 0);
        // Keeps the C1 and C2 of the ideal match while taking on the losses and resonances. This
        // is the board before its trimmers are turned again.
        Design lossy = Example();
        lossy.losses = TypicalQ;
        lossy.srf = record->design->srf;
        const Reflection atIdeal = ResponseAt(lossy, lossy.f);
        QVERIFY(atIdeal.defined());
        // Were both pairs of trimmers equal, the checks below could not tell which of them the
        // panel's line used.
        QVERIFY(record->design->C1 != lossy.C1); // the figures are at the lossy trimmers
        const LossyAnalysis& a = *record->lossy;
        // One lossy match: the header's re-solved trimmers are the panel's.
        QCOMPARE(std::bit_cast<std::uint64_t>(a.match.C1),
                 std::bit_cast<std::uint64_t>(record->design->C1));
        QCOMPARE(std::bit_cast<std::uint64_t>(a.match.C2),
                 std::bit_cast<std::uint64_t>(record->design->C2));
        QCOMPARE(std::bit_cast<std::uint64_t>(a.idealTrimmersReturnLossDb),
                 std::bit_cast<std::uint64_t>(atIdeal.returnLossDb));
        // Five significant digits, the precision at which the panel writes its capacitances.
        const auto pf = [](double v) { return QString::number(v, 'g', 5) + u" pF"_s; };
        const QString t = text(u"lossyResults"_s);
        // Fragments, not whole lines: those that end in an open parenthesis leave what follows it
        // unchecked.
        const QStringList expected{
            u"Con C1 e C2 ideali (%1, %2) sulla rete con perdite: perdita di ritorno %3."_s.arg(
                pf(lossy.C1), pf(lossy.C2), DbText(atIdeal.returnLossDb)),
            u"): C1 = %1 ("_s.arg(pf(a.match.C1)), u", C2 = %1 ("_s.arg(pf(a.match.C2)),
            FixedText(a.budget.transducerLossDb, 3) + u" dB = "_s};
        for (const QString& line : expected) {
            QVERIFY2(t.contains(line), qPrintable(line + u"\n"_s + t));
        }
    }

    // Both roots re-tuned with losses, and the second's lossy trimmers stated too.
    void bothRootsAreRetuned() {
        const Q1Parameters q1{Q1Model::Series, 150, 0, 0, 400};
        // The trimmers stay empty here. Each root gets its own copy of these parts below, with C1
        // and C2 filled in from that root.
        const Design parts = DesignOf(q1, 100, 1000, 500, 800, 0.64, 0.2, 0.02, {});
        Matches ideal;
        for (const RootReport& r : MatchRoots(q1, 100, 1000, 500, 800, 0.64, 0.2, 0.02)) {
            // Both roots have to be real matches, as a root with another status would give AsBuilt
            // trimmers that mean nothing.
            QCOMPARE(r.status, RootStatus::Match);
            std::optional<Design>& root =
                r.root == MatchRootChoice::First ? ideal.first : ideal.second;
            root = parts;
            root->C1 = r.C1;
            root->C2 = r.C2;
        }
        QVERIFY(ideal.first && ideal.second);
        // With C1 alone given a finite Q, the shift of the trimmers comes from that one loss.
        const Matches built = AsBuilt(ideal, PartQ{.C1 = 400});
        QVERIFY(std::fabs(built.first->C1 - 0.1528085329) < 1e-9);
        QVERIFY(std::fabs(built.second->C1 - 0.1702269364) < 1e-9);
        QVERIFY(std::fabs(built.second->C2 - 0.2517508639) < 1e-9);
        PartsChoice choice;
        choice.q = PartQ{.C1 = 400};
        // The report receives just the first root, so it has to find the other one by itself to
        // state its trimmers. The line expected is the 0.1702269364 above at five significant
        // digits, 0.17023.
        const PartsReport report = PartsReportFor(*ideal.first, choice);
        const QString t = report.lossy.join(u'\n');
        QVERIFY2(t.contains(u"L'altro adattamento della rete con perdite: C1 = 0.17023 pF"_s),
                 qPrintable(t));
    }

    void standardValuesAndTheTrimmers() {
        window_->findChild<QLineEdit*>(u"C1Min"_s)->setText(u"2"_s);
        window_->findChild<QLineEdit*>(u"C1Max"_s)->setText(u"10"_s);
        window_->findChild<QLineEdit*>(u"C2Min"_s)->setText(u"3.2"_s);
        // A travel of 0.1 pF, against 8 pF for C1, so that the two trimmers get different
        // verdicts.
        window_->findChild<QLineEdit*>(u"C2Max"_s)->setText(u"3.3"_s);
        click(u"applyRanges"_s);
        auto* series = window_->findChild<QComboBox*>(u"series"_s);
        series->setCurrentIndex(series->findText(u"E12"_s));
        const QString t = text(u"standardResults"_s);
        // From 50, 30 and 9.4: 47/50 is -6.00 %, 33/30 is +10.00 % and 10/9.4 is +6.38 %. For C
        // the value 27 is just as far in pF, but 33 is nearer by ratio, 1.10 against 1.11. The
        // minus is the typographic sign, not a hyphen.
        QVERIFY2(t.contains(u"Valori normalizzati E12: rfc 47 nH (−6.00 %), C 33 pF (+10.00 %), "
                            u"L 10 nH (+6.38 %)."_s),
                 qPrintable(t));
        QVERIFY(t.contains(u"C1 e C2 con i valori normalizzati: "_s));
        QVERIFY(t.contains(u"ci sta nella corsa"_s));     // C1's wide travel
        QVERIFY(t.contains(u"non ci sta nella corsa"_s)); // C2's narrow one, or it is outside
        QVERIFY(t.contains(u"Banda a 10 dB: "_s));
        QVERIFY(messages_.isEmpty());
    }

    // Both bands of a broad match run past +-5 %: over that span the standard values' bands are
    // open at its ends, in the record the window holds, the panel's text and the report alike.
    void standardBandsFollowTheSpan() {
        const Q1Parameters q1{Q1Model::Parallel, 20.3, 12.9, 1, 0};
        window_->showMatching(MatchingOutcome{
            DesignOf(q1, 0, 470, 50, 30, 9.4, 10, 10, MatchC1C2(q1, 0, 470, 50, 30, 9.4, 10, 10)),
            true});
        click(u"typicalQ"_s);
        choose(u"series"_s, u"E12"_s);
        // Index 0 is the narrowest span used here, 5 % either side of f; the record's span is
        // checked below to confirm it.
        spanChoice()->setCurrentIndex(0);
        const std::shared_ptr<const DesignRecord> record = window_->evaluation();
        QVERIFY(record && record->standard && record->lossy);
        QCOMPARE(record->standard->span, 0.05);
        const QString t = text(u"standardResults"_s);
        for (std::size_t i = 0; i < BandThresholdsDb.size(); ++i) {
            const Band& band = record->standard->bands[i];
            QVERIFY(band.found && band.lowOpen && band.highOpen);
            // An open end lies on the edge of the span: 446.5 and 493.5 MHz around 470. The band
            // goes on beyond it, which is what the open flags say.
            QCOMPARE(band.lowMHz, 470 * 0.95);
            QCOMPARE(band.highMHz, 470 * 1.05);
            const QString line = DisplayedText(u"Banda a %1 dB: "_s.arg(BandThresholdsDb[i]) +
                                               BandText(band, 470, BandThresholdsDb[i]));
            QVERIFY2(t.contains(line), qPrintable(t));
        }
        // The panel is found as a plain QWidget and cast across to the report interface it also
        // implements; the result is null if it does not.
        const auto* source =
            dynamic_cast<const ReportSource*>(window_->findChild<QWidget*>(u"partsPanel"_s));
        QVERIFY(source);
        const ReportPart part = source->reportPart();
        // The standard values have to stay the last section of the panel's part, since the check
        // takes the one at the back.
        QCOMPARE(DisplayedText(part.sections.back().lines.join(u'\n')), t);
    }

    // The window and the command line on the same texts: the standard values, their trimmers,
    // bands and tolerances to the bit, with losses and the chokes' resonances, whichever
    // figures the window shows and over either span.
    void standardValuesAgreeWithTheCommandLine_data() {
        QTest::addColumn<int>("figures");
        QTest::addColumn<int>("span");
        // The second number is an index in the span box, not a percentage: 2 selects 20 % and 0
        // selects 5 %.
        QTest::newRow("ideal figures, 20 %") << 0 << 2;
        QTest::newRow("lossy figures, 5 %") << 1 << 0;
    }
    void standardValuesAgreeWithTheCommandLine() {
        QFETCH(int, figures);
        QFETCH(int, span);
        click(u"typicalQ"_s);
        window_->findChild<QComboBox*>(u"figuresModel"_s)->setCurrentIndex(figures);
        choose(u"series"_s, u"E12"_s);
        spanChoice()->setCurrentIndex(span);
        DesignTexts design;
        // The texts of the numbers in Example(), which the window was given as doubles. Each must
        // read back as the same double, or the comparison by bits further down fails.
        for (const auto& [key, value] : {std::pair{DesignKey::Model, "parallelo"},
                                         {DesignKey::RLParallel, "20.3"},
                                         {DesignKey::CL, "12.9"},
                                         {DesignKey::Ls, "1"},
                                         {DesignKey::Rin, "1.6"},
                                         {DesignKey::Xin, "5.2"},
                                         {DesignKey::Frequency, "470"},
                                         {DesignKey::Lpar, "6"},
                                         {DesignKey::Rfc, "50"},
                                         {DesignKey::C, "30"},
                                         {DesignKey::L, "9.4"}}) {
            design[key] = value;
        }
        // Adds what the window's boxes hold, such as Q values, resonances and series, to the
        // design texts. It has to come after the clicks above, as it takes the boxes as they
        // stand.
        PutAnalysisInputs(window_->inputs(), design);
        // Confirms that the resonances crossed over; otherwise the command line would solve a
        // different board.
        QVERIFY(!design[DesignKey::SrfRfc].empty());
        // The yield, which asks for a travel, is no part of it.
        const QJsonObject out =
            QJsonDocument::fromJson(QByteArray::fromStdString(RunDesign(design).json)).object();
        // An error may sit at the top or inside the lossy object, so both places are looked at
        // before any figure is read.
        QVERIFY2(!out.contains(u"error"_s) &&
                     !out.value(u"lossy"_s).toObject().contains(u"error"_s),
                 qPrintable(out.value(u"error"_s).toString()));
        const QJsonObject json = out.value(u"standard"_s).toObject();
        const std::shared_ptr<const DesignRecord> record = window_->evaluation();
        QVERIFY(record && record->standard && record->standard->toleranceReached);
        const StandardRecord& s = *record->standard;
        for (const auto& [key, value] : {std::pair{u"rfc"_s, s.parts.rfc.value},
                                         {u"C"_s, s.parts.C.value},
                                         {u"L"_s, s.parts.L.value},
                                         {u"C1"_s, s.parts.match.C1},
                                         {u"C2"_s, s.parts.match.C2}}) {
            // Equality to the bit after a trip through JSON also requires the output to carry
            // enough digits for each double to be read back exactly.
            QVERIFY2(SameBits(ValueOf(json.value(key)), value), qPrintable(key));
        }
        const QJsonObject tolerance = json.value(u"tolerance20"_s).toObject();
        for (std::size_t t = 0; t < 2; ++t) {
            // Each trimmer's tolerance is a pair, the minus side first and then the plus side.
            const QJsonArray sides = tolerance.value(t == 0 ? u"C1"_s : u"C2"_s).toArray();
            QVERIFY(SameBits(ValueOf(sides[0]), s.tolerances[t].sides.minus));
            QVERIFY(SameBits(ValueOf(sides[1]), s.tolerances[t].sides.plus));
        }
        // The panel's lines are the command line's figures.
        const QString t = text(u"standardResults"_s);
        // The comma and space after the unit close the number, so the panel cannot show further
        // text there and still pass.
        const QString pf = QString::number(ValueOf(json.value(u"C1"_s)), 'g', 5) + u" pF, "_s;
        QVERIFY2(t.contains(u"con i valori normalizzati e le perdite: "_s + pf), qPrintable(t));
        for (std::size_t i = 0; i < BandThresholdsDb.size(); ++i) {
            // The keys follow the order of BandThresholdsDb: the first threshold belongs to band10
            // and the next to band20.
            const Band band = BandOfJson(json.value(i == 0 ? u"band10"_s : u"band20"_s));
            QVERIFY(SameBand(band, s.bands[i]));
            QVERIFY2(t.contains(DisplayedText(BandText(band, 470, BandThresholdsDb[i]))),
                     qPrintable(t));
        }
    }

    // What a design file keeps: the boxes' texts and the series, set without applying them.
    void theDesignFileKeepsTheBoxes() {
        AnalysisInputs in = window_->inputs();
        QCOMPARE(in.parts.series, u"nessuna"_s);
        // One text per box in the order rfc, L, C, C1, C2, Lpar, so "4e2" is the one that must
        // appear in qC1. The odd entries are deliberate: "4e2" must not come back as 400, and
        // "abc" must survive although applying it would be refused.
        in.parts.q = {u"100"_s, u""_s, u"1000"_s, u"4e2"_s, u""_s, u"abc"_s};
        in.parts.series = u"E24"_s;
        window_->setInputs(in);
        QCOMPARE(box(u"qC1"_s)->text(), u"4e2"_s);
        QCOMPARE(window_->inputs().parts.q, in.parts.q);
        QCOMPARE(window_->inputs().parts.series, u"E24"_s);
        QVERIFY(messages_.isEmpty()); // nothing checked until applied
        // The boxes now hold usable Q values, yet the results still describe ideal parts, because
        // setting the inputs does not apply them.
        QVERIFY(text(u"lossyResults"_s).contains(u"ideali"_s));
    }

    // The chokes' self-resonances: "Valori tipici" gives each the resonance of its typical
    // winding capacitance; applied, they reach every figure of the network as built; a bad one
    // is refused with its message and changes nothing; the design file keeps their texts.
    void selfResonanceReachesTheWindow() {
        std::optional<Design> shown;
        // Follows the design that the window announces, so the resonances can be checked in the
        // design behind the figures and not just in the boxes.
        connect(window_.get(), &AnalysisWindow::designShown, this,
                [&shown](const std::optional<Design>& d) { shown = d; });
        click(u"typicalQ"_s);
        QVERIFY(shown && shown->srf.rfc == 0); // the figures still ideal
        window_->findChild<QComboBox*>(u"figuresModel"_s)->setCurrentIndex(1);
        QVERIFY(shown);
        const Design d = Example();
        // In the order rfc, L, the same in which the inputs hold the two resonance texts.
        const std::array<std::pair<const char16_t*, double>, 2> chokes{
            {{u"srf_rfc", d.rfc}, {u"srf_L", d.L}}};
        for (std::size_t i = 0; i < chokes.size(); ++i) {
            const double srf = box(QString::fromUtf16(chokes[i].first))->text().toDouble();
            QCOMPARE(srf, i == 0 ? shown->srf.rfc : shown->srf.L);
            // The text rounds to whole MHz: the capacitance within 1 %.
            QVERIFY(std::fabs(SelfCapacitance(chokes[i].second, srf) / TypicalWindingCapacitance -
                              1) < 0.01);
        }
        const QString band = text(u""_s, u"Banda a 20 dB"_s);
        box(u"srf_L"_s)->setText(u"-3"_s);
        click(u"applyQ"_s);
        // The typical values and the switch to the lossy figures must have raised no message, as
        // this counts from the start of the test.
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_.front().contains(u"L'autorisonanza di L deve essere"_s),
                 qPrintable(messages_.front()));
        QCOMPARE(text(u""_s, u"Banda a 20 dB"_s), band);
        // An empty box means no resonance and reaches the design as 0, while the other choke takes
        // its new value from the same click.
        box(u"srf_L"_s)->clear();
        box(u"srf_rfc"_s)->setText(u"500"_s);
        click(u"applyQ"_s);
        QCOMPARE(shown->srf.rfc, 500.0);
        QCOMPARE(shown->srf.L, 0.0);
        QCOMPARE(window_->inputs().parts.srf[0], u"500"_s);
        AnalysisInputs in = window_->inputs();
        // Setting the inputs accepts an unreadable resonance, as it does an unreadable Q; the
        // check belongs to the apply button.
        in.parts.srf = {u""_s, u"abc"_s};
        window_->setInputs(in);
        QCOMPARE(box(u"srf_L"_s)->text(), u"abc"_s);
    }

private:
    // The name must be that of an existing box: findChild gives null otherwise, and callers use
    // the result at once.
    QLineEdit* box(const QString& name) { return window_->findChild<QLineEdit*>(name); }
    QLabel* label(const QString& name) { return window_->findChild<QLabel*>(name); }
    // Takes the first label with the object name and, if one is given, the accessible name, which
    // tells apart labels that share an object name.
    QString text(const QString& name, const QString& accessible = {}) {
        for (QLabel* l : window_->findChildren<QLabel*>(name)) {
            if (accessible.isEmpty() || l->accessibleName() == accessible) {
                return l->text();
            }
        }
        // A visible word instead of an empty text, so that a failed check prints that the label
        // was not found.
        return u"(missing)"_s;
    }
    void choose(const QString& name, const QString& item) {
        auto* box = window_->findChild<QComboBox*>(name);
        // QVERIFY returns from this helper alone. The test is marked as failed, but its remaining
        // lines still run.
        QVERIFY(box);
        box->setCurrentIndex(box->findText(item));
    }
    QComboBox* spanChoice() {
        for (QComboBox* box : window_->findChildren<QComboBox*>()) {
            if (box->accessibleName() == u"Intervallo di frequenza"_s) {
                return box;
            }
        }
        // QVERIFY expands to a bare return, which a function that returns a pointer cannot use, so
        // a missing box ends the run here.
        qFatal("no span choice");
    }
    void click(const QString& name) {
        auto* button = window_->findChild<QPushButton*>(name);
        QVERIFY(button);
        // click() runs the connected slots before it returns, so a test can read the labels on its
        // next line. A disabled button ignores it.
        button->click();
    }

    std::unique_ptr<AnalysisWindow> window_;
    QStringList messages_;
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPartsPanel)
#include "test_partspanel.moc"
