#include "ui/analysisreport.h"

#include "fieldtext/fieldtext.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace tarvosel {
namespace {

using namespace Qt::StringLiterals;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Six significant digits of the design frequency: enough to tell band edges apart at +-5 %.
int MHzDecimals(double f) {
    const double magnitude = std::floor(std::log10(std::abs(f)));
    return std::isfinite(magnitude) ? std::clamp(5 - int(magnitude), 0, 9) : 3;
}

QString Plain(double value) {
    return QString::number(value, 'g', 6);
}

QString SignedPercent(double value) {
    return (value >= 0 ? u"+"_s : QString()) + FixedText(value, 2) + u" %"_s;
}

// "32.635 MHz, 6.94 %", each "≥" when the band runs past the span.
QString BandWidthText(const Band& band, double f) {
    const QString atLeast = band.lowOpen || band.highOpen ? u"≥ "_s : QString();
    const double width = band.highMHz - band.lowMHz;
    return u"%1%2 MHz, %1%3 %"_s.arg(atLeast, FixedText(width, MHzDecimals(f)),
                                     FixedText(width / f * 100, 2));
}

QString HeaderText(const Design& d, Root root) {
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
          << (root == Root::First
                  ? u"C1 %1 pF, C2 %2 pF"_s.arg(ResultText(d.C1), ResultText(d.C2))
                  : u"secondo adattamento: C1 %1 pF, C2 %2 pF"_s.arg(Plain(d.C1), Plain(d.C2)));
    return parts.join(u" · "_s);
}

QString ToleranceText(const Design& design, Trimmer trimmer) {
    const double tolerance =
        TrimmerTolerance(design, trimmer, ToleranceThresholdDb, ToleranceLimit);
    const QString which = trimmer == Trimmer::C1 ? u"C1 (C2 fisso)"_s : u"C2 (C1 fisso)"_s;
    const QString amount = tolerance >= ToleranceLimit
                               ? u"almeno ±%1 %"_s.arg(FixedText(ToleranceLimit * 100, 0))
                               : u"±%1 %"_s.arg(FixedText(tolerance * 100, 2));
    return u"%1: %2 con perdita di ritorno ≥ %3 dB"_s.arg(which, amount,
                                                          FixedText(ToleranceThresholdDb, 0));
}

// The main window shows four digits; a user who sets the trimmers from them gets this.
QString ShownDigitsText(const Design& design) {
    Design shown = design;
    shown.C1 = ReadNumber(ResultText(design.C1));
    shown.C2 = ReadNumber(ResultText(design.C2));
    const Reflection r = ResponseAt(shown, design.f);
    return u"Perdita di ritorno a f con C1 = %1 pF e C2 = %2 pF, come mostrati: %3"_s.arg(
        ResultText(shown.C1), ResultText(shown.C2),
        r.defined() ? DbText(r.returnLossDb) : u"non definita"_s);
}

// 1, 2 or 5 times a power of ten, at least 1 dB.
double RoundTop(double value) {
    if (!(value > 1)) {
        return 1;
    }
    const double decade = std::pow(10, std::floor(std::log10(value)));
    for (double step : {1.0, 2.0, 5.0, 10.0}) {
        if (value <= step * decade) {
            return step * decade;
        }
    }
    return 10 * decade;
}

} // namespace

