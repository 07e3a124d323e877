#pragma once

#include "calc/analysis.h"
#include "calc/circuit.h"
#include "calc/eseries.h"
#include "calc/lossy.h"
#include "calc/response.h"
#include "calc/yield.h"
#include "design/standardrecord.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// One evaluation of a matched design: every figure the window, its panels, the exports and the
// command line show of it, computed once and then only rendered. Plain C++.

namespace tarvosel {

struct ChainRecord; // design/chainrecord.h
struct NoiseRecord; // design/noiserecord.h

inline constexpr int SweepPoints = AnalysisOptions{}.basePoints; // the netlist's sweep
inline constexpr int MapSide = AnalysisOptions{}.mapSide;
inline constexpr double ToleranceLimit = AnalysisOptions{}.toleranceLimit; // the largest map span

// The spans offered, as fractions (0.2 for +-20 %): around f for the band, around C1 and C2 for
// the map, whose smallest ones fit the narrowest matches.
inline constexpr std::array FrequencySpans{0.05, 0.10, 0.20, 0.50};
inline constexpr std::size_t DefaultFrequencySpan = 2;
inline constexpr std::array MapSpans{0.001, 0.002, 0.005, 0.05, 0.10, 0.20, 0.50};
static_assert(MapSpans.back() == ToleranceLimit);

// The two roots of the match: the main window's, and the second one (XA = +sqrt(T)) wherever
// its C1 and C2 are both positive, which the main window never shows. The first is there also
// where the main window refuses it for XB > 0 though its C2 is a capacitor (firstRefused).
enum class Root { First, Second };
struct Matches {
    std::optional<Design> first, second;
    bool firstRefused = false;
    const std::optional<Design>& of(Root root) const {
        return root == Root::First ? first : second;
    }
};
// Every Q 0: ideal parts.
bool IsIdeal(const PartQ& q);

// Both roots of a network whose C1 and C2 are the main window's (matched) or nothing; each root
// keeps the network's sampled impedances.
Matches MatchesOf(const Design& network, bool matched);
// The same from the roots as MatchRoots reports them for the network.
Matches MatchesOf(const Design& network, bool matched, std::span<const RootReport> roots);

// The matches as the window shows them with the parts' losses: each with the losses and C1, C2
// turned to its own lossy match, the first to the lossy solve's (which follows the first ideal
// match), the second to the other lossy root where it is one. Ideal parts leave them as they
// are.
Matches AsBuilt(const Matches& ideal, const PartQ& q);

// The map's excursion that shows a design's contours apart: the largest offered that is at most
// five times the larger 20 dB tolerance of the two trimmers, else the smallest. An index into
// MapSpans.
std::size_t FittedMapSpan(const Design& design);

// What an evaluation analyses: which root, over which spans; analysis false leaves the sweep,
// bands, map and tolerances out (a caller that shows none of them), and the response at f
// but for held trimmers.
struct RecordScope {
    Root root = Root::First;
    double span = FrequencySpans[DefaultFrequencySpan];
    double mapSpan = 0.2;
    int mapSide = MapSide;
    bool analysis = true;
    bool idealSweep = true; // with lossy figures, the ideal parts' response beside them
    // The map around these trimmers (C1, C2 in pF) rather than the analysed root's: a drag of
    // the trimmers moves the cross over a map that stays put.
    std::optional<std::array<double, 2>> mapCentre{};
};

// What one evaluation is asked: the design as the main window matched it, the parts as built,
// what the figures take and what besides.
struct EvaluationInput {
    Design network{};     // the match's inputs and sampled impedances; C1, C2 the main window's
    bool matched = false; // whether the main window found the first root
    // The network's roots as MatchRoots reports them, where the caller has them already.
    std::optional<std::span<const RootReport>> roots{};
    PartQ q{}; // the real parts' Q (0: ideal)
    SelfResonance srf{};
    bool asBuilt = false; // the figures take the losses (and the lossy match's trimmers)
    // Trimmers set by hand: the board at them, with the losses, not re-solved.
    std::optional<std::array<double, 2>> held{};
    RecordScope scope{};
    bool lossy = false;              // the lossy network at f
    std::optional<ESeries> series{}; // the standard values
};

// One root's figures that are not the one analysed: its bands, found as the analysis finds its
// own.
Bands BandsOf(const Design& design, double span);

struct DesignRecord {
    Matches ideal;       // the main window's roots, ideal parts
    Matches built;       // the board as built: the losses, the lossy match or the held trimmers
    Matches figures;     // what every figure takes: built, or the ideal parts'
    RecordScope scope{}; // what was analysed: the root, the spans
    bool held = false;   // the first root's trimmers were set by hand, not solved
    std::optional<Design> design;  // the root analysed, of figures; none where it does not exist
    std::optional<Reflection> atF; // its response at f, where computed
    // Only where asked and the response at f has a value: sweep, bands, map and tolerances.
    AnalysisRecord analysis;
    std::array<Bands, 2> bands{}; // per Root
    // Where the figures have losses: the main window's root with ideal parts over the same band,
    // SweepPoints even points, for the faint curves beside.
    std::vector<Reflection> idealSweep;
    // The first root at C1 and C2 as the main window's four digits show them, and its response.
    std::optional<Design> shown;
    Reflection shownAtF{};
    std::optional<LossyAnalysis> lossy;       // when asked and the parts are not ideal
    std::optional<StandardRecord> standard;   // over scope.span
    std::shared_ptr<const NoiseRecord> noise; // where Q2's file has noise data
    std::optional<YieldResult> yield;         // when asked: EvaluateYield (design/yieldrecord.h)
    // Where a transistor comes from a file: the chain and its stability.
    std::shared_ptr<const ChainRecord> chain;

    bool defined() const { return design && atF && atF->defined(); }
};

DesignRecord EvaluateDesign(const EvaluationInput& input);

// The lossy network at f and the standard values of a record (their bands over its scope's
// span), of the network as the main window matched it with the real parts (losses and the chokes'
// resonances, as the roots as built have them): the parts' own trimmers are what these figures
// re-solve, never an input.
void EvaluateParts(DesignRecord& record, const Design& network, const PartQ& q,
                   const SelfResonance& srf, bool lossy, std::optional<ESeries> series);

// The roots as built: each with the losses and its own lossy match (the chokes' resonances put
// in after it), or the board at the held trimmers.
Matches BuiltMatches(const Matches& ideal, const EvaluationInput& input);

// The same for roots the figures take as they are, as a panel that tries its own trimmers has
// them.
DesignRecord EvaluateBuilt(const Matches& figures, const Matches& ideal, const RecordScope& scope);

} // namespace tarvosel
