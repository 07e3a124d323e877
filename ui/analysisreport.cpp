/*
 * Turns the numbers of one evaluated design into the finished Italian texts and plot points that
 * an analysis window shows. ReportFor evaluates a set of matches and passes the result to
 * ReportOf, which first rejects an evaluation that has no defined response at f and then fills
 * header, summaries, curves, Smith chart data, band texts and tolerances in one pass. The hover
 * and marker functions later read that finished report, relying on its sweep rising in frequency
 * and its gammas running parallel to the sweep. The helpers in the unnamed namespace format single
 * values, so the same quantity reads alike in each text.
 */
#include "ui/analysisreport.h"

#include "fieldtext/fieldtext.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>

namespace tarvosel {
namespace {

using namespace Qt::StringLiterals;

// Stands for "no value" in the plotted vectors, so that an undefined sweep point keeps its index
// instead of being dropped.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Six significant digits of the design frequency: enough to tell band edges apart at +-5 %.
int MHzDecimals(double f) {
    // The power of ten of f: 470 gives 2, hence 5 - 2 = 3 decimals and "470.000"; 0.95 gives -1,
    // hence 6 decimals.
    const double magnitude = std::floor(std::log10(std::abs(f)));
    // For f = 0 the logarithm is minus infinity, and converting that to int would be undefined
    // behaviour, so zero and non-finite input fall back to 3 decimals. The clamp keeps the count
    // from going negative for f of 1000000 and above.
    return std::isfinite(magnitude) ? std::clamp(5 - int(magnitude), 0, 9) : 3;
}

// Six significant digits without trailing zeros; a large value switches to exponent form, as
// 1234567 does to "1.23457e+06". Use FixedText where the number of decimals must stay constant.
QString Plain(double value) {
    return QString::number(value, 'g', 6);
}

QString SignedPercent(double value) {
    // Only the plus has to be added, since the number brings its own minus: 6.383 reads "+6.38 %".
    return (value >= 0 ? u"+"_s : QString()) + FixedText(value, 2) + u" %"_s;
}

// "32.635 MHz, 6.94 %", each "≥" when the band runs past the span.
QString BandWidthText(const Band& band, double f) {
    // One open edge is enough to make the width a lower bound, because the true band can only be
    // wider than the part inside the span.
    const QString atLeast = band.lowOpen || band.highOpen ? u"≥ "_s : QString();
    const double width = band.highMHz - band.lowMHz;
    // The multi-argument arg fills both uses of %1 at once, so the "≥" stands before the MHz and
    // before the percentage. With f = 470 and edges 450 and 500 the result is "50.000 MHz, 10.64
    // %".
    return u"%1%2 MHz, %1%3 %"_s.arg(atLeast, FixedText(width, MHzDecimals(f)),
                                     FixedText(width / f * 100, 2));
}

// The main window's four digits, then the plain decimals: "48.45E-01 pF (4.84512 pF)".
QString FourDigitsAndPlain(double pF) {
    return u"%1 pF (%2 pF)"_s.arg(ResultText(pF), Plain(pF));
}

// The first root's trimmers as shown: the main window's, or re-solved with the losses beside the
// main window's, so that a lossy value never stands under the main window's name.
QString FirstTrimmers(const Design& d, const std::optional<Design>& ideal) {
    // The comparison is exact on purpose of the label: as soon as either trimmer differs at all,
    // both values are named with their origin, even if their four digits happen to look the same.
    // Without an ideal design there is nothing to compare and the plain form is used.
    if (!ideal || (ideal->C1 == d.C1 && ideal->C2 == d.C2)) {
        return u"C1 %1, C2 %2"_s.arg(FourDigitsAndPlain(d.C1), FourDigitsAndPlain(d.C2));
    }
    return u"C1 %1 pF risolto con le perdite; finestra principale %2 pF · C2 %3 pF risolto con "
           u"le perdite; finestra principale %4 pF"_s.arg(ResultText(d.C1), ResultText(ideal->C1),
                                                          ResultText(d.C2), ResultText(ideal->C2));
}

// The root is tested before the refusal, so refused has an effect only for the first root, and
// ideal is consulted only for a first root that was not refused.
QString HeaderText(const Design& d, Root root, bool refused, const std::optional<Design>& ideal) {
    QStringList parts;
    if (d.q1.model == Q1Model::Parallel) {
        parts << u"Q1 parallelo: RL %1 Ω, CL %2 pF, Ls %3 nH"_s.arg(Plain(d.q1.RL), Plain(d.q1.CL),
                                                                    Plain(d.q1.Ls));
    } else {
        parts << u"Q1 serie: RL %1 Ω, XL %2 Ω"_s.arg(Plain(d.q1.RL), Plain(d.q1.XL));
    }
    parts << u"Q2: Rin %1 Ω, Xin %2 Ω"_s.arg(Plain(d.Rin), Plain(d.Xin))
          << u"f %1 MHz, Lpar %2 nH"_s.arg(Plain(d.f), Plain(d.Lpar))
          << u"rfc %1 nH, L %2 nH, C %3 pF"_s.arg(Plain(d.rfc), Plain(d.L), Plain(d.C))
          << (root == Root::Second
                  ? u"secondo adattamento: C1 %1 pF, C2 %2 pF"_s.arg(Plain(d.C1), Plain(d.C2))
              : refused ? u"primo adattamento, rifiutato dalla finestra principale: C1 %1 pF, C2 "
                          u"%2 pF"_s.arg(Plain(d.C1), Plain(d.C2))
                        : FirstTrimmers(d, ideal));
    return parts.join(u" · "_s);
}

// "−3.83 %" and "+4.15 %": how far one side goes, or that it reaches the search's end.
QString ToleranceSide(double fraction, bool open, QStringView sign) {
    // An open side ignores fraction and states the search limit as "almeno", since the search
    // ended before the target was missed. The sign comes from the caller, so fraction is a
    // magnitude: 0.0383 with "−" reads "−3.83 %".
    return open ? u"almeno %1%2 %"_s.arg(sign, FixedText(ToleranceLimit * 100, 0))
                : u"%1%2 %"_s.arg(sign, FixedText(fraction * 100, 2));
}

// Where the target is missed at f itself there is no tolerance to state, and 0 would read as one.
QString ToleranceText(const TwoSidedTolerance& tolerance, Trimmer trimmer, const Reflection& atF) {
    const QString which = trimmer == Trimmer::C1 ? u"C1 (C2 fisso)"_s : u"C2 (C1 fisso)"_s;
    // Written as a negated >= so that a NaN return loss also lands here; a plain < would let it
    // through to the tolerance text.
    if (!atF.defined() || !(atF.returnLossDb >= TrimmerToleranceDb)) {
        return u"%1: nessuna tolleranza: a f la perdita di ritorno è %2"_s.arg(
            which, atF.defined() ? DbText(atF.returnLossDb) : u"non definita"_s);
    }
    // The symmetric figure is a bare lower bound only if both sides reached the limit. When one
    // side closed earlier, that side already restricts how far the trimmer may move both ways.
    const bool bothOpen = tolerance.minusOpen && tolerance.plusOpen;
    return u"%1: %2 / %3, simmetrica %4, con perdita di ritorno ≥ %5 dB"_s.arg(
        which, ToleranceSide(tolerance.minus, tolerance.minusOpen, u"−"),
        ToleranceSide(tolerance.plus, tolerance.plusOpen, u"+"),
        ToleranceSide(tolerance.symmetric(), bothOpen, u"±"), FixedText(TrimmerToleranceDb, 0));
}

// Describes one root whether or not it was the one analysed. The bands must belong to that same
// root, and ideal is used only in the branch for a first root that was not refused.
QString MatchSummary(Root root, const Matches& matches, const Bands& bands,
                     const std::optional<Design>& ideal) {
    // An empty optional means this root has no solution; everything below dereferences design and
    // depends on this check.
    const std::optional<Design>& design = matches.of(root);
    if (!design) {
        return root == Root::First
                   ? u"Primo adattamento: nessuno, la finestra principale non ne ha trovato."_s
                   : u"Secondo adattamento: nessuno, C1 o C2 non verrebbe positivo."_s;
    }
    const QString trimmers =
        root == Root::Second
            ? u"Secondo adattamento: C1 %1 pF, C2 %2 pF"_s.arg(Plain(design->C1), Plain(design->C2))
        : matches.firstRefused
            ? u"Primo adattamento: C1 %1 pF, C2 %2 pF, realizzabile, ma la finestra principale "
              u"lo rifiuta perché il ramo in parallelo è induttivo nel complesso (XB > 0): C2 "
              u"lavora sopra la sua risonanza con Lpar, a %3 MHz"_s.arg(
                  Plain(design->C1), Plain(design->C2),
                  Plain(SeriesResonanceMHz(design->Lpar, design->C2)))
            : u"Primo adattamento, quello della finestra principale: "_s +
                  FirstTrimmers(*design, ideal);
    QStringList widths;
    // bands and BandRows share one order of thresholds, so the index pairs each band with the
    // level it was measured at.
    for (std::size_t i = 0; i < bands.size(); ++i) {
        widths << u"a %1 dB %2"_s.arg(FixedText(BandRows[i].thresholdDb, 0),
                                      bands[i].found ? BandWidthText(bands[i], design->f)
                                                     : u"nessuna banda"_s);
    }
    return trimmers + u"; larghezza di banda "_s + widths.join(u"; "_s) + u"."_s;
}

QString ImpedanceText(Impedance z) {
    // Either part being infinite or NaN counts as an open circuit; SmithHoverText passes two
    // infinities to get this text.
    if (!std::isfinite(z.R) || !std::isfinite(z.X)) {
        return u"∞ (circuito aperto)"_s;
    }
    // + 0.0: a negative zero reads as zero.
    return u"%1 %2 j%3 Ω"_s.arg(Plain(z.R + 0.0), z.X < 0 ? u"−"_s : u"+"_s, Plain(std::abs(z.X)));
}

// |Gamma| with its angle, VSWR and return loss: what a reflection is read as.
QString GammaText(QPointF gamma) {
    const double magnitude = std::hypot(gamma.x(), gamma.y());
    const double degrees = std::atan2(gamma.y(), gamma.x()) * 180 / Pi;
    // At magnitude 1 the divisor is zero and beyond it the ratio turns negative, so both read as
    // unlimited. A magnitude of 0.2 gives 1.2 / 0.8 = "1.500".
    const QString vswr =
        magnitude < 1 ? FixedText((1 + magnitude) / (1 - magnitude), 3) : u"illimitato"_s;
    // The logarithm of zero is avoided by using the cap directly, and the min brings larger values
    // down to the same cap, which DbText then words as "oltre".
    const double returnLoss =
        magnitude > 0 ? std::min(-20 * std::log10(magnitude), ReturnLossCapDb) : ReturnLossCapDb;
    return u"Γ = %1 ∠ %2°, VSWR %3, perdita di ritorno rispetto al riferimento %4"_s.arg(
        FixedText(magnitude, 4), FixedText(degrees, 1), vswr, DbText(returnLoss));
}

// The main window shows four digits; a user who sets the trimmers from them gets this.
QString ShownDigitsText(const Design& shown, const Reflection& r) {
    return u"Perdita di ritorno a f con C1 = %1 e C2 = %2, come mostrati: %3"_s.arg(
        FourDigitsAndPlain(shown.C1), FourDigitsAndPlain(shown.C2),
        r.defined() ? DbText(r.returnLossDb) : u"non definita"_s);
}

// 1, 2 or 5 times a power of ten, at least 1 dB.
double RoundTop(double value) {
    // The negated test sends zero and NaN here as well as small values, which keeps the axis from
    // collapsing and the logarithm below away from zero.
    if (!(value > 1)) {
        return 1;
    }
    const double decade = std::pow(10, std::floor(std::log10(value)));
    // The decade is the power of ten at or below value. For 12 it is 10: the step 1 gives 10, too
    // small, and the step 2 gives 20, which is returned. For 70 the steps 1, 2 and 5 fail and 10
    // gives 100.
    for (double step : {1.0, 2.0, 5.0, 10.0}) {
        if (value <= step * decade) {
            return step * decade;
        }
    }
    return 10 * decade;
}

} // namespace

QString AssumptionsText(const Design& design, const AnalysisRecord& record) {
    const QString head =
        u"Ipotesi: ogni componente mantiene il suo valore al variare della frequenza; "_s;
    // The source name is joined with + and never passed through arg, so a "%1" inside a file name
    // cannot be taken for a placeholder.
    const auto name = [](const ImpedanceSamples& samples) -> QString {
        return u"«"_s + QString::fromStdString(samples.source) + u"»"_s;
    };
    // Plain views of data the design owns; they are used only while design is alive, and null
    // means that side is given as fixed values at f.
    const ImpedanceSamples* q1 = design.q1Output.get();
    const ImpedanceSamples* q2 = design.q2Input.get();
    QString text;
    if (q1 && q2) {
        text = head + u"le impedenze di Q1 e di Q2 sono quelle dei file ("_s + name(*q1) +
               u" e "_s + name(*q2) +
               u") a ogni frequenza, interpolate linearmente in R e X tra i punti dei file, con "
               u"le terminazioni fissate al loro valore a f."_s;
    } else if (q1) {
        text = head + u"l'impedenza d'uscita di Q1 è quella del file "_s + name(*q1) +
               u" a ogni frequenza, interpolata linearmente in R e X tra i punti del file, con "
               u"la sorgente fissata al suo valore a f; Xin, data a f, vale come un induttore "
               u"(se positiva) o un condensatore (se negativa) fisso."_s;
    } else if (q2) {
        text = head + u"l'impedenza d'ingresso di Q2 è quella del file "_s + name(*q2) +
               u" a ogni frequenza, interpolata linearmente in R e X tra i punti del file, con "
               u"il carico fissato al suo valore a f; XL, data a f, vale come un induttore (se "
               u"positiva) o un condensatore (se negativa) fisso."_s;
    } else {
        // Returns before the note on a limited span, whose sentence speaks of the files and would
        // make no sense without one.
        return head + u"XL e Xin, date a f, valgono come un induttore (se positive) o un "
                      u"condensatore (se negative) fissi."_s;
    }
    if (record.limited) {
        text += u" L'intervallo di frequenza è limitato a %1–%2 MHz, dove i file hanno "
                u"valori."_s.arg(Plain(record.fLow), Plain(record.fHigh));
    }
    return text;
}

QString FixedText(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QString FrequencyText(double fMHz) {
    return Plain(fMHz) + u" MHz"_s;
}

QString DbText(double db) {
    // The comparison includes equality because GammaText hands over values already cut to the cap.
    return db >= ReturnLossCapDb ? u"oltre %1 dB"_s.arg(FixedText(ReturnLossCapDb, 0))
                                 : FixedText(db, 1) + u" dB"_s;
}

QString BandText(const Band& band, double f, double thresholdDb) {
    if (!band.found) {
        return u"a f la perdita di ritorno è sotto %1 dB: nessuna banda"_s.arg(
            FixedText(thresholdDb, 0));
    }
    // An edge past the span is only a bound, and so is every figure taken from it.
    const QString low = band.lowOpen ? u"≤ "_s : QString();
    // The marks point outwards: an open low edge lies at or below the shown figure, an open high
    // edge at or above it. The same marks go before the percentages further down.
    const QString high = band.highOpen ? u"≥ "_s : QString();
    const int decimals = MHzDecimals(f);
    QString text = low + FixedText(band.lowMHz, decimals) + u" – "_s + high +
                   FixedText(band.highMHz, decimals) + u" MHz"_s;
    // With f = 470 and edges 450 and 500 this reads "da -4.26 % a +6.38 % di f", from -20 / 470
    // and 30 / 470.
    text += u", da %1 a %2 di f (larghezza %3)"_s.arg(
        low + SignedPercent((band.lowMHz - f) / f * 100),
        high + SignedPercent((band.highMHz - f) / f * 100), BandWidthText(band, f));
    if (band.lowOpen || band.highOpen) {
        text += u"; continua oltre l'intervallo mostrato"_s;
    }
    return text;
}

// Whenever it returns early, defined stays false and hint holds the reason. The report shares
// ownership of the evaluation, so the record lives at least as long as the report.
AnalysisReport ReportOf(std::shared_ptr<const DesignRecord> evaluation, SmithReference reference) {
    AnalysisReport report;
    report.evaluation = evaluation;
    // The pointer and both optionals are checked in this order because each later test, and the
    // references taken below, dereference what the earlier ones established.
    if (!evaluation || !evaluation->design || !evaluation->atF) {
        report.hint = u"Nessun adattamento da analizzare."_s;
        return report;
    }
    const DesignRecord& e = *evaluation;
    const Design& design = *e.design;
    const Reflection& atF = *e.atF;
    if (!atF.defined()) {
        switch (atF.undefined) {
        case ResponseUndefined::SourceNotResistive:
            report.hint = u"A f la resistenza d'uscita di Q1 non è positiva: la rete non si può "
                          u"analizzare con onde di potenza."_s;
            break;
        case ResponseUndefined::OutsideSamples:
            report.hint = u"A f l'impedenza di un transistore dal suo file non ha un valore: f è "
                          u"fuori dalla banda del file, o la terminazione scelta lì non esiste."_s;
            break;
        case ResponseUndefined::LoadNotResistive:
            report.hint = u"A f la rete non presenta a Q1 una resistenza positiva: nessuna "
                          u"potenza raggiunge il carico."_s;
            break;
        // Any other cause of an undefined response gets a general message, so a newly added cause
        // still yields a hint rather than an empty line.
        default:
            report.hint = u"Con questi valori la risposta della rete a f non è definita: non "
                          u"c'è nulla da analizzare."_s;
        }
        return report;
    }
    // From here on atF is known to be defined, which the reference impedance, the circles and the
    // chart points below rely on.
    report.defined = true;
    // Trimmers set by hand are nobody's match: named plainly, never as re-solved.
    const std::optional<Design> ideal = e.held ? std::nullopt : e.ideal.first;
    report.header = HeaderText(design, e.scope.root, e.figures.firstRefused, ideal);
    report.record = e.analysis;
    const AnalysisRecord& r = report.record;
    report.assumptions = AssumptionsText(design, r);
    // The second root gets no ideal design, because only the first is compared with the main
    // window's figures.
    report.summaries = {MatchSummary(Root::First, e.figures, e.bands[0], ideal),
                        MatchSummary(Root::Second, e.figures, e.bands[1], {})};

    report.reference = reference == SmithReference::Ohms50 ? Impedance{50, 0} : atF.Zs;
    report.smithCaption =
        reference == SmithReference::Ohms50
            ? u"normalizzata a 50 Ω"_s
            : u"normalizzata a Zs* di Q1 a f = %1"_s.arg(ImpedanceText({atF.Zs.R, -atF.Zs.X}));
    // The conjugate of Zs is the load that matches Q1. Against Zs itself this comes out as 0, the
    // chart's centre; against 50 ohm it lies off centre unless Zs is 50 ohm.
    report.sourceConjugateAtF = GammaAgainst({atF.Zs.R, -atF.Zs.X}, report.reference);
    report.gammaAtF = GammaAgainst(atF.ZL, report.reference);
    for (std::size_t i = 0; i < BandRows.size(); ++i) {
        report.matchCircles[i] =
            ReturnLossCircle(atF.Zs, BandRows[i].thresholdDb, report.reference);
    }

    int undefinedPoints = 0;
    double mismatchTop = 0;
    // Each turn adds exactly one entry to returnLoss, mismatchLoss and gammas, defined or not.
    // MarkerText uses a sweep index on gammas, so skipping an entry would shift every later point.
    for (const Reflection& point : r.sweep) {
        if (!point.defined()) {
            ++undefinedPoints;
            report.returnLoss.emplace_back(point.fMHz, NaN);
            report.mismatchLoss.emplace_back(point.fMHz, NaN);
            report.gammas.emplace_back(NaN, NaN);
            continue;
        }
        report.returnLoss.emplace_back(point.fMHz, point.returnLossDb);
        report.mismatchLoss.emplace_back(point.fMHz, point.mismatchLossDb);
        report.gammas.push_back(GammaAgainst(point.ZL, report.reference));
        mismatchTop = std::max(mismatchTop, point.mismatchLossDb);
    }
    // Taken over the defined points alone; with none of them mismatchTop is still 0 and the axis
    // gets a top of 1 dB.
    report.mismatchTopDb = RoundTop(mismatchTop);
    for (std::size_t i = 0; i < BandRows.size(); ++i) {
        report.bandTexts[i] = BandText(r.bands[i], design.f, BandRows[i].thresholdDb);
    }

    // Infinite cells count as gaps along with NaN ones, the same test MapHoverText uses to say
    // "non definita".
    const auto mapGaps = std::count_if(r.map.returnLossDb.begin(), r.map.returnLossDb.end(),
                                       [](double v) { return !std::isfinite(v); });
    if (undefinedPoints > 0 || mapGaps > 0) {
        QStringList where;
        if (undefinedPoints > 0) {
            where << u"in %1 frequenze su %2"_s.arg(undefinedPoints).arg(r.sweep.size());
        }
        if (mapGaps > 0) {
            where << u"in %1 punti della mappa"_s.arg(mapGaps);
        }
        report.undefinedText =
            u"La risposta non è definita %1 (resistenza della sorgente non positiva, un "
            u"divisore nullo o valori fuori scala): lì le figure restano vuote."_s.arg(
                where.join(u" e "_s));
    }

    report.c1ToleranceText = ToleranceText(r.c1Tolerance, Trimmer::C1, atF);
    report.c2ToleranceText = ToleranceText(r.c2Tolerance, Trimmer::C2, atF);
    if (e.shown) {
        report.shownDigitsText = ShownDigitsText(*e.shown, e.shownAtF);
    }
    return report;
}

AnalysisReport ReportFor(const Matches& matches, const ReportChoices& choices) {
    // The evaluation is moved into shared ownership at once, so the returned report keeps it alive
    // after this call's temporaries are gone.
    return ReportOf(std::make_shared<const DesignRecord>(EvaluateBuilt(matches, choices.ideal,
                                                                       {.root = choices.root,
                                                                        .span = choices.span,
                                                                        .mapSpan = choices.mapSpan,
                                                                        .idealSweep = false})),
                    choices.reference);
}

QPointF GammaAgainst(Impedance zl, Impedance reference) {
    // (ZL - Zref*) / (ZL + Zref), by hand: the quotient of two complex numbers.
    const double nr = zl.R - reference.R, ni = zl.X + reference.X;
    // The quotient is formed by multiplying with the conjugate of the divisor. For ZL = 10 - j5
    // against 50 it is (-40 - j5) / (60 - j5), with d = 3625, giving about -0.655 - j0.138. d is
    // zero only for ZL = -Zref, which two positive resistances rule out.
    const double dr = zl.R + reference.R, di = zl.X + reference.X;
    const double d = dr * dr + di * di;
    return {(nr * dr + ni * di) / d, (ni * dr - nr * di) / d};
}

std::vector<QPointF> ReturnLossCircle(Impedance zs, double thresholdDb, Impedance reference,
                                      int points) {
    // |(ZL - Zs*) / (ZL + Zs)| = rho: ZL = (Zs* + G Zs) / (1 - G) for G = rho e^(j theta).
    using C = std::complex<double>;
    // Turns decibels into a magnitude: 20 dB gives 0.1. The threshold must be above 0 dB, since
    // rho = 1 would make 1 - g zero at the first sample.
    const double rho = std::pow(10.0, -thresholdDb / 20);
    const C s(zs.R, zs.X);
    std::vector<QPointF> circle;
    // The loop runs points + 1 times, and k % points brings the last angle back to exactly 0, so
    // the closing point equals the first without rounding error. points must be at least 1, as it
    // is a divisor.
    for (int k = 0; k <= points; ++k) {
        const C g = std::polar(rho, 2 * Pi * (k % points) / points);
        // For Zs = 50 and g = 0.1 this is 55 / 0.9, about 61.1 ohm, and against a 50 ohm reference
        // GammaAgainst turns it back into 0.1.
        const C zl = (std::conj(s) + g * s) / (1.0 - g);
        circle.push_back(GammaAgainst({zl.real(), zl.imag()}, reference));
    }
    return circle;
}

QString SmithHoverText(const AnalysisReport& report, QPointF gamma,
                       std::optional<std::size_t> nearest) {
    const std::vector<Reflection>& sweep = report.record.sweep;
    // The index is checked against the current sweep, so one that is out of range falls through to
    // the pointer's own Gamma instead of throwing in MarkerText.
    if (nearest && *nearest < sweep.size()) {
        return MarkerText(report, *nearest);
    }
    // ZL = (Zref* + Gamma Zref) / (1 - Gamma), from the definition above.
    const Impedance& z = report.reference;
    const double gr = gamma.x(), gi = gamma.y();
    // Real and imaginary part of Zref* + Gamma Zref, the inverse of GammaAgainst. Gamma = 0
    // returns Zref's conjugate, and Gamma = 1/3 against 50 ohm returns 100 ohm.
    const double nr = z.R + gr * z.R - gi * z.X, ni = -z.X + gr * z.X + gi * z.R;
    const double dr = 1 - gr, di = -gi;
    const double d = dr * dr + di * di;
    // At Gamma = 1 ZL is an open circuit.
    constexpr double Open = std::numeric_limits<double>::infinity();
    const Impedance zl =
        d > 0 ? Impedance{(nr * dr + ni * di) / d, (ni * dr - nr * di) / d} : Impedance{Open, Open};
    return u"Sotto il puntatore: ZL = %1, %2"_s.arg(ImpedanceText(zl), GammaText(gamma));
}

QString MapHoverText(double c1, double c2, double returnLossDb) {
    return u"C1 = %1 pF, C2 = %2 pF: perdita di ritorno a f %3"_s.arg(
        Plain(c1), Plain(c2),
        std::isfinite(returnLossDb) ? DbText(returnLossDb) : u"non definita"_s);
}

// The sweep must be sorted by rising frequency for the binary search. An empty sweep also returns
// 0, which is then no valid index, so a caller has to check for emptiness itself, as HoverText
// does.
std::size_t NearestPoint(const std::vector<Reflection>& sweep, double fMHz) {
    if (sweep.empty()) {
        return 0;
    }
    // The first point at or above fMHz, or the one before it when that is nearer.
    const auto above =
        std::lower_bound(sweep.begin(), sweep.end(), fMHz,
                         [](const Reflection& point, double f) { return point.fMHz < f; });
    // Past the last point the search returns end, so the last point is taken; the sweep is known
    // not to be empty here.
    auto nearest = above == sweep.end() ? above - 1 : above;
    // A tie goes to the lower point: with 110 and 120 in the sweep, 115 selects 110. Beyond the
    // last point the right side is negative, so the last point stays selected.
    if (nearest != sweep.begin() && fMHz - (nearest - 1)->fMHz <= nearest->fMHz - fMHz) {
        --nearest;
    }
    return std::size_t(nearest - sweep.begin());
}

QString MarkerText(const AnalysisReport& report, std::size_t index) {
    // An index outside the sweep throws std::out_of_range here rather than reading beyond the
    // vector.
    const Reflection& r = report.record.sweep.at(index);
    // The decimals follow the top of the span, not the point, so the count stays the same along a
    // sweep that crosses a power of ten such as 100 MHz.
    const QString f = u"f = %1 MHz: "_s.arg(FixedText(r.fMHz, MHzDecimals(report.record.fHigh)));
    if (!r.defined()) {
        return f + u"risposta non definita"_s;
    }
    // The network's own losses, then the point as the chart reads it against its reference.
    return f + u"perdita di ritorno verso Zs a questa frequenza %1, perdita di disadattamento "
               u"%2 dB; ZL = %3, rispetto al riferimento della carta %4"_s.arg(
                   DbText(r.returnLossDb), FixedText(r.mismatchLossDb, 3), ImpedanceText(r.ZL),
                   GammaText(report.gammas.at(index)));
}

QString SpanText(double span) {
    return u"±%1 %"_s.arg(Plain(span * 100));
}

Matches MatchesOf(const MatchingOutcome& outcome) {
    // Two arguments select a different overload, so this does not call itself; the outcome's chain
    // and notes play no part in the roots.
    return MatchesOf(outcome.network, outcome.matched);
}

std::optional<double> WholeNumber(QStringView text) {
    static const QRegularExpression Number(
        uR"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$)"_s);
    // ReadNumber may accept a leading part of a text, so the anchored pattern decides first. "5.",
    // ".5" and "1e-3" pass, while an empty text, "1,5" and a lone sign give no value.
    if (!Number.match(text).hasMatch()) {
        return std::nullopt;
    }
    // The grammar is the one ReadNumber reads in full, so its value is the whole text's.
    return ReadNumber(text);
}

QString HoverText(const AnalysisReport& report, double fMHz) {
    const std::vector<Reflection>& sweep = report.record.sweep;
    if (sweep.empty()) {
        return {};
    }
    // The reference stays valid because the sweep belongs to the caller's report, and the index is
    // valid because the empty case has returned already.
    const Reflection& r = sweep[NearestPoint(sweep, fMHz)];
    const QString f = u"f = %1 MHz: "_s.arg(FixedText(r.fMHz, MHzDecimals(report.record.fHigh)));
    if (!r.defined()) {
        return f + u"risposta non definita"_s;
    }
    return f + u"perdita di ritorno %1, perdita di disadattamento %2 dB"_s.arg(
                   DbText(r.returnLossDb), FixedText(r.mismatchLossDb, 3));
}

QString PositionText(const QString& trimmer, double value,
                     const std::optional<TrimmerRange>& range) {
    if (!range) {
        return u"%1: nessuna corsa indicata"_s.arg(trimmer);
    }
    const QString head = u"%1 = %2 pF, corsa %3–%4 pF: "_s.arg(
        trimmer, Plain(value), Plain(range->min), Plain(range->max));
    // PositionInRange decides which side value lies on; the switch picks the wording and reads
    // percent for a value inside or outsideBy for one outside.
    const TravelPosition position = PositionInRange(value, range->min, range->max);
    switch (position.where) {
    case TravelPosition::Inside:
        return head + u"al %1 % della corsa"_s.arg(FixedText(position.percent, 1));
    case TravelPosition::Below:
        return head + u"fuori, %1 pF sotto il minimo"_s.arg(Plain(position.outsideBy));
    case TravelPosition::Above:
        return head + u"fuori, %1 pF sopra il massimo"_s.arg(Plain(position.outsideBy));
    }
    // Reached only if where holds none of the listed values; the trimmer's value and range are
    // then still stated.
    return head;
}

} // namespace tarvosel
