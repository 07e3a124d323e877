// Feeds arbitrary doubles to the sizing and the match in both models and traps any outcome that
// is not one of: a defined sizing with finite values, a match with finite, positive C1 and C2
// and finite check impedances, no match, or an undefined result that says why.

#include "calc/circuit.h"
#include "tests/fuzz/fuzz_decoder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

using tarvosel::IsUndefined;
using tarvosel::Outcome;
using tarvosel::Q1Model;

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_calc: %s\n", what);
        std::abort();
    }
}

bool Finite(std::initializer_list<double> values) {
    for (const double v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvosel::fuzz::Decoder in(data, size);
    // The fields are read once, before the loop, so both models are tried on the same numbers.
    const double RL = in.Next(20.3), CL = in.Next(12.9), Ls = in.Next(1), XL = in.Next(-6.87);
    const double Lpar = in.Next(6), f = in.Next(470), rfc = in.Next(50), C = in.Next(30);
    const double L = in.Next(9.4), Rin = in.Next(1.6), Xin = in.Next(5.2);

    for (const Q1Model model : {Q1Model::Parallel, Q1Model::Series}) {
        const tarvosel::Q1Parameters q1{model, RL, CL, Ls, XL};
        const bool parallel = model == Q1Model::Parallel;

        const tarvosel::SizingOutcome s = tarvosel::SizeRfcLC(q1, Rin, Xin, f);
        if (s.done()) {
            Require(Finite({s.result.rfc, s.result.C, s.result.L}), "sizing not finite");
        }
        // Written as "either f is not 0 or the outcome is this one". -0.0 compares equal to 0 and
        // is held to it too, while a NaN f demands nothing here.
        Require(f != 0 || s.outcome == Outcome::ZeroFrequency, "sizing: f = 0");
        // Zero frequency takes precedence: with f = 0 and CL = 0 in the parallel model only
        // ZeroFrequency is accepted. In the series model a CL of 0 calls for no particular
        // outcome.
        Require(f == 0 || !parallel || CL != 0 || s.outcome == Outcome::ZeroCL, "sizing: CL = 0");

        const tarvosel::MatchResult m = tarvosel::MatchC1C2(q1, Lpar, f, rfc, C, L, Rin, Xin);
        switch (m.outcome) {
        case Outcome::Done:
            Require(!IsUndefined(m.outcome), "match with a cause");
            // NaN fails this comparison, but infinity passes it and is caught by the next check.
            // The reactances may have either sign, so they are tested only for being finite.
            Require(m.C1 > 0 && m.C2 > 0, "match with C1 or C2 not positive");
            Require(Finite({m.C1, m.C2, m.Req, m.Xeq, m.R, m.X, m.XA, m.XB}), "match not finite");
            break;
        case Outcome::NoMatch:
            Require(!IsUndefined(m.outcome), "no match with a cause");
            break;
        // With the two cases above, this also pins down IsUndefined itself: false for Done and
        // NoMatch, true for these four.
        case Outcome::ZeroFrequency:
        case Outcome::ZeroCL:
        case Outcome::ZeroRin:
        case Outcome::Other:
            Require(IsUndefined(m.outcome), "undefined without a cause");
            break;
        // An outcome added to the enum later stops here until it is given a case.
        default:
            Require(false, "unknown match outcome");
        }
        // The match must rank its causes as the sizing does, f before CL, even when Rin is 0 as
        // well.
        Require(f != 0 || m.outcome == Outcome::ZeroFrequency, "match: f = 0");
        Require(f == 0 || !parallel || CL != 0 || m.outcome == Outcome::ZeroCL, "match: CL = 0");
    }
    return 0;
}
