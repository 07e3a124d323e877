#pragma once

// Designs the analysis is checked on and timed with: narrow and broad matches, bands open at the
// span's ends, both models, XL and Xin of either sign, f from 1 MHz to 10 GHz. The tests, the
// ngspice cross-check and the benchmarks share them. No test framework here.

#include "calc/circuit.h"
#include "calc/response.h"

#include <ostream>

namespace tarvosel::testing {

struct DesignCase {
    const char* name;
    Q1Parameters q1;
    double Lpar, f, rfc, C, L, Rin, Xin;
};

// The window's example scaled to another frequency: every reactance, and so the response
// against f / f0, stays the same.
constexpr DesignCase ScaledTo(const char* name, DesignCase c, double f) {
    const double k = c.f / f;
    return {name,       {c.q1.model, c.q1.RL, c.q1.CL * k, c.q1.Ls * k, c.q1.XL},
            c.Lpar * k, f,
            c.rfc * k,  c.C * k,
            c.L * k,    c.Rin,
            c.Xin};
}

inline constexpr DesignCase ParallelDefaults{
    "ParallelDefaults", {Q1Model::Parallel, 20.3, 12.9, 1, 0}, 6, 470, 50, 30, 9.4, 1.6, 5.2};
inline constexpr DesignCase SeriesDefaults{
    "SeriesDefaults", {Q1Model::Series, 12.7, 0, 0, -6.87}, 6, 470, 50, 30, 9.4, 1.6, 5.2};
// Q2's input resistance a few tenths of an ohm: a high loaded Q, bands of a few tenths of a %.
inline constexpr DesignCase NarrowParallel{
    "NarrowParallel", {Q1Model::Parallel, 20.3, 12.9, 1, 0}, 6, 470, 50, 30, 9.4, 0.2, 5.2};

// Every design here has a first match.
inline constexpr DesignCase DesignCases[] = {
    ParallelDefaults,
    SeriesDefaults,
    NarrowParallel,
    {"NarrowSeries", {Q1Model::Series, 12.7, 0, 0, -6.87}, 6, 470, 50, 30, 9.4, 0.3, 5.2},
    // Series XL < 0 and Xin < 0: no DC path at Q1's copy nor at node b in the netlist.
    {"CapacitiveXLAndXin", {Q1Model::Series, 12.7, 0, 0, -6.87}, 2, 100, 200, 100, 80, 1.6, -5.2},
    {"NarrowCapacitiveXin", {Q1Model::Series, 12.7, 0, 0, -6.87}, 2, 470, 50, 30, 20, 1.6, -5.2},
    // The 10 dB band runs past +-5 %.
    {"BroadSeries", {Q1Model::Series, 12.7, 0, 0, 0}, 0, 470, 200, 30, 9.4, 10, 5.2},
    // Both bands run past +-5 %, the 10 dB one past +-20 %.
    {"OpenEnded", {Q1Model::Parallel, 20.3, 12.9, 1, 0}, 0, 470, 50, 30, 9.4, 10, 10},
    // A second match at about C1 39.6 pF, C2 8.3 pF with a far wider 20 dB band.
    {"WiderSecondMatch", {Q1Model::Parallel, 20.3, 12.9, 1, 0}, 6, 470, 50, 30, 5, 10, 10},
    ScaledTo("OneMegahertz", ParallelDefaults, 1),
    ScaledTo("TenGigahertz", SeriesDefaults, 10000),
    ScaledTo("NarrowTenGigahertz", NarrowParallel, 10000),
};

// The first root fails, the second gives a network (C1 about 40 pF, C2 about 6.3 pF).
inline constexpr DesignCase OnlySecondMatch{
    "OnlySecondMatch", {Q1Model::Parallel, 20.3, 12.9, 1, 0}, 6, 470, 50, 5, 5, 20, -10};

// The first root's shunt arm is inductive as a whole (XB > 0), so the main window finds no match,
// but XB < XLpar: C2 is a positive capacitor above its resonance with Lpar (C1 47.0223 pF,
// C2 282.580 pF) and the network exists. The second root's C2 is negative.
// clang-format off
inline constexpr DesignCase RefusedFirstMatch{"RefusedFirstMatch",
    {Q1Model::Series, 12.7803, 0, 0, 33.7323}, 14.3153, 100, 82.0287, 52.4954, 4.2438, 3.857, -7.4843};
// clang-format on

// Test reports name a case rather than dump its bytes.
inline void PrintTo(const DesignCase& c, std::ostream* os) {
    *os << c.name;
}

inline MatchResult FirstMatch(const DesignCase& c) {
    return MatchC1C2(c.q1, c.Lpar, c.f, c.rfc, c.C, c.L, c.Rin, c.Xin);
}

// The design as the window hands it to the analysis (C1 = C2 = 0 where the first root fails).
inline Design MatchedDesign(const DesignCase& c) {
    return DesignOf(c.q1, c.Lpar, c.f, c.rfc, c.C, c.L, c.Rin, c.Xin, FirstMatch(c));
}

// The case as its boxes hold it, before any match: trimmers at zero, every part ideal.
inline Design UnmatchedDesign(const DesignCase& c) {
    return DesignOf(c.q1, c.Lpar, c.f, c.rfc, c.C, c.L, c.Rin, c.Xin, MatchResult{});
}

} // namespace tarvosel::testing
