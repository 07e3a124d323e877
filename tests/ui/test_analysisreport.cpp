// The analysis window's texts, straight from the widget-free report: what each line says for
// bands open at either end, return loss beyond the cap, the point under the pointer, a trimmer
// against its travel, and how numbers round.

#include "calc/response.h"
#include "tests/ui/analysis_cases.h"
#include "ui/analysisreport.h"

#include <QPointF>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using tarvosel::Band;
using tarvosel::Reflection;
using tarvosel::TrimmerRange;
using tarvosel::testing::CompareRow;

namespace {

// The fields left at their defaults include undefined, so HoverText reads such a point as a normal
// one and prints its two losses.
Reflection Point(double fMHz, double returnLossDb, double mismatchLossDb) {
    Reflection r;
    r.fMHz = fMHz;
    r.returnLossDb = returnLossDb;
    r.mismatchLossDb = mismatchLossDb;
    return r;
}

// Carries a reason instead of losses. The hover rows expect the text "risposta non definita" for
// such a point, with its frequency still shown.
Reflection Undefined(double fMHz) {
    Reflection r;
    r.fMHz = fMHz;
    r.undefined = tarvosel::ResponseUndefined::LoadNotResistive;
    return r;
}

} // namespace

// Each test slot takes its rows from the slot of the same name ending in _data, which Qt Test
// finds by that name, so the two must be renamed together. Expected texts are whole Italian
// sentences compared exactly: a changed space, dash or sign fails the row. Slots that hand a
// function to CompareRow name their columns input and expected; the others fetch columns under
// names of their own.
class TestAnalysisReport : public QObject {
    Q_OBJECT

private slots:
    void bandText_data();
    void bandText();
    void dbText_data();
    void dbText();
    void hoverText_data();
    void hoverText();
    void positionText_data();
    void positionText();
    void rounding_data();
    void rounding();
    void wholeNumber_data();
    void wholeNumber();
    void spanText_data();
    void spanText();
    void fittedMapSpan_data();
    void fittedMapSpan();
    void gammaAgainst_data();
    void gammaAgainst();
    void smithReference_data();
    void smithReference();
    void smithPointer_data();
    void smithPointer();
};

void TestAnalysisReport::bandText_data() {
    QTest::addColumn<Band>("band");
    QTest::addColumn<double>("f");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<QString>("text");
    const QString beyond = u"; continua oltre l'intervallo mostrato"_s;
    // The percentages are offsets from f, not from the band's middle: (454.376 - 470) / 470 =
    // -3.32 % and (487.011 - 470) / 470 = +3.62 %. The width 32.635 MHz is 6.94 % of f.
    QTest::newRow("closed") << Band{true, 454.376, 487.011, false, false} << 470.0 << 10.0
                            << u"454.376 – 487.011 MHz, da -3.32 % a +3.62 % di f (larghezza "
                               u"32.635 MHz, 6.94 %)"_s;
    // An open lower end puts ≤ before both the edge and its percentage, and turns the width into a
    // lower bound with ≥, since the band goes on past the sweep. The closed upper end keeps its
    // plain figures.
    QTest::newRow("open below") << Band{true, 376, 487.011, true, false} << 470.0 << 10.0
                                << u"≤ 376.000 – 487.011 MHz, da ≤ -20.00 % a +3.62 % di f "
                                   u"(larghezza ≥ 111.011 MHz, ≥ 23.62 %)"_s +
                                       beyond;
    QTest::newRow("open at both ends")
        << Band{true, 446.5, 493.5, true, true} << 470.0 << 20.0
        << u"≤ 446.500 – ≥ 493.500 MHz, da ≤ -5.00 % a ≥ +5.00 % di f (larghezza ≥ 47.000 MHz, "
           u"≥ 10.00 %)"_s +
               beyond;
    // A default Band means no band was found. This is the one text that names the threshold,
    // printed without decimals.
    QTest::newRow("none") << Band{} << 470.0 << 20.0
                          << u"a f la perdita di ritorno è sotto 20 dB: nessuna banda"_s;
    // Six significant digits of f, whatever its decade.
    QTest::newRow("1 MHz") << Band{true, 0.95, 1.05, false, false} << 1.0 << 10.0
                           << u"0.95000 – 1.05000 MHz, da -5.00 % a +5.00 % di f (larghezza "
                              u"0.10000 MHz, 10.00 %)"_s;
    // The width comes from the unrounded edges: 10123.46 - 9876.54 = 246.92, shown as 246.9.
    // Subtracting the two printed edges would give 247.0.
    QTest::newRow("10 GHz") << Band{true, 9876.54, 10123.46, false, false} << 10000.0 << 20.0
                            << u"9876.5 – 10123.5 MHz, da -1.23 % a +1.23 % di f (larghezza "
                               u"246.9 MHz, 2.47 %)"_s;
}

