/*
 * Turns a network into a DesignRecord. EvaluateDesign finds the ideal roots, builds them with
 * losses, resonances or held trimmers, picks which of the two sets the figures take, and passes
 * the record to AnalyseFigures for the chosen root's response, sweep, map and bands. EvaluateParts
 * then adds the lossy network and the standard values. EvaluateBuilt enters halfway, with roots
 * its caller already has. The order matters: the figures must be set before the analysis, and the
 * analysis stores the scope that EvaluateParts reads.
 */
#include "design/record.h"

#include "calc/circuit.h"
#include "fieldtext/number.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace tarvosel {

// The comparison is exact because 0 is the mark of an ideal part: any other Q, however small,
// counts as a loss.
bool IsIdeal(const PartQ& q) {
    return q.rfc == 0 && q.L == 0 && q.C == 0 && q.C1 == 0 && q.C2 == 0 && q.Lpar == 0;
}

Matches MatchesOf(const Design& n, bool matched) {
    return MatchesOf(n, matched, MatchRoots(n.q1, n.Lpar, n.f, n.rfc, n.C, n.L, n.Rin, n.Xin));
}

Matches MatchesOf(const Design& n, bool matched, std::span<const RootReport> roots) {
    Matches matches;
    // A matched network is kept whole as the first root, so its C1 and C2 stay exactly the main
    // window's; the loop then skips the solver's own first root.
    if (matched) {
        matches.first = n;
    }
    for (const RootReport& root : roots) {
        const bool first = root.root == MatchRootChoice::First;
        if (root.status == RootStatus::NotRealisable || (first && matched)) {
            continue;
        }
        std::optional<Design>& into = first ? matches.first : matches.second;
        into = DesignOf(n.q1, n.Lpar, n.f, n.rfc, n.C, n.L, n.Rin, n.Xin,
                        {.outcome = Outcome::Done, .C1 = root.C1, .C2 = root.C2});
        // DesignOf is given only the plain inputs, so the sampled impedances have to be carried
        // over by hand.
        into->q1Output = n.q1Output;
        into->q2Input = n.q2Input;
        // Gets here with the first root only when the network is not matched, yet the root can be
        // realised.
        matches.firstRefused = matches.firstRefused || first;
    }
    return matches;
}

Matches AsBuilt(const Matches& ideal, const PartQ& q) {
    Matches built = ideal;
    if (IsIdeal(q)) {
        return built;
    }
    if (built.first) {
        // The losses go in before the retuning, which solves the design it is handed; the other
        // way round C1 and C2 would still be those of the lossless match.
        built.first->losses = q;
        built.first = Retuned(*built.first);
    }
    if (built.second) {
        built.second->losses = q;
        built.second = RetunedTo(*built.second, IdealRoot::Second);
    }
    return built;
}

std::size_t FittedMapSpan(const Design& design) {
    const double tolerance =
        std::max(TrimmerTolerance(design, Trimmer::C1, TrimmerToleranceDb, ToleranceLimit),
                 TrimmerTolerance(design, Trimmer::C2, TrimmerToleranceDb, ToleranceLimit));
    // Runs from the widest span down; testing before decrementing lets the unsigned index reach 0
    // without wrapping. A tolerance of 0.03 allows up to 0.15: 0.50 and 0.20 are too wide, 0.10
    // fits, and the result is 4.
    for (std::size_t i = MapSpans.size(); i-- > 0;) {
        if (MapSpans[i] <= 5 * tolerance) {
            return i;
        }
    }
    return 0;
}

Bands BandsOf(const Design& design, double span) {
    const AnalysisOptions options{.span = span};
    const SweepRange range = SweepRangeOf(design, span);
    // The sweep starts from the default base points of AnalysisOptions and all thresholds are read
    // from this one sweep.
    const std::vector<Reflection> sweep =
        AdaptiveSweep(design, range.fLow, range.fHigh, options.basePoints);
    Bands bands;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        bands[i] = BandOnResponse(design, sweep, BandThresholdsDb[i]);
    }
    return bands;
}

namespace {

// The chokes' resonances go with every root as built, before the lossy match: the trimmers are
// those the real parts call for, as the parts' panel solves them.
Matches WithSelfResonance(Matches matches, const SelfResonance& srf) {
    // Works on its own copy, so the caller's ideal roots stay without resonances.
    for (std::optional<Design>* d : {&matches.first, &matches.second}) {
        if (*d) {
            (*d)->srf = srf;
        }
    }
    return matches;
}

} // namespace

Matches BuiltMatches(const Matches& ideal, const EvaluationInput& in) {
    if (in.held) {
        // The board at the trimmers set: its own response, never another match's.
        Design board = in.network;
        // Starts from the network rather than from the ideal first root, so a board can be held at
        // its trimmers even where no first root exists.
        board.C1 = (*in.held)[0];
        board.C2 = (*in.held)[1];
        board.losses = in.q;
        board.srf = in.srf;
        return {.first = std::move(board), .second = ideal.second, .firstRefused = false};
    }
    return AsBuilt(WithSelfResonance(ideal, in.srf), in.q);
}

