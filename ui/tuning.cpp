/*
 * Turns one position of the live tuner into figures and Italian texts, with no widgets involved.
 * AnalyseTuned is the main path: it builds an evaluation input from the request, finds the two
 * matching roots, places the trimmers, evaluates the design and, where files are given, the chain,
 * then words the outcome as header, lines and alert. The row table and the part-to-field switch
 * serve the sliders on one side and the texts written back to the project on the other. Nothing
 * here keeps state between calls, so a result depends on its request alone.
 */
#include "ui/tuning.h"

#include "calc/circuit.h"
#include "calc/response.h"
#include "calc/tuning.h"
#include "design/chainrecord.h"
#include "design/noiserecord.h"
#include "fieldtext/fieldtext.h"
#include "touchstone/chainnoise.h"
#include "touchstone/interstage.h"
#include "touchstone/noise.h"
#include "touchstone/stability.h"
#include "ui/analysisreport.h"
#include "ui/partspanel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace tarvosel {

using namespace Qt::StringLiterals;

namespace {

// clang-format off
constexpr std::array<TunedPartRow, 16> Rows{{
    {TunedPart::Rfc,   u"rfc",        u"nH", false, true,  Input::Rfc,        -1},
    {TunedPart::L,     u"L",          u"nH", false, true,  Input::L,          -1},
    {TunedPart::C,     u"C",          u"pF", false, true,  Input::C,          -1},
    {TunedPart::Lpar,  u"Lpar",       u"nH", false, false, Input::Lpar,       -1},
    {TunedPart::RL,    u"RL di Q1",   u"Ω",  false, false, std::nullopt,      -1},
    {TunedPart::CL,    u"CL di Q1",   u"pF", false, false, Input::CL,         -1},
    {TunedPart::Ls,    u"Ls di Q1",   u"nH", false, false, Input::Ls,         -1},
    {TunedPart::XL,    u"XL di Q1",   u"Ω",  true,  false, Input::XL,         -1},
    {TunedPart::Rin,   u"Rin di Q2",  u"Ω",  false, false, Input::Rin,        -1},
    {TunedPart::Xin,   u"Xin di Q2",  u"Ω",  true,  false, Input::Xin,        -1},
    {TunedPart::QRfc,  u"Q di rfc",   u"",   false, false, std::nullopt,      0},
    {TunedPart::QL,    u"Q di L",     u"",   false, false, std::nullopt,      1},
    {TunedPart::QC,    u"Q di C",     u"",   false, false, std::nullopt,      2},
    {TunedPart::QC1,   u"Q di C1",    u"",   false, false, std::nullopt,      3},
    {TunedPart::QC2,   u"Q di C2",    u"",   false, false, std::nullopt,      4},
    {TunedPart::QLpar, u"Q di Lpar",  u"",   false, false, std::nullopt,      5},
}};
// clang-format on

double* PartField(Design& d, TunedPart part) {
    // The one mapping from part to field, shared by reading and writing. A new TunedPart needs its
    // own case here, or it would read and write rfc. The pointer is into d and lasts no longer
    // than d does.
    switch (part) {
    case TunedPart::Rfc:
        return &d.rfc;
    case TunedPart::L:
        return &d.L;
    case TunedPart::C:
        return &d.C;
    case TunedPart::Lpar:
        return &d.Lpar;
    case TunedPart::RL:
        return &d.q1.RL;
    case TunedPart::CL:
        return &d.q1.CL;
    case TunedPart::Ls:
        return &d.q1.Ls;
    case TunedPart::XL:
        return &d.q1.XL;
    case TunedPart::Rin:
        return &d.Rin;
    case TunedPart::Xin:
        return &d.Xin;
    case TunedPart::QRfc:
        return &d.losses.rfc;
    case TunedPart::QL:
        return &d.losses.L;
    case TunedPart::QC:
        return &d.losses.C;
    case TunedPart::QC1:
        return &d.losses.C1;
    case TunedPart::QC2:
        return &d.losses.C2;
    case TunedPart::QLpar:
        return &d.losses.Lpar;
    }
    return &d.rfc;
}

// Index 0 is the first root and 1 the second, as in TunedAnalysis::roots and rootsInDesign. The
// names open a root's line; the subjects, with their article, stand inside an alert's sentence.
const std::array<QString, 2> RootNames{u"Primo adattamento"_s, u"Secondo adattamento"_s};
const std::array<QString, 2> RootSubjects{u"il primo adattamento"_s, u"il secondo adattamento"_s};
const std::array<QString, 2> TrimmerNames{u"C1"_s, u"C2"_s};

// A trimmer without a range counts as inside, so it can never raise the alert about leaving its
// travel.
bool Inside(double value, const std::optional<TrimmerRange>& range) {
    return !range || PositionInRange(value, range->min, range->max).where == TravelPosition::Inside;
}

QString Six(double v) {
    return QString::fromStdString(SixDigits(v));
}

// The copy's parts as the window's record takes a design: the network with ideal parts at the
// main window's match, the losses and the chokes' resonances as built, the figures the window's.
EvaluationInput TunedInput(const Design& parts, const TuneRequest& request) {
    const Design& d = parts;
    const MatchResult match = MatchC1C2(d.q1, d.Lpar, d.f, d.rfc, d.C, d.L, d.Rin, d.Xin);
    // The trimmers in parts are replaced by the match, so the copy's own C1 and C2 do not reach
    // the evaluation from here; AnalyseTuned passes them through held when they matter. Losses and
    // resonances are cleared from the network because they travel separately in q and srf, next to
    // asBuilt.
    Design network = parts;
    network.C1 = match.C1;
    network.C2 = match.C2;
    network.losses = {};
    network.srf = {};
    return {.network = network,
            .matched = match.done(),
            .q = parts.losses,
            .srf = parts.srf,
            .asBuilt = true,
            .scope = {.root = request.root,
                      .span = request.choices.span,
                      .mapSpan = request.choices.mapSpan,
                      .idealSweep = false,
                      .mapCentre = {{request.mapCentreC1, request.mapCentreC2}}}};
}

// The chain Q1 – copy – Q2 at the copy's trimmers, as the window's record has its chain and its
// noise: the gain at f, the noise figure where Q2's file gives noise, the stability at the files'
// frequencies and, once a drag is over, over the whole travel (a grid of checks is no step's
// work). The stabilizers, which no line states, are left out.
void EvaluateChainParts(DesignRecord& record, const ChainInputs& in, const TuneRequest& request) {
    // Without a design, or unless both files are two-ports, the record keeps no chain and no
    // noise, and ChainLines then returns an empty list.
    const NetworkData *q1 = in.q1.get(), *q2 = in.q2.get();
    if (!record.design || !q1 || !q2 || q1->ports != 2 || q2->ports != 2) {
        return;
    }
    const Design& d = *record.design;
    record.chain = std::make_shared<const ChainRecord>(EvaluateChain(
        in, d,
        {.travel = request.released ? request.ranges : std::array<std::optional<Travel>, 2>{},
         .threads = 1,
         .cures = false}));
    if (!q2->noise.empty()) {
        record.noise =
            std::make_shared<const NoiseRecord>(EvaluateNoise(d, NoiseDevicesOf(in), std::nullopt));
    }
}

QStringList ChainLines(const DesignRecord& record) {
    QStringList lines;
    if (!record.chain) {
        return lines;
    }
    const ChainRecord& chain = *record.chain;
    lines << (chain.atF.ok
                  ? u"GT della catena a f (%1): %2 dB"_s.arg(TunedLabel, Six(Db(chain.atF.gtChain)))
                  : u"A f la catena non ha un valore (f fuori dalla banda di un file)."_s);
    if (record.noise && record.noise->ok()) {
        lines << u"Cifra di rumore a f (%1): %2 dB"_s.arg(
            TunedLabel, Six(NoiseFigureDb(record.noise->atF.factor())));
    }
    if (chain.check.checked) {
        lines << u"Stabilità della catena (%1): "_s.arg(TunedLabel) +
                     QString::fromStdString(ChainCheckVerdict(chain.check));
    }
    // The region is there only if a travel check was made, so this line is missing while a drag
    // goes on. The clause on 20 dB is added only when twentyDbInside holds an answer; an empty one
    // is left unsaid rather than read as a no.
    if (const std::optional<TravelRegion>& region = chain.region; region && region->checked) {
        QString line = region->allStable
                           ? u"Sulla corsa dei compensatori la catena è stabile ovunque"_s
                           : u"Sulla corsa dei compensatori la catena non è stabile ovunque"_s;
        if (region->twentyDbInside) {
            line += *region->twentyDbInside
                        ? u"; le regolazioni con perdita di ritorno ≥ 20 dB sono stabili"_s
                        : u"; non tutte le regolazioni con perdita di ritorno ≥ 20 dB sono "
                          u"stabili"_s;
        }
        lines << line + u" (%1)."_s.arg(TunedLabel);
    }
    return lines;
}

} // namespace