void TestAnalysisReport::bandText() {
    QFETCH(Band, band);
    QFETCH(double, f);
    QFETCH(double, threshold);
    QFETCH(QString, text);
    QCOMPARE(tarvosel::BandText(band, f, threshold), text);
}

void TestAnalysisReport::dbText_data() {
    QTest::addColumn<double>("input"); // dB
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << 73.44 << u"73.4 dB"_s;
    QTest::newRow("zero") << 0.0 << u"0.0 dB"_s;
    QTest::newRow("just under the cap") << 199.94 << u"199.9 dB"_s;
    // The cap itself already counts as beyond it, so the comparison has to include equality;
    // 199.94 is still printed as a number.
    QTest::newRow("at the cap") << tarvosel::ReturnLossCapDb << u"oltre 200 dB"_s;
    // Without the cap this value would print some three hundred digits.
    QTest::newRow("far above the cap") << 1e300 << u"oltre 200 dB"_s;
}

void TestAnalysisReport::dbText() {
    CompareRow<double, QString>(tarvosel::DbText);
}

void TestAnalysisReport::hoverText_data() {
    QTest::addColumn<double>("fMHz");
    QTest::addColumn<QString>("text");
    // Three rows share this text because 2.9, 1.6 and 3.0 all resolve to the sweep point at 2 MHz.
    // The frequency shown is that point's, not the pointer's, and 0.0436 dB is rounded to 0.044.
    const QString at2 = u"f = 2.00000 MHz: perdita di ritorno 20.0 dB, perdita di "
                        u"disadattamento 0.044 dB"_s;
    QTest::newRow("nearest below") << 2.9 << at2;
    // Uneven spacing: 1.6 lies nearer 2 than 1, which evenly spaced points would not say.
    QTest::newRow("nearest above, uneven spacing") << 1.6 << at2;
    // 3.0 lies 1 MHz from both 2 and 4, so the choice between them must be fixed by rule.
    QTest::newRow("a tie goes to the lower") << 3.0 << at2;
    // The point at 4 MHz holds 250 dB, which shows that the hover line applies the same cap as
    // DbText.
    QTest::newRow("beyond the cap")
        << 3.4
        << u"f = 4.00000 MHz: perdita di ritorno oltre 200 dB, perdita di disadattamento "
           u"0.000 dB"_s;
    // A pointer outside the sweep is answered with the nearest end point rather than with an empty
    // text or an extrapolated value.
    QTest::newRow("left of the sweep")
        << -7.0
        << u"f = 1.00000 MHz: perdita di ritorno 9.5 dB, perdita di disadattamento "
           u"0.512 dB"_s;
    QTest::newRow("an undefined point") << 4.6 << u"f = 5.00000 MHz: risposta non definita"_s;
    QTest::newRow("right of the sweep") << 99.0 << u"f = 5.00000 MHz: risposta non definita"_s;
}