namespace {

// The analysis of figures' chosen root, into a record that holds the roots already.
void AnalyseFigures(DesignRecord& record, const RecordScope& scope, bool held) {
    record.scope = scope;
    record.design = record.figures.of(scope.root);
    // A line that asks for no figure still states the response at trimmers it holds.
    if (!record.design || !(scope.analysis || held)) {
        return;
    }
    const Design& design = *record.design;
    record.atF = ResponseAt(design, design.f);
    // Leaving here keeps the analysis empty; EvaluateNoise looks for that empty map to know that
    // it has no band or map to work over.
    if (!record.atF->defined() || !scope.analysis) {
        return;
    }
    // A centre equal to the design's own trimmers needs nothing special. Any other has its map
    // computed below in place of the analysis's, which is why Analyse is asked for side 0.
    const bool centred = scope.mapCentre &&
                         ((*scope.mapCentre)[0] != design.C1 || (*scope.mapCentre)[1] != design.C2);
    record.analysis = Analyse(
        design,
        {.span = scope.span, .mapSpan = scope.mapSpan, .mapSide = centred ? 0 : scope.mapSide});
    if (centred) {
        Design centre = design;
        centre.C1 = (*scope.mapCentre)[0];
        centre.C2 = (*scope.mapCentre)[1];
        record.analysis.map = TrimmerMap(centre, scope.mapSpan, scope.mapSide);
    }
    const AnalysisRecord& r = record.analysis;
    // The analysed root's bands come with its record, the other root's are found alike.
    const bool first = scope.root == Root::First;
    const std::optional<Design>& other = record.figures.first;
    // Always in the order first, second. With the first root analysed, the second's bands are
    // already in the record; with the second analysed, the first's are computed here, or left
    // empty where there is no such root.
    record.bands = {first ? r.bands : (other ? BandsOf(*other, scope.span) : Bands{}),
                    first ? r.second.bands : r.bands};
    if (scope.idealSweep && !IsIdeal(design.losses)) {
        // Swept over the analysis's own frequency limits, so both curves share an axis; nothing is
        // drawn up where the ideal root does not exist, as may happen with held trimmers.
        if (const std::optional<Design>& ideal = record.ideal.of(scope.root)) {
            Design d = *ideal;
            d.losses = {};
            record.idealSweep = Sweep(d, r.fLow, r.fHigh, SweepPoints);
        }
    }
    if (first) {
        // Only C1 and C2 change: losses, resonances and sampled impedances remain, so the
        // difference from atF comes from the rounding alone.
        Design shown = design;
        shown.C1 = FourDigitsValue(design.C1);
        shown.C2 = FourDigitsValue(design.C2);
        record.shownAtF = ResponseAt(shown, design.f);
        record.shown = shown;
    }
}

} // namespace

DesignRecord EvaluateBuilt(const Matches& figures, const Matches& ideal, const RecordScope& scope) {
    DesignRecord record;
    record.ideal = ideal;
    record.built = figures;
    record.figures = figures;
    // Passing false for held means that a scope without analysis gets no response at f either.
    AnalyseFigures(record, scope, false);
    return record;
}

DesignRecord EvaluateDesign(const EvaluationInput& in) {
    DesignRecord record;
    record.ideal =
        in.roots ? MatchesOf(in.network, in.matched, *in.roots) : MatchesOf(in.network, in.matched);
    record.built = BuiltMatches(record.ideal, in);
    // Ideal figures are of ideal parts: no losses and no chokes' resonances, as the window's choice
    // between ideal and real parts has them.
    record.figures = in.asBuilt || in.held ? record.built : record.ideal;
    record.held = in.held.has_value();
    AnalyseFigures(record, in.scope, record.held);
    // Must follow AnalyseFigures: the standard values' bands use record.scope.span, which is set
    // there.
    EvaluateParts(record, in.network, in.q, in.srf, in.lossy, in.series);
    return record;
}

void EvaluateParts(DesignRecord& record, const Design& network, const PartQ& q,
                   const SelfResonance& srf, bool lossy, std::optional<ESeries> series) {
    Design parts = network;
    parts.losses = q;
    parts.srf = srf;
    // Both are cleared first, so a call on an existing record that no longer asks for one of them
    // drops the old result.
    record.lossy.reset();
    record.standard.reset();
    if (lossy && !IsIdeal(q)) {
        record.lossy = AnalyseLossy(parts);
    }
    // Unlike the lossy network, the standard values are computed for ideal parts too.
    if (series) {
        record.standard = StandardRecordOf(parts, *series, record.scope.span);
    }
}

} // namespace tarvosel
