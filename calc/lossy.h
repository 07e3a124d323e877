#pragma once

#include "calc/eseries.h"
#include "calc/response.h"

#include <array>

// The network as built, with the losses of its parts (Design::losses): where the power goes,
// and C1 and C2 re-solved for it.

namespace tarvosel {

enum class LossyPart { Rfc, L, C, C1, C2, Lpar };
inline constexpr int LossyPartCount = 6;

// Where the power available from Q1 goes at one frequency. Fractions of the available power.
struct PowerBudget {
    ResponseUndefined undefined = ResponseUndefined::None; // as ResponseAt's, or Other when no
                                                           // power reaches Rin; the rest only
                                                           // meaningful when defined()
    double delivered = 0;        // into the network at Q1's port, 1 - |Gamma|^2
    double intoRin = 0;          // into Q2's Rin
    double mismatchLossDb = 0;   // -10 log10 delivered
    double networkLossDb = 0;    // -10 log10 (intoRin / delivered)
    double transducerLossDb = 0; // -10 log10 intoRin, the sum of the two
    std::array<double, LossyPartCount> lostPercent{}; // per LossyPart, % of the available power
    bool defined() const { return undefined == ResponseUndefined::None; }
};
PowerBudget PowerAt(const Design& design, double fMHz);

struct PartLoss {
    LossyPart part = LossyPart::Rfc;
    double percent = 0;
};
// The parts by the power they take, largest first; equal ones in LossyPart's order.
std::array<PartLoss, LossyPartCount> LargestFirst(const PowerBudget& budget);

// C1 and C2 for zero reflection at Q1's port on the lossy network (its conjugate match), found
// by following the ideal match while every 1/Q grows from 0 to its value.
enum class LossyMatchOutcome {
    Converged,     // the match continued from the ideal first match
    Vanished,      // that match was lost on the way; C1, C2 are another one (see from)
    NoExactMatch,  // no C1, C2 reflect nothing; C1, C2 reach the best return loss, see reason
    NoConvergence, // the iterations ran out before any of the above was settled
    Undefined,     // the network has no response at f (as ResponseAt), or no finite ideal match
};
// Where a lossy match came from: continued from one of the ideal matches, or found by the
// search for the least reflection when neither could be followed.
enum class IdealRoot { First, Second, Search };
enum class NoExactMatchReason {
    None,
    ChokeLoadsTooMuch, // rfc's loss alone takes more conductance than Q1's conjugate has
    MatchesVanish,     // the losses close both matches
    NoIdealMatch,      // neither ideal match exists to start from
};

struct LossyMatch {
    LossyMatchOutcome outcome = LossyMatchOutcome::NoConvergence;
    double idealC1 = 0, idealC2 = 0;   // pF, MatchC1C2 of the design's parts (0 without a match)
    IdealRoot from = IdealRoot::First; // Converged, Vanished: the ideal match followed
    double C1 = 0, C2 = 0;             // pF; Converged, Vanished, NoExactMatch
    double returnLossDb = 0;           // at C1, C2 with the losses, by ResponseAt; the same
    // Where the first match was lost: the fraction t of every 1/Q (0 when there was no ideal
    // first match). Vanished, and NoExactMatch for MatchesVanish.
    double vanishedAt = 0;
    NoExactMatchReason reason = NoExactMatchReason::None; // NoExactMatch only
    // NoExactMatch: the best lies at the edge of the search, C1 or C2 a factor
    // LossySearchRatio from the ideal match (towards an open or a short).
    bool atSearchEdge = false;
    int iterations = 0; // Newton iterations spent, at most LossyIterationLimit
};
inline constexpr double LossySearchRatio = 1e4;
inline constexpr int LossyIterationLimit = 400;

// The design's parts and losses; its own C1 and C2 are not used, the ideal match is solved
// anew from its rfc, C and L.
LossyMatch SolveLossy(const Design& design);

// The design as built with its losses and tuned: C1 and C2 turned to the lossy match (or to the
// best setting) where the solve gives one, else as they were.
Design Retuned(const Design& design);

// Whether the outcome comes with C1 and C2 to set (a match, or the best reachable).
constexpr bool HasTrimmers(LossyMatchOutcome outcome) {
    return outcome == LossyMatchOutcome::Converged || outcome == LossyMatchOutcome::Vanished ||
           outcome == LossyMatchOutcome::NoExactMatch;
}

// The design with rfc, C and L at their nearest values of a series (C as it is where it stands
// for no C at all, ZeroCReplacement), and C1, C2 re-solved on it with the design's losses.
struct StandardParts {
    StandardValue rfc, C, L;
    bool allFound = false; // else nothing is re-solved
    Design design;         // the standard values; C1, C2 from match where HasTrimmers
    LossyMatch match;      // only when allFound
};
StandardParts StandardPartsOf(const Design& design, ESeries series);

// The C1, C2 that put the most power into Rin at f, searched from (C1, C2) within a factor
// LossySearchRatio; found is false when the network has no power budget there. gainDb is what
// it puts in over (C1, C2), >= 0.
struct MaxPower {
    bool found = false;
    double C1 = 0, C2 = 0;   // pF
    double intoRin = 0;      // fraction of the available power
    double returnLossDb = 0; // at that setting
    double gainDb = 0;
};
MaxPower MostPowerIntoRin(const Design& design, double C1, double C2);

// Everything the window and the command line show of a lossy design at f.
struct LossyAnalysis {
    double idealTrimmersReturnLossDb = 0; // the ideal C1, C2 on the lossy network
    bool idealTrimmersDefined = false;
    LossyMatch match;
    PowerBudget budget; // with match.C1, C2 (undefined for NoConvergence and Undefined)
    MaxPower maxPower;  // searched from match.C1, C2
};
LossyAnalysis AnalyseLossy(const Design& design);

} // namespace tarvosel