void TestAnalysisReport::hoverText() {
    QFETCH(double, fMHz);
    QFETCH(QString, text);
    tarvosel::AnalysisReport report;
    report.defined = true;
    report.record.fLow = 1;
    report.record.fHigh = 5;
    // The gap at 3 is deliberate test data. Were the four points taken as evenly spaced over 1 to
    // 5, the step would be 4/3 and 1.6 would fall at index 0.45, giving the point at 1 instead of
    // the one at 2.
    report.record.sweep = {Point(1, 9.54, 0.5124), Point(2, 20, 0.0436), Point(4, 250, 0),
                           Undefined(5)};
    QCOMPARE(tarvosel::HoverText(report, fMHz), text);
}

void TestAnalysisReport::positionText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<std::optional<TrimmerRange>>("range");
    QTest::addColumn<QString>("text");
    QTest::newRow("no range") << 4.8 << std::optional<TrimmerRange>()
                              << u"C1: nessuna corsa indicata"_s;
    // The share of travel is (4.8 - 2) / (12 - 2) = 28 %. Values and limits drop trailing zeros,
    // while the percentage keeps one decimal.
    QTest::newRow("inside") << 4.8 << std::optional(TrimmerRange{2, 12})
                            << u"C1 = 4.8 pF, corsa 2–12 pF: al 28.0 % della corsa"_s;
    // The limits belong to the travel: a value equal to the maximum is at 100 %, not outside.
    QTest::newRow("at the maximum") << 12.0 << std::optional(TrimmerRange{2, 12})
                                    << u"C1 = 12 pF, corsa 2–12 pF: al 100.0 % della corsa"_s;
    // Minimum and maximum coincide, so the share would be 0 / 0. The text must say 0.0 % and not
    // show a NaN.
    QTest::newRow("a travel of one value") << 3.0 << std::optional(TrimmerRange{3, 3})
                                           << u"C1 = 3 pF, corsa 3–3 pF: al 0.0 % della corsa"_s;
    // Outside the travel the text gives the distance to the nearer limit, here 5 - 4.84 = 0.16 pF,
    // in place of a percentage.
    QTest::newRow("below") << 4.84 << std::optional(TrimmerRange{5, 6})
                           << u"C1 = 4.84 pF, corsa 5–6 pF: fuori, 0.16 pF sotto il minimo"_s;
    QTest::newRow("above") << 3.09 << std::optional(TrimmerRange{1, 2.5})
                           << u"C1 = 3.09 pF, corsa 1–2.5 pF: fuori, 0.59 pF sopra il massimo"_s;
}

void TestAnalysisReport::positionText() {
    QFETCH(double, value);
    QFETCH(std::optional<TrimmerRange>, range);
    QFETCH(QString, text);
    QCOMPARE(tarvosel::PositionText(u"C1"_s, value, range), text);
}

void TestAnalysisReport::rounding_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    // What the binary value is, not what its literal reads: 2.675 is stored below the half.
    QTest::newRow("stored below the half") << 2.675 << 2 << u"2.67"_s;
    // 0.125 is exactly one eighth in binary, so this is a true tie. Rounding halves to even would
    // give 0.12.
    QTest::newRow("an exact half rounds away") << 0.125 << 2 << u"0.13"_s;
    QTest::newRow("negative exact half") << -0.125 << 2 << u"-0.13"_s;
    // Rounding must carry through the nines into a new digit, with the three decimals kept.
    QTest::newRow("a carry into the units") << 9.9996 << 3 << u"10.000"_s;
    QTest::newRow("whole") << 470.0 << 0 << u"470"_s;
    // 1e20 is above the range of a 64-bit integer, so scaling the value and rounding it through
    // such an integer would overflow.
    QTest::newRow("huge") << 1e20 << 1 << u"100000000000000000000.0"_s;
}

void TestAnalysisReport::rounding() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(tarvosel::FixedText(value, decimals), text);
}

