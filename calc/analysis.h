#pragma once

#include "calc/circuit.h"
#include "calc/response.h"

#include <array>
#include <cstddef>
#include <vector>

// Everything the analysis states about one design, as one plain record: the window turns it
// into texts and figures, the command line into JSON. Every band edge and tolerance is found on
// the response itself, by root-finding, so that it does not depend on the sweep's sampling.

namespace tarvosel {

// The return-loss levels whose bands are stated, in the order they are shown (the window adds
// their labels, names and shades).
inline constexpr std::array BandThresholdsDb{10.0, 20.0};
using Bands = std::array<Band, BandThresholdsDb.size()>;
// The level each trimmer's tolerance keeps.
inline constexpr double TrimmerToleranceDb = 20;
// The Smith chart's usual fixed reference, besides Q1's output conjugate at f.
inline constexpr double SmithReferenceOhms = 50;
// Band edges and tolerances are found to this relative precision.
inline constexpr double RootPrecision = 1e-9;

struct AnalysisOptions {
    double span = 0.2;           // the sweep runs over f (1 - span) to f (1 + span)
    double mapSpan = 0.2;        // the map's C1 and C2 run over (1 +- mapSpan) times the match
    int mapSide = 101;           // the map has mapSide x mapSide points
    double toleranceLimit = 0.5; // each side of a tolerance is searched up to this fraction
    int basePoints = 401;        // the even grid the adaptive sweep starts from
};

// The adaptive sweep over [fLow, fHigh]: the even grid of `basePoints` (at least 2), f itself
// when it lies inside, and every interval halved until its chord is fine in dB and in the
// Gamma plane, against Zs* at each frequency and against each fixed reference of the Smith
// chart (SmithReferenceOhms, Zs* at f). Rising f, both ends included; empty unless fLow <= fHigh,
// with a finite distance.
std::vector<Reflection> AdaptiveSweep(const Design& design, double fLow, double fHigh,
                                      int basePoints);

// The band around design.f where return loss >= thresholdDb: the sweep brackets each edge, which
// is then found on ResponseAt to RootPrecision; an edge at an undefined point is where the
// response stops having a value. An edge the sweep does not bracket is open, at the sweep's end.
Band BandOnResponse(const Design& design, const std::vector<Reflection>& sweep, double thresholdDb);

// The sweep's ends: f (1 - span) to f (1 + span), within the frequencies the design's sampled
// impedances cover (limited then says so); fLow > fHigh where they leave nothing.
struct SweepRange {
    double fLow = 0, fHigh = 0; // MHz
    bool limited = false;
};
SweepRange SweepRangeOf(const Design& design, double span);

// The match's other root (SecondMatch) for the design's inputs, with its own response, sweep
// and bands; only meaningful when match.done(). Its design keeps the inputs' sampled impedances.
struct SecondMatchRecord {
    MatchResult match{};
    Design design{};
    Reflection atF{};
    std::vector<Reflection> sweep;
    Bands bands{};
};
SecondMatchRecord AnalyseSecondMatch(const Design& inputs, const AnalysisOptions& options);

struct AnalysisRecord {
    double fLow = 0, fHigh = 0; // MHz
    bool limited = false;       // to the sampled impedances' range, narrower than the span
    Reflection atF{};           // the response at f itself
    std::vector<Reflection> sweep;
    Bands bands{}; // one per BandThresholdsDb entry
    TrimmerGrid map;
    TwoSidedTolerance c1Tolerance{}, c2Tolerance{}; // for TrimmerToleranceDb
    SecondMatchRecord second;
};

// The whole analysis of a matched design; its C1 and C2 may be anything (0 where the first root
// failed): the second match is worked out from the inputs alone.
AnalysisRecord Analyse(const Design& design, const AnalysisOptions& options);

} // namespace tarvosel