std::span<const TunedPartRow> TunedPartRows() {
    return Rows;
}

// Q1's load parts depend on the model: RL, CL and Ls for the parallel one, RL and XL otherwise,
// and none of them when q1Output is set. A Q of zero means not given, so it has no row to tune.
// The default covers rfc, L, C and Lpar, which a design always has.
bool HasPart(const Design& d, TunedPart part) {
    const bool parallel = d.q1.model == Q1Model::Parallel;
    switch (part) {
    case TunedPart::RL:
        return !d.q1Output;
    case TunedPart::CL:
    case TunedPart::Ls:
        return !d.q1Output && parallel;
    case TunedPart::XL:
        return !d.q1Output && !parallel;
    case TunedPart::Rin:
    case TunedPart::Xin:
        return !d.q2Input;
    case TunedPart::QRfc:
    case TunedPart::QL:
    case TunedPart::QC:
    case TunedPart::QC1:
    case TunedPart::QC2:
    case TunedPart::QLpar:
        return PartValue(d, part) != 0;
    default:
        return true;
    }
}

// PartField needs a design it may write to, so the value is read through a local copy and the
// caller's design stays const.
double PartValue(const Design& design, TunedPart part) {
    Design copy = design;
    return *PartField(copy, part);
}

void SetPartValue(Design& design, TunedPart part, double value) {
    *PartField(design, part) = value;
}