void TestAnalysisReport::wholeNumber_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<std::optional<double>>("expected");
    // An empty optional stands for a refused text, which keeps refusal distinct from a number that
    // happens to be zero.
    const std::optional<double> none;
    QTest::newRow("integer") << u"12"_s << std::optional(12.0);
    QTest::newRow("decimal") << u"5.25"_s << std::optional(5.25);
    QTest::newRow("leading point") << u".5"_s << std::optional(0.5);
    QTest::newRow("trailing point") << u"5."_s << std::optional(5.0);
    QTest::newRow("exponent") << u"1E-5"_s << std::optional(1e-5);
    QTest::newRow("signed exponent, small e") << u"+2.5e+3"_s << std::optional(2500.0);
    QTest::newRow("negative") << u"-3"_s << std::optional(-3.0);
    // The whole text has to be one number. Reading just the leading part would accept this as 5,
    // and the next row as 1.2.
    QTest::newRow("a difference") << u"5-3"_s << none;
    QTest::newRow("two points") << u"1.2.3"_s << none;
    QTest::newRow("an exponent alone") << u"e"_s << none;
    QTest::newRow("two signs") << u"+-1"_s << none;
    QTest::newRow("an exponent without digits") << u"1e+"_s << none;
    QTest::newRow("a point alone") << u"."_s << none;
    QTest::newRow("empty") << QString() << none;
    // Unicode classes this Arabic-Indic one as a decimal digit, so a test built on QChar::isDigit
    // would let it through. The digits 0 to 9 are the accepted ones.
    QTest::newRow("a digit of another script") << u"١"_s << none;
}

void TestAnalysisReport::wholeNumber() {
    CompareRow<QString, std::optional<double>>(tarvosel::WholeNumber);
}

void TestAnalysisReport::spanText_data() {
    QTest::addColumn<double>("input"); // the ± fraction
    QTest::addColumn<QString>("expected");
    // The fraction is multiplied by 100 and shown without needless decimals: 0.001 gives 0.1,
    // while 0.10 gives 10 and not 10.0.
    QTest::newRow("a tenth of a percent") << 0.001 << u"±0.1 %"_s;
    QTest::newRow("half a percent") << 0.005 << u"±0.5 %"_s;
    QTest::newRow("ten percent") << 0.10 << u"±10 %"_s;
    QTest::newRow("fifty percent") << 0.50 << u"±50 %"_s;
}

void TestAnalysisReport::spanText() {
    CompareRow<double, QString>(tarvosel::SpanText);
}

void TestAnalysisReport::fittedMapSpan_data() {
    QTest::addColumn<double>("Rin");
    QTest::addColumn<double>("tolerance"); // the larger 20 dB tolerance, as found
    QTest::addColumn<QString>("span");
    // The example: tolerances 3.83 % and 5.92 %, five times that is 29.6 %.
    QTest::newRow("the example") << 1.6 << 0.0592 << u"±20 %"_s;
    // A narrow match: a few tenths of an ohm at Q2's input.
    QTest::newRow("narrow") << 0.05 << 0.00796 << u"±0.5 %"_s;
    // Narrower than the smallest span can show apart: the smallest all the same.
    QTest::newRow("narrower than every span") << 0.00001 << 0.000117 << u"±0.1 %"_s;
}