QString FixedText(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QString DbText(double db) {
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
    const QString high = band.highOpen ? u"≥ "_s : QString();
    const int decimals = MHzDecimals(f);
    QString text = low + FixedText(band.lowMHz, decimals) + u" – "_s + high +
                   FixedText(band.highMHz, decimals) + u" MHz"_s;
    text += u", da %1 a %2 di f (larghezza %3)"_s.arg(
        low + SignedPercent((band.lowMHz - f) / f * 100),
        high + SignedPercent((band.highMHz - f) / f * 100), BandWidthText(band, f));
    if (band.lowOpen || band.highOpen) {
        text += u"; continua oltre l'intervallo mostrato"_s;
    }
    return text;
}

AnalysisReport ReportFor(const Design& design, Root root, double span, double mapSpan) {
    AnalysisReport report;
    const Reflection atF = ResponseAt(design, design.f);
    if (!atF.defined()) {
        switch (atF.undefined) {
        case ResponseUndefined::SourceNotResistive:
            report.hint = u"A f la resistenza d'uscita di Q1 non è positiva: la rete non si può "
                          u"analizzare con onde di potenza."_s;
            break;
        case ResponseUndefined::LoadNotResistive:
            report.hint = u"A f la rete non presenta a Q1 una resistenza positiva: nessuna "
                          u"potenza raggiunge il carico."_s;
            break;
        default:
            report.hint = u"Con questi valori la risposta della rete a f non è definita: non "
                          u"c'è nulla da analizzare."_s;
        }
        return report;
    }
    report.defined = true;
    report.atF = atF;
    report.header = HeaderText(design, root);

    report.fLow = design.f * (1 - span);
    report.fHigh = design.f * (1 + span);
    report.sweep = Sweep(design, report.fLow, report.fHigh, SweepPoints);
    int undefinedPoints = 0;
    double mismatchTop = 0;
    for (const Reflection& r : report.sweep) {
        if (!r.defined()) {
            ++undefinedPoints;
            report.returnLoss.emplace_back(r.fMHz, NaN);
            report.mismatchLoss.emplace_back(r.fMHz, NaN);
            report.gammas.emplace_back(NaN, NaN);
            continue;
        }
        report.returnLoss.emplace_back(r.fMHz, r.returnLossDb);
        report.mismatchLoss.emplace_back(r.fMHz, r.mismatchLossDb);
        report.gammas.emplace_back(r.gammaRe, r.gammaIm);
        mismatchTop = std::max(mismatchTop, r.mismatchLossDb);
    }
    report.mismatchTopDb = RoundTop(mismatchTop);
    report.band10 = BandAbove(report.sweep, design.f, 10);
    report.band20 = BandAbove(report.sweep, design.f, 20);
    report.band10Text = BandText(report.band10, design.f, 10);
    report.band20Text = BandText(report.band20, design.f, 20);

    report.map = TrimmerMap(design, mapSpan, MapSide).returnLossDb;
    report.c1Low = design.C1 * (1 - mapSpan);
    report.c1High = design.C1 * (1 + mapSpan);
    report.c2Low = design.C2 * (1 - mapSpan);
    report.c2High = design.C2 * (1 + mapSpan);
    const auto mapGaps = std::count_if(report.map.begin(), report.map.end(),
                                       [](double v) { return !std::isfinite(v); });
    if (undefinedPoints > 0 || mapGaps > 0) {
        QStringList where;
        if (undefinedPoints > 0) {
            where << u"in %1 frequenze su %2"_s.arg(undefinedPoints).arg(SweepPoints);
        }
        if (mapGaps > 0) {
            where << u"in %1 punti della mappa"_s.arg(mapGaps);
        }
        report.undefinedText =
            u"La risposta non è definita %1 (resistenza della sorgente non positiva, un "
            u"divisore nullo o valori fuori scala): lì le figure restano vuote."_s.arg(
                where.join(u" e "_s));
    }

    report.c1ToleranceText = ToleranceText(design, Trimmer::C1);
    report.c2ToleranceText = ToleranceText(design, Trimmer::C2);
    if (root == Root::First) {
        report.shownDigitsText = ShownDigitsText(design);
    }
    return report;
}

QString SpanText(double span) {
    return u"±%1 %"_s.arg(Plain(span * 100));
}

std::size_t FittedMapSpan(const Design& design) {
    const double tolerance =
        std::max(TrimmerTolerance(design, Trimmer::C1, ToleranceThresholdDb, ToleranceLimit),
                 TrimmerTolerance(design, Trimmer::C2, ToleranceThresholdDb, ToleranceLimit));
    for (std::size_t i = MapSpans.size(); i-- > 0;) {
        if (MapSpans[i] <= 5 * tolerance) {
            return i;
        }
    }
    return 0;
}

Matches MatchesOf(const MatchingOutcome& outcome) {
    Matches matches;
    const Design& n = outcome.network;
    if (outcome.matched) {
        matches.first = n;
    }
    const MatchResult second = SecondMatch(n.q1, n.Lpar, n.f, n.rfc, n.C, n.L, n.Rin, n.Xin);
    if (second.done()) {
        matches.second = DesignOf(n.q1, n.Lpar, n.f, n.rfc, n.C, n.L, n.Rin, n.Xin, second);
    }
    return matches;
}

QString MatchSummary(Root root, const std::optional<Design>& design, double span) {
    if (root == Root::First && !design) {
        return u"Primo adattamento: nessuno, la finestra principale non ne ha trovato."_s;
    }
    if (!design) {
        return u"Secondo adattamento: nessuno, C1 o C2 non verrebbe positivo."_s;
    }
    const QString trimmers =
        root == Root::First
            ? u"Primo adattamento, quello della finestra principale: C1 %1 pF, C2 %2 pF"_s.arg(
                  ResultText(design->C1), ResultText(design->C2))
            : u"Secondo adattamento: C1 %1 pF, C2 %2 pF"_s.arg(Plain(design->C1),
                                                               Plain(design->C2));
    const std::vector<Reflection> sweep =
        Sweep(*design, design->f * (1 - span), design->f * (1 + span), SweepPoints);
    QStringList widths;
    for (const double threshold : {10.0, 20.0}) {
        const Band band = BandAbove(sweep, design->f, threshold);
        widths << u"a %1 dB %2"_s.arg(FixedText(threshold, 0), band.found
                                                                   ? BandWidthText(band, design->f)
                                                                   : u"nessuna banda"_s);
    }
    return trimmers + u"; larghezza di banda "_s + widths.join(u"; "_s) + u"."_s;
}

std::optional<double> WholeNumber(QStringView text) {
    static const QRegularExpression Number(
        uR"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$)"_s);
    if (!Number.match(text).hasMatch()) {
        return std::nullopt;
    }
    // The grammar is the one ReadNumber reads in full, so its value is the whole text's.
    return ReadNumber(text);
}

QString HoverText(const AnalysisReport& report, double fMHz) {
    if (report.sweep.empty() || !(report.fHigh > report.fLow)) {
        return {};
    }
    // The first point at or above fMHz, or the one before it when that is nearer.
    const auto above =
        std::lower_bound(report.sweep.begin(), report.sweep.end(), fMHz,
                         [](const Reflection& point, double f) { return point.fMHz < f; });
    auto nearest = above == report.sweep.end() ? above - 1 : above;
    if (nearest != report.sweep.begin() && fMHz - (nearest - 1)->fMHz <= nearest->fMHz - fMHz) {
        --nearest;
    }
    const Reflection& r = *nearest;
    const QString f = u"f = %1 MHz: "_s.arg(FixedText(r.fMHz, MHzDecimals(report.fHigh)));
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
    const QString head = u"%1 = %2 pF, corsa %3 – %4 pF: "_s.arg(
        trimmer, Plain(value), Plain(range->min), Plain(range->max));
    const TravelPosition position = PositionInRange(value, range->min, range->max);
    switch (position.where) {
    case TravelPosition::Inside:
        return head + u"al %1 % della corsa"_s.arg(FixedText(position.percent, 1));
    case TravelPosition::Below:
        return head + u"fuori, %1 pF sotto il minimo"_s.arg(Plain(position.outsideBy));
    case TravelPosition::Above:
        return head + u"fuori, %1 pF sopra il massimo"_s.arg(Plain(position.outsideBy));
    }
    return head;
}

} // namespace tarvosel
