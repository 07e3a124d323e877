// Feeds arbitrary designs (both models, any doubles) and options to the whole analysis and its
// writers, and traps: a crash, a band edge or tolerance outside what it may be, a sweep out of
// order, a position that is not a number for a finite range, and "inf" or "nan" in any text.

#include "calc/analysis.h"
#include "calc/circuit.h"
#include "calc/export.h"
#include "calc/response.h"
#include "tests/fuzz/fuzz_decoder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tarvosel;

// Aborts instead of returning a failure, because libFuzzer takes the abort as a crash and keeps
// the input that led to it. Unlike assert, the check stays in force when NDEBUG is defined.
void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_analysis: %s\n", what);
        std::abort();
    }
}

// A count below n from any double.
int Count(double v, int n) {
    // fmod brings the magnitude into [0, n) before the cast, so no double is too large for int:
    // with n = 9, -14.5 leaves 5.5 and gives 5. NaN and the infinities give 0, since casting a NaN
    // to int is undefined.
    return std::isfinite(v) ? static_cast<int>(std::fmod(std::fabs(v), n)) : 0;
}

void RequireNumbersOnly(std::string_view text, const char* what) {
    for (const std::string_view word : {"inf", "nan", "INF", "NAN"}) {
        Require(text.find(word) == std::string_view::npos, what);
    }
}

void RequireBand(const Band& band, double f, double fLow, double fHigh) {
    if (!band.found) {
        return;
    }
    Require(std::isfinite(band.lowMHz) && std::isfinite(band.highMHz), "band edge not finite");
    Require(band.lowMHz <= f && f <= band.highMHz, "band does not hold f");
    Require(band.lowMHz >= fLow && band.highMHz <= fHigh, "band beyond the sweep");
    // An open edge is compared exactly, so it has to be the sweep's end itself, not a value close
    // to it. The reverse is not required: a closed edge may also lie on the end.
    Require(!band.lowOpen || band.lowMHz == fLow, "open low edge not at the sweep's end");
    Require(!band.highOpen || band.highMHz == fHigh, "open high edge not at the sweep's end");
}

void RequireSweep(const std::vector<Reflection>& sweep) {
    for (std::size_t i = 1; i < sweep.size(); ++i) {
        // The strict comparison also stops repeated frequencies and NaN. Empty and one-point
        // sweeps pass.
        Require(sweep[i - 1].fMHz < sweep[i].fMHz, "sweep not in rising f");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Decoder in(data, size);
    Design d;
    // Braced initialisers are evaluated left to right, so each field takes the same bytes under
    // every compiler. As function arguments the order of these reads would be unspecified.
    d.q1 = {in.Next(1) < 0 ? Q1Model::Series : Q1Model::Parallel, in.Next(20.3), in.Next(12.9),
            in.Next(1), in.Next(-6.87)};
    d.Lpar = in.Next(6), d.f = in.Next(470), d.rfc = in.Next(50), d.C = in.Next(30);
    d.L = in.Next(9.4), d.Rin = in.Next(1.6), d.Xin = in.Next(5.2);
    // Usually the design's own match, so that bands, tolerances and the map have values.
    const MatchResult m = MatchC1C2(d.q1, d.Lpar, d.f, d.rfc, d.C, d.L, d.Rin, d.Xin);
    // Past the end of the data Next(1) gives 1, so short inputs take the match's value. The second
    // read happens only on the other branch, which shifts the bytes that later fields see.
    d.C1 = in.Next(1) < 0 ? in.Next(4.84) : m.C1;
    d.C2 = in.Next(1) < 0 ? in.Next(3.10) : m.C2;

    AnalysisOptions options;
    options.span = std::fabs(in.Next(0.2));
    options.mapSpan = std::fabs(in.Next(0.2));
    // Gives a side of 1 to 9, so the map stays at 81 cells or fewer and an input runs quickly.
    options.mapSide = 1 + Count(in.Next(5), 9);
    options.toleranceLimit = in.Next(0.5);
    options.basePoints = Count(in.Next(40), 100);

    const AnalysisRecord a = Analyse(d, options);
    RequireSweep(a.sweep);
    for (const Band& band : a.bands) {
        RequireBand(band, d.f, a.fLow, a.fHigh);
    }
    // If d.f is NaN the equality cannot hold, so the response at f must then be undefined.
    Require(!a.atF.defined() || a.atF.fMHz == d.f, "response at f is elsewhere");
    for (const TwoSidedTolerance& t : {a.c1Tolerance, a.c2Tolerance}) {
        // The limit goes to Analyse with its sign and any NaN. Neither is above 0, so both count
        // as 0 here and the tolerances must then be exactly 0.
        const double limit = options.toleranceLimit > 0 ? options.toleranceLimit : 0;
        Require(t.minus >= 0 && t.minus <= limit && t.plus >= 0 && t.plus <= limit,
                "tolerance outside [0, limit]");
    }
    const auto side = static_cast<std::size_t>(options.mapSide);
    Require(a.map.c1Pf.size() == side && a.map.c2Pf.size() == side &&
                a.map.returnLossDb.size() == side * side,
            "map of the wrong size");
    if (a.second.match.done()) {
        Require(a.second.match.C1 > 0 && a.second.match.C2 > 0, "second match not positive");
        RequireSweep(a.second.sweep);
        for (const Band& band : a.second.bands) {
            RequireBand(band, d.f, a.fLow, a.fHigh);
        }
    }

    const double value = in.Next(4.84), min = in.Next(2), max = in.Next(7.68);
    // min == max passes, and so does a range from the lowest to the highest double, whose width
    // overflows; the position must be finite even then.
    if (std::isfinite(value) && std::isfinite(min) && std::isfinite(max) && min <= max) {
        const TravelPosition p = PositionInRange(value, min, max);
        Require(std::isfinite(p.percent) && std::isfinite(p.outsideBy), "position not finite");
        // Outside the range the percentage need only be finite.
        Require(p.where != TravelPosition::Inside || (p.percent >= 0 && p.percent <= 100),
                "position inside beyond 0 to 100 %");
    }

    // d may still hold NaN or infinities here, so the writers must keep them out of the text
    // themselves.
    RequireNumbersOnly(SpiceNetlist(d, a.fLow, a.fHigh, 41), "netlist with inf or nan");
    RequireNumbersOnly(SweepCsv(d, a.sweep), "CSV with inf or nan");
    return 0;
}
