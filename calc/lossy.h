#pragma once

#include "calc/eseries.h"
#include "calc/response.h"

#include <array>
#include <vector>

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

// C1 and C2 for zero reflection at Q1's port on the lossy network (its conjugate match). With a
// constant Q each trimmer is u (1/Q - j), u = 1/(omega C); the match leaves a real quadratic in
// u2, so there are at most two lossy matches, both in closed form. The one that continues the
// ideal first root as every 1/Q grows from 0 is the one with the larger u1 (the more capacitive
// series arm), for as long as the two never meet.
enum class LossyMatchOutcome {
    Converged,    // the continued first root is a match: C1, C2 are it
    Vanished,     // the first root was lost on the way (see vanishedAt); C1, C2 are the other
    NoExactMatch, // no C1, C2 reflect nothing; C1, C2 reach the best return loss, see reason
    Undefined,    // the network has no response at f (as ResponseAt), or no finite ideal match
};
// Which of the two lossy matches: the larger u1 (it continues the ideal first root while the
// two stay apart), or the other.
enum class IdealRoot { First, Second };
enum class NoExactMatchReason {
    None,
    ChokeLoadsTooMuch, // Re 1/Zs* < Re 1/Zrfc: rfc's loss alone takes more conductance than
                       // the match leaves
    MatchesVanish,     // the two matches met and closed as the losses grew
    NotRealisable,     // both matches need a C1 or C2 that is no capacitor
    NoIdealMatch,      // neither ideal nor lossy match exists
};

// One root of the quadratic.
struct LossyRoot {
    bool real = false;           // the quadratic has it
    bool realisable = false;     // and C1, C2 are positive, finite capacitances
    double C1 = 0, C2 = 0;       // pF where real; 1 / (omega u), negative for a negative u
    bool shuntInductive = false; // the C2 arm inductive as a whole (XB > 0)
};

// Roots whose discriminant is within this fraction of b^2 + 4 |ac| are one double root, and a
// leading (or every) coefficient within it of its terms' own size is zero: the digits the
// coefficients keep.
inline constexpr double LossyRootTolerance = 1e-12;

struct LossyRoots {
    bool defined = false; // the network has a response at f and finite losses
    bool chokeLoadsTooMuch = false;
    bool doubleRoot = false; // the two met: first and second are one
    double discriminant = 0; // (b^2 - 4ac) / (b^2 + 4|ac|)
    LossyRoot first, second;
};
// Both lossy matches of the design's parts at f; without any loss, the closed form's two roots
// (MatchC1C2's first where it gives one) with the first taken whatever the sign of XB.
LossyRoots LossyMatchesOf(const Design& design);
// The real roots as the ideal match lists its own, Match or NotRealisable (the main window's
// rule on XB is the ideal match's alone); none whose trimmers the doubles cannot hold.
std::vector<RootReport> LossyRootReports(const LossyRoots& roots);

struct LossyMatch {
    LossyMatchOutcome outcome = LossyMatchOutcome::Undefined;
    double idealC1 = 0, idealC2 = 0;   // pF, MatchC1C2 of the design's parts (0 without a match)
    IdealRoot from = IdealRoot::First; // Converged, Vanished: which root C1, C2 are
    double C1 = 0, C2 = 0;             // pF; Converged, Vanished, NoExactMatch
    double returnLossDb = 0;           // at C1, C2 with the losses; by ResponseAt for NoExactMatch
    // Where the first root was lost: the fraction t of every 1/Q. Vanished, and NoExactMatch for
    // MatchesVanish; 0 where there was no ideal first root.
    double vanishedAt = 0;
    NoExactMatchReason reason = NoExactMatchReason::None; // NoExactMatch only
    // NoExactMatch: the best lies at the edge of the search, C1 or C2 a factor
    // LossySearchRatio from the ideal match (towards an open or a short).
    bool atSearchEdge = false;
    LossyRoots roots; // both, as they are
};
// The search for the best return loss where no match exists: each trimmer from 1/ratio to
// ratio times the ideal match, log-spaced samples of C2 with C1 at its best for each (in closed
// form), the best refined on the continuous function.
inline constexpr double LossySearchRatio = 1e3;
inline constexpr int LossySearchSamples = 2001;

// The best return loss at f with C1 in [c1Min, c1Max] and C2 in [c2Min, c2Max] (pF, 0 < min <=
// max), the rectangle's interior included: for each of `samples` log-spaced C2 the best C1 in
// closed form (the reflection runs on a circle as C1 moves), the best of them bracketed and
// refined. found is false where the network has no response there. May stop as soon as it
// reaches stopDb.
struct TrimmerRectangle {
    double c1Min = 0, c1Max = 0, c2Min = 0, c2Max = 0;
};
struct BestSetting {
    bool found = false;
    double C1 = 0, C2 = 0;   // pF
    double returnLossDb = 0; // by ResponseAt
    bool onEdge = false;     // C1 or C2 at the rectangle's edge
};
BestSetting BestReturnLoss(const Design& design, const TrimmerRectangle& rectangle, int samples,
                           double stopDb = ReturnLossCapDb);

// The design's parts and losses; its own C1 and C2 are not used, the ideal match is solved
// anew from its rfc, C and L.
LossyMatch SolveLossy(const Design& design);

// The design as built with its losses and tuned: C1 and C2 turned to the lossy match (or to the
// best setting) where the solve gives one, else as they were.
Design Retuned(const Design& design);
// The design tuned to the lossy match of one root where that root is one, else as it was.
Design RetunedTo(const Design& design, IdealRoot root);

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
    PowerBudget budget; // with match.C1, C2 (undefined for Undefined)
    MaxPower maxPower;  // searched from match.C1, C2
};
LossyAnalysis AnalyseLossy(const Design& design);

} // namespace tarvosel