QString PartText(double value) {
    return Six(value);
}

// Goes through the very text that is written to the box, so a snapped slider value and the applied
// one cannot differ by rounding.
double SnappedValue(double value) {
    return ReadNumber(PartText(value));
}

// No part means a trimmer, hence pF. The search result is used without a check against the end, so
// every TunedPart must have its row in the table.
QString SliderRangeText(std::optional<TunedPart> part, PartRange range, bool travel) {
    QStringView unit = u"pF";
    if (part) {
        const auto rows = TunedPartRows();
        unit = std::find_if(rows.begin(), rows.end(), [&](const TunedPartRow& row) {
                   return row.part == *part;
               })->unit;
    }
    const QString text =
        (travel ? u"corsa da %1 a %2"_s : u"da %1 a %2"_s).arg(Six(range.low), Six(range.high));
    return unit.isEmpty() ? QString(u"Q "_s + text) : QString(text + u" "_s + unit.toString());
}

PartRange RangeAround(double value, double fraction, bool signedValue) {
    const double reach = value == 0 ? 1 : std::fabs(value) * fraction;
    PartRange range{value - reach, value + reach};
    if (!signedValue) {
        range.low = std::max(range.low, value == 0 ? 0.0 : value * 1e-3);
    }
    return range;
}

TunedAnalysis AnalyseTuned(const TuneRequest& request) {
    TunedAnalysis out;
    out.sequence = request.sequence;
    out.released = request.released;
    Design parts = request.parts;
    EvaluationInput in = TunedInput(parts, request);
    // The roots are worked out before any trimmer is held, so their lines and alerts tell where
    // the match lies, not where the trimmers stand.
    const Matches roots = BuiltMatches(MatchesOf(in.network, in.matched), in);
    out.roots = {roots.first, roots.second};

    if (request.presented) {
        const std::vector<TrimmerSetting> settings =
            TrimmersPresentingToQ1(parts, *request.presented);
        // With no solution parts keeps the request's C1 and C2 and only the text changes.
        // Otherwise the first setting is taken, and it reaches the evaluation through held, thus
        // only in Held mode.
        if (settings.empty()) {
            out.presentedText = u"Nessuna coppia di C1 e C2 positivi presenta a Q1 questa "
                                u"impedenza: i compensatori restano dove sono."_s;
        } else {
            parts.C1 = settings.front().C1;
            parts.C2 = settings.front().C2;
            out.presentedText =
                u"ZL a f raggiunta con C1 = %1 pF, C2 = %2 pF"_s.arg(Six(parts.C1), Six(parts.C2));
        }
    }
    if (request.mode == TrimmerMode::Held) {
        // In Held mode the root the request follows is ignored. The comparison below is exact:
        // with the first root at 1.2 and 3.4 pF, trimmers at the same two numbers leave held
        // empty, and 1.3 and 3.4 fill it.
        in.scope.root = Root::First;
        // Held where the first root as built puts them, the board is that root and says so.
        if (!roots.first || roots.first->C1 != parts.C1 || roots.first->C2 != parts.C2) {
            in.held = {{parts.C1, parts.C2}};
        }
    }
    auto record = std::make_shared<DesignRecord>(EvaluateDesign(in));
    if (request.chain) {
        EvaluateChainParts(*record, *request.chain, request);
    }
    // The design and the chain's lines are taken from the record first, because ReportOf is then
    // given the record by move and the pointer is empty afterwards.
    out.design = record->design;
    out.chainLines = ChainLines(*record);
    if (out.design) {
        out.report = ReportOf(std::move(record), request.choices.reference);
    }
    out.header =
        u"Progetto %1: "_s.arg(TunedLabel) +
        (out.design && out.report.defined ? out.report.header : u"nessuna rete da analizzare"_s);

    QStringList alerts;
    for (std::size_t r = 0; r < out.roots.size(); ++r) {
        const std::optional<Design>& d = out.roots[r];
        if (!d) {
            out.rootLines << RootNames[r] + u": nessuno per questi valori"_s;
            // A root the design never had gets its line but no alert, since nothing was lost by
            // tuning. The same test guards the travel alert below.
            if (request.rootsInDesign[r]) {
                alerts << RootSubjects[r] + u" è scomparso: nessuna rete per questi valori"_s;
            }
            continue;
        }
        out.rootLines << RootNames[r] + u": "_s +
                             PositionText(TrimmerNames[0], d->C1, request.ranges[0]) + u"; "_s +
                             PositionText(TrimmerNames[1], d->C2, request.ranges[1]);
        QStringList outside;
        for (std::size_t t = 0; t < 2; ++t) {
            if (!Inside(t == 0 ? d->C1 : d->C2, request.ranges[t])) {
                outside << TrimmerNames[t];
            }
        }
        // Both trimmers of a root share one alert: with C1 and C2 outside, the join gives "C1 e di
        // C2".
        if (!outside.isEmpty() && request.rootsInDesign[r]) {
            alerts << RootSubjects[r] + u" è uscito dalla corsa di "_s + outside.join(u" e di "_s);
        }
    }
    if (!alerts.isEmpty()) {
        out.alert = u"Attenzione: "_s + alerts.join(u"; "_s) + u"."_s;
    }
    return out;
}

AppliedTexts TextsToApply(const Design& design, const Design& tuned) {
    AppliedTexts texts;
    for (const TunedPartRow& row : Rows) {
        const double value = PartValue(tuned, row.part);
        // The comparison is exact, so an untouched part yields no text and its box is left as it
        // was. Trimmer positions have no row in the table and are therefore not among the texts.
        if (!HasPart(design, row.part) || value == PartValue(design, row.part)) {
            continue;
        }
        std::optional<Input> box = row.box;
        // RL has neither a box nor a Q index in the table, because its box depends on Q1's model;
        // without this choice a moved RL would be dropped silently.
        if (row.part == TunedPart::RL) {
            box = design.q1.model == Q1Model::Parallel ? Input::RLParallel : Input::RLSeries;
        }
        if (box) {
            texts.boxes.emplace_back(*box, PartText(value));
        } else if (row.qBox >= 0) {
            texts.qBoxes.emplace_back(row.qBox, PartText(value));
        }
    }
    return texts;
}

} // namespace tarvosel