// The excursion fits the design's own tolerance.
void TestAnalysisReport::fittedMapSpan() {
    QFETCH(double, Rin);
    QFETCH(double, tolerance);
    QFETCH(QString, span);
    tarvosel::testing::DesignCase example = tarvosel::testing::ParallelDefaults;
    // Rin is the one quantity varied; it sets how narrow the match is and so which span fits.
    example.Rin = Rin;
    // The tolerances below are measured around a match, so the row is meaningless unless this
    // input has one.
    QVERIFY(tarvosel::testing::FirstMatch(example).done());
    const tarvosel::Design design = tarvosel::testing::MatchedDesign(example);
    // The wider of the two trimmers decides, because one span serves both. For the example that is
    // 5.92 %, not 3.83 %.
    const double found =
        std::max(tarvosel::TrimmerTolerance(design, tarvosel::Trimmer::C1, 20, 0.5),
                 tarvosel::TrimmerTolerance(design, tarvosel::Trimmer::C2, 20, 0.5));
    // The column holds tolerances to about four decimals, and 5e-5 is half a unit of the fourth.
    // The message prints the value found, ready for updating a row.
    QVERIFY2(std::abs(found - tolerance) < 5e-5, qPrintable(QString::number(found)));
    const std::size_t index = tarvosel::FittedMapSpan(design);
    QCOMPARE(tarvosel::SpanText(tarvosel::MapSpans[index]), span);
    // Index 0 is the fallback when even the smallest span is too wide: 5 × 0.000117 = 0.000585
    // lies under its 0.001.
    QVERIFY(tarvosel::MapSpans[index] <= 5 * tolerance || index == 0);
    // Together with the check above this pins down the largest span that fits, provided MapSpans
    // ascends. The last entry has no successor to compare with.
    if (index + 1 < tarvosel::MapSpans.size()) {
        QVERIFY(tarvosel::MapSpans[index + 1] > 5 * tolerance);
    }
}

void TestAnalysisReport::gammaAgainst_data() {
    QTest::addColumn<double>("R");
    QTest::addColumn<double>("X");
    QTest::addColumn<double>("refR");
    QTest::addColumn<double>("refX");
    QTest::addColumn<QPointF>("gamma");
    // The expected values follow Γ = (Z - Zref*) / (Z + Zref), where Zref* is the conjugate. With
    // a real reference this is the familiar (Z - Zref) / (Z + Zref).
    QTest::newRow("the reference itself") << 50.0 << 0.0 << 50.0 << 0.0 << QPointF(0, 0);
    QTest::newRow("twice the reference") << 100.0 << 0.0 << 50.0 << 0.0 << QPointF(1.0 / 3, 0);
    QTest::newRow("a pure reactance of its size") << 0.0 << 50.0 << 50.0 << 0.0 << QPointF(0, 1);
    QTest::newRow("a short") << 0.0 << 0.0 << 50.0 << 0.0 << QPointF(-1, 0);
    // A complex reference is matched by its conjugate, not by itself.
    QTest::newRow("the conjugate of a complex reference")
        << 20.0 << -5.0 << 20.0 << 5.0 << QPointF(0, 0);
    // Worked through: 10j / (40 + 10j) = j / (4 + j) = (1 + 4j) / 17. A formula without the
    // conjugate would give 0 here.
    QTest::newRow("a complex reference itself")
        << 20.0 << 5.0 << 20.0 << 5.0 << QPointF(1.0 / 17, 4.0 / 17);
}

void TestAnalysisReport::gammaAgainst() {
    QFETCH(double, R);
    QFETCH(double, X);
    QFETCH(double, refR);
    QFETCH(double, refX);
    QFETCH(QPointF, gamma);
    const QPointF found = tarvosel::GammaAgainst({R, X}, {refR, refX});
    // Thirds and seventeenths have no exact binary form, so each coordinate gets a small absolute
    // tolerance, which also works where the expected value is 0.
    QVERIFY2(std::abs(found.x() - gamma.x()) < 1e-12 && std::abs(found.y() - gamma.y()) < 1e-12,
             qPrintable(u"%1, %2"_s.arg(found.x()).arg(found.y())));
}

void TestAnalysisReport::smithReference_data() {
    // The enum travels as an int, which Qt Test can store without a declared metatype; the test
    // casts it back.
    QTest::addColumn<int>("reference");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("centred"); // the match at f sits at the chart's centre
    QTest::newRow("50 ohm") << int(tarvosel::SmithReference::Ohms50) << u"normalizzata a 50 Ω"_s
                            << false;
    QTest::newRow("Q1's conjugate at f")
        << int(tarvosel::SmithReference::SourceConjugateAtF)
        << u"normalizzata a Zs* di Q1 a f = 12.7031 + j6.87056 Ω"_s << true;
}

