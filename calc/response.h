#pragma once

#include "calc/circuit.h"

#include <memory>
#include <string>
#include <vector>

// The designed network away from its one frequency: every component keeps its value, and its
// reactance is formed at f' as the match formed it at f. Pure functions, no state.

namespace tarvosel {

// The unloaded Q of each reactive part, held at every frequency: an inductor is L in series
// with omega' L / Q, a capacitor C in series with 1 / (omega' C Q). 0 is an ideal part.
struct PartQ {
    double rfc = 0, L = 0, C = 0, C1 = 0, C2 = 0;
    double Lpar = 0; // both trimmers' lead inductance
};

// The self-resonant frequency of each inductor, MHz; 0 for none. A real choke is its inductance
// with its loss in series and its winding capacitance 1 / (omega_srf^2 L) across both.
struct SelfResonance {
    double rfc = 0, L = 0;
};

// That capacitance in pF for L nH resonating at srf MHz.
double SelfCapacitance(double L, double srfMHz);
// And back: the MHz at which L nH resonates with a winding capacitance in pF; 0 for L <= 0.
double SelfResonanceMHz(double L, double capacitance);

// An impedance known at some frequencies only (a transistor's, from its file): linear in R and X
// between neighbouring samples, no value outside them.
struct ImpedanceSample {
    double fMHz = 0;
    double R = 0, X = 0; // ohm; not finite where the source has no value
};
struct ImpedanceSamples {
    std::vector<ImpedanceSample> points; // strictly rising f
    std::string source;                  // what they come from, for the texts (a file's name)
};
// Nothing outside [first, last] sample, nor where a neighbour has no value.
struct SampledImpedance {
    bool ok = false;
    Impedance z{};
};
SampledImpedance ImpedanceAt(const ImpedanceSamples& samples, double fMHz);

// Everything the network is made of once "Calcola C1 e C2" has matched it.
struct Design {
    Q1Parameters q1; // XL, like Xin, a reactance at f standing for a fixed component
    double Lpar = 0; // nH, each trimmer's series inductance
    double f = 0;    // MHz, the frequency of the match
    double rfc = 0;  // nH
    double C = 0;    // pF, as used (ZeroCReplacement where the box read 0)
    double L = 0;    // nH
    double Rin = 0;  // ohm
    double Xin = 0;  // ohm at f: a fixed inductor (> 0) or capacitor (< 0)
    double C1 = 0;   // pF
    double C2 = 0;   // pF
    PartQ losses{};  // all ideal unless given
    SelfResonance srf{};
    // Where set, Q1's output (in place of q1) and Q2's input (in place of Rin and Xin) at every
    // frequency, as the transistors' files give them; the response has no value outside them.
    std::shared_ptr<const ImpedanceSamples> q1Output{}, q2Input{};
};

// The frequencies every sampled impedance of the design covers, MHz; low > high when they share
// none.
struct SampledRange {
    bool any = false; // false: nothing sampled, every frequency goes
    double lowMHz = 0, highMHz = 0;
};
SampledRange CommonRange(const Design& design);

// Why a response has no value at a frequency.
enum class ResponseUndefined {
    None,
    SourceNotResistive, // Ro <= 0 at f': power waves need a positive source resistance
    LoadNotResistive,   // Re ZL <= 0 at f': no power reaches the load, mismatch loss unbounded
    OutsideSamples,     // f' where a transistor's sampled impedance has no value
    Other,              // f' <= 0, a zero divisor, an overflow, a NaN
};

struct Reflection {
    ResponseUndefined undefined = ResponseUndefined::None;
    double fMHz = 0;    // always set; the rest only meaningful when defined(), all finite then
    Impedance Zs{};     // Q1's output, Ro + jXo at f'
    Impedance ZL{};     // what Q1's output sees: the choke across the C1 arm and all behind
    double gammaRe = 0; // power-wave reflection (ZL - Zs*) / (ZL + Zs)
    double gammaIm = 0;
    double returnLossDb = 0;   // -20 log10 |Gamma|, at most ReturnLossCapDb (an exact match)
    double mismatchLossDb = 0; // -10 log10 (1 - |Gamma|^2)
    bool defined() const { return undefined == ResponseUndefined::None; }
};

// |Gamma| == 0 would be an infinite return loss; figures and text need a number.
inline constexpr double ReturnLossCapDb = 200;

// The design's C1 and C2 taken from the match result and its inputs.
Design DesignOf(const Q1Parameters& q1, double Lpar, double f, double rfc, double C, double L,
                double Rin, double Xin, const MatchResult& match);

// At any f' > 0. RL and Rin stay as given; XL and Xin are the inductor (> 0) or capacitor (< 0)
// whose reactance they are at the design's f, zero stays zero; a sampled impedance replaces them.
Reflection ResponseAt(const Design& design, double fMHz);

// Q1's output and Q2's input at f' as the response takes them: the files' samples where the
// design has them, else the typed values with XL and Xin rescaled as their components.
SampledImpedance Q1OutputAt(const Design& design, double fMHz);
SampledImpedance Q2InputAt(const Design& design, double fMHz);

// The double nearest to the shortest decimal within `resolution` of value (rounded to a power
// of ten at most resolution): 376.47 rather than 376.46999999999997, so that a file written
// of it reads as a person would write it and back as the very frequency computed.
double ShortDecimal(double value, double resolution);

// points >= 2 frequencies evenly from fLow to fHigh, both included (none for points < 2), each
// the ShortDecimal within a thousandth of the step that stays inside [fLow, fHigh].
std::vector<Reflection> Sweep(const Design& design, double fLow, double fHigh, int points);

// The contiguous band around the design frequency where return loss >= thresholdDb, its edges
// interpolated linearly in dB between sweep points (in rising f); an undefined point ends it
// at the last defined one. found is false when the design frequency
// itself is below the threshold; lowOpen/highOpen tell that the band reaches the sweep's end.
struct Band {
    bool found = false;
    double lowMHz = 0, highMHz = 0;
    bool lowOpen = false, highOpen = false;
};
Band BandAbove(const std::vector<Reflection>& sweep, double fMHz, double thresholdDb);

// Return loss at the design frequency with C1 and C2 scaled by (1 + u) and (1 + v), u and v
// running evenly over [-span, +span] (span 0.2 for +-20 %), n values each, with the map's own
// axes: C1 and C2 as used, in pF; returnLossDb row-major, C2 outer (rows), C1 inner (columns),
// n x n values, NaN where undefined.
struct TrimmerGrid {
    std::vector<double> c1Pf, c2Pf;
    std::vector<double> returnLossDb;
};
TrimmerGrid TrimmerMap(const Design& design, double span, int n);
// One of the map's axes: value (1 + u) at n values of u evenly over [-span, +span].
std::vector<double> MapAxis(double value, double span, int n);

// valueAt(the design with C1, C2 of the cell) over the map's axes, in TrimmerGrid's layout.
template <class ValueAt>
void FillTrimmerMap(const Design& design, double span, int n, std::vector<double>& c1Pf,
                    std::vector<double>& c2Pf, std::vector<double>& values, ValueAt valueAt) {
    if (n < 1) {
        return;
    }
    c1Pf = MapAxis(design.C1, span, n);
    c2Pf = MapAxis(design.C2, span, n);
    values.reserve(c1Pf.size() * c2Pf.size());
    Design at = design;
    for (const double c2 : c2Pf) {
        at.C2 = c2;
        for (const double c1 : c1Pf) {
            at.C1 = c1;
            values.push_back(valueAt(at));
        }
    }
}

enum class Trimmer { C1, C2 };

// How far one trimmer alone may move down (minus) and up (plus), as fractions >= 0, while
// return loss at f stays >= thresholdDb: return loss falls away from the match on either side,
// so each side has one crossing, found by bisection to 1e-9 of its value (or 1e-15 absolute);
// open (limit) when the threshold still holds there. All 0 when the design misses the threshold
// or limit <= 0.
struct TwoSidedTolerance {
    double minus = 0, plus = 0;
    bool minusOpen = false, plusOpen = false;
    double symmetric() const { return minus < plus ? minus : plus; }
};
TwoSidedTolerance TrimmerToleranceSides(const Design& design, Trimmer trimmer, double thresholdDb,
                                        double limit);
// The symmetric figure: the nearer side.
double TrimmerTolerance(const Design& design, Trimmer trimmer, double thresholdDb, double limit);

// Where a value sits in a trimmer's range [min, max] (min <= max): inside as percent of travel
// from min (0 when min == max), or outside by how much (pF, positive) below min or above max.
struct TravelPosition {
    enum Where { Inside, Below, Above } where = Inside;
    double percent = 0;   // Inside: 0 at min, 100 at max
    double outsideBy = 0; // Below/Above: pF
};
TravelPosition PositionInRange(double value, double min, double max);

} // namespace tarvosel
