#pragma once

// The interstage network's arithmetic: plain doubles in, plain records out, no state.
// Units throughout: ohm, pF, nH, MHz; the factors 1e6 and 0.001 absorb the prefixes.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace tarvosel {

// The program's fifteen-digit value, not M_PI: results are bit-exact for the given operation
// order and this π.
inline constexpr double Pi = 3.14159265358979;

struct Impedance {
    double R = 0; // ohm
    double X = 0; // ohm, negative is capacitive
};

enum class Q1Model { Parallel, Series };

struct Q1Parameters {
    Q1Model model = Q1Model::Parallel;
    double RL = 0; // ohm
    double CL = 0; // pF, Parallel only
    double Ls = 0; // nH, Parallel only
    double XL = 0; // ohm, Series only
};

// What a calculation came to, in one field: a result (Done), no network for these values
// (NoMatch, the match only), or no defined result and why: a zero divisor traced to one input
// where one input is to blame, Other for everything else (an infinity, a NaN, an overflow, a
// rare cancellation).
enum class Outcome { Done, NoMatch, ZeroFrequency, ZeroCL, ZeroXin, ZeroRin, Other };

constexpr bool IsUndefined(Outcome outcome) {
    return outcome != Outcome::Done && outcome != Outcome::NoMatch;
}

// C = 0 means no C across Q2's input, but its reactance would divide by zero; a tenth of a
// femtofarad is as good as open and keeps it finite. The sizing gives it for a capacitive input,
// and the match uses it where the box reads 0.
inline constexpr double ZeroCReplacement = 0.0001; // pF

// The building blocks, as plain formulas. Where one has no value (a zero divisor, a value
// beyond the doubles) what it returns means nothing; SizeRfcLC and MatchC1C2 say so instead.
Impedance ParallelImpedance(Impedance z1, Impedance z2);
double Omega(double f);                                        // 1e6 rad/s at f MHz
double CapReactance(double C, double f);                       // -1e6 / (omega * C)
double IndReactance(double L, double f);                       // 0.001 * (omega * L)
double SeriesResonanceMHz(double L, double C);                 // of L nH and C pF
Impedance Q1OutputImpedance(const Q1Parameters& q1, double f); // without the choke

struct SizingResult {
    double rfc = 0; // nH
    double C = 0;   // pF
    double L = 0;   // nH
};

// Every outcome of the arithmetic has this shape: which outcome happened, then the values,
// meaningful only when done().
struct SizingOutcome {
    Outcome outcome = Outcome::Done; // never NoMatch
    SizingResult result{};           // all finite when done()
    bool done() const { return outcome == Outcome::Done; }
};

SizingOutcome SizeRfcLC(const Q1Parameters& q1, double Rin, double Xin, double f);

struct MatchResult {
    Outcome outcome = Outcome::NoMatch;
    // Only meaningful when done(); all finite then, C1 and C2 > 0.
    double C1 = 0, C2 = 0;                 // pF
    double Req = 0, Xeq = 0, R = 0, X = 0; // ohm
    double XA = 0, XB = 0;                 // ohm: the whole series and shunt reactances solved for
    bool done() const { return outcome == Outcome::Done; }
};

// What node B sees towards Q2 (L, then C across Q2's input), and what C1 sees at node A (Q1's
// output with the choke across it); plain formulas like the building blocks above.
Impedance LoadImpedance(double C, double L, double Rin, double Xin, double f);
Impedance SourceImpedance(const Q1Parameters& q1, double rfc, double f);
MatchResult MatchC1C2(const Q1Parameters& q1, double Lpar, double f, double rfc, double C, double L,
                      double Rin, double Xin);

// The other root of the match, XA = +sqrt(T) with XB from the same formula: a second network
// wherever its C1 and C2 both come out positive, also where MatchC1C2 finds none. Never shown
// in the main window.
MatchResult SecondMatch(const Q1Parameters& q1, double Lpar, double f, double rfc, double C,
                        double L, double Rin, double Xin);

// Both roots of the match as what they are, beside the main window's verdict on the first: it
// refuses a first root whose shunt arm is inductive as a whole (XB > 0), though where XB < XLpar
// its C2 is a positive capacitor (above its series resonance with Lpar) and the network exists.
enum class MatchRootChoice { First, Second };
enum class RootStatus { Match, RefusedXbPositive, NotRealisable };
struct RootReport {
    MatchRootChoice root = MatchRootChoice::First;
    RootStatus status = RootStatus::NotRealisable;
    double C1 = 0, C2 = 0; // pF, finite; one at least not positive when NotRealisable
    double XB = 0;         // ohm, the whole shunt reactance
};
// The real roots of XA^2 = T, first then second: none where T <= 0, and none whose values the
// doubles cannot hold.
std::vector<RootReport> MatchRoots(const Q1Parameters& q1, double Lpar, double f, double rfc,
                                   double C, double L, double Rin, double Xin);
// MatchC1C2's result and MatchRoots' reports at once, each root solved once and nothing taken
// from the heap.
struct MatchAndRoots {
    MatchResult match;
    std::array<RootReport, 2> reports{};
    std::size_t count = 0;
    std::span<const RootReport> roots() const { return {reports.data(), count}; }
};
MatchAndRoots MatchWithRoots(const Q1Parameters& q1, double Lpar, double f, double rfc, double C,
                             double L, double Rin, double Xin);

} // namespace tarvosel