// The chart states its reference, and rings Zs* at f where the match at f lies.
void TestAnalysisReport::smithReference() {
    QFETCH(int, reference);
    QFETCH(QString, caption);
    QFETCH(bool, centred);
    const tarvosel::Design design =
        tarvosel::testing::MatchedDesign(tarvosel::testing::ParallelDefaults);
    const tarvosel::AnalysisReport report = tarvosel::ReportFor(
        tarvosel::MatchesOf({design, true}), {.reference = tarvosel::SmithReference(reference)});
    QVERIFY(report.defined);
    QCOMPARE(report.smithCaption, caption);
    // Both optionals are dereferenced just below, so they must be known to hold a value first.
    QVERIFY(report.gammaAtF && report.sourceConjugateAtF);
    const QPointF apart = *report.gammaAtF - *report.sourceConjugateAtF;
    // Under a conjugate match the load seen at f equals Zs*, so the two points coincide whichever
    // reference the chart uses.
    QVERIFY(std::hypot(apart.x(), apart.y()) < 1e-6);
    // Comparing the two booleans tests both directions: with Zs* as reference the match must be at
    // the centre, with 50 Ω it must be away from it.
    QCOMPARE(std::hypot(report.gammaAtF->x(), report.gammaAtF->y()) < 1e-6, centred);
    // The trace needs one Γ per sweep point so that an index into one list is valid in the other.
    QCOMPARE(report.gammas.size(), report.record.sweep.size());
}

void TestAnalysisReport::smithPointer_data() {
    QTest::addColumn<QPointF>("input"); // Γ under the pointer
    QTest::addColumn<QString>("expected");
    const QString head = u"Sotto il puntatore: ZL = "_s;
    // Zero reflection means an unbounded return loss, which has to come out as the cap text. The
    // angle of a zero vector is shown as 0.0°.
    QTest::newRow("the centre") << QPointF(0, 0)
                                << head + u"50 + j0 Ω, Γ = 0.0000 ∠ 0.0°, VSWR 1.000, perdita di "
                                          u"ritorno rispetto al riferimento oltre 200 dB"_s;
    // Z = 50 (1 + Γ) / (1 - Γ) = 50 × (2/3) / (4/3) = 25, VSWR = (4/3) / (2/3) = 2, and -20
    // log10(1/3) = 9.5 dB.
    QTest::newRow("half the reference")
        << QPointF(-1.0 / 3, 0)
        << head +
               u"25 + j0 Ω, Γ = 0.3333 ∠ 180.0°, VSWR 2.000, perdita di ritorno rispetto al riferimento 9.5 dB"_s;
    // With |Γ| = 1 the VSWR divides by 1 - |Γ| = 0, so a word replaces the number.
    QTest::newRow("on the rim, a reactance")
        << QPointF(0, 1)
        << head +
               u"0 + j50 Ω, Γ = 1.0000 ∠ 90.0°, VSWR illimitato, perdita di ritorno rispetto al riferimento 0.0 dB"_s;
    // Here 1 - Γ is zero too, so the impedance itself has no finite value and is named as an open
    // circuit.
    QTest::newRow("the open circuit")
        << QPointF(1, 0)
        << head + u"∞ (circuito aperto), Γ = 1.0000 ∠ 0.0°, VSWR illimitato, perdita di ritorno "
                  u"rispetto al riferimento 0.0 dB"_s;
}

// Away from the trace the chart reads the point under the pointer against its reference.
void TestAnalysisReport::smithPointer() {
    tarvosel::AnalysisReport report;
    report.defined = true;
    // The impedances expected above are scaled to this reference, so changing it means recomputing
    // every row.
    report.reference = {50, 0};
    CompareRow<QPointF, QString>(
        [&](QPointF gamma) { return tarvosel::SmithHoverText(report, gamma, std::nullopt); });
}

// No application object is created. That suits functions that just turn numbers into text; a test
// that needs widgets or an event loop cannot be added here.
QTEST_APPLESS_MAIN(TestAnalysisReport)
#include "test_analysisreport.moc"
