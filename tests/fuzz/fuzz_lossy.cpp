// Feeds arbitrary designs and Q to the lossy solve, the power budget and the E series, and traps
// a setting that is not finite and positive, a return loss outside [0, cap], a budget with
// non-finite shares, or a standard value that is not a positive double. A search that loops
// shows as the fuzzer's timeout.

#include "calc/circuit.h"
#include "calc/eseries.h"
#include "calc/lossy.h"
#include "calc/response.h"
#include "tests/fuzz/fuzz_decoder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace tarvosel;

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_lossy: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Decoder in(data, size);
    const Q1Model model = in.Next(1) > 0 ? Q1Model::Parallel : Q1Model::Series;
    const Q1Parameters q1{model, in.Next(20.3), in.Next(12.9), in.Next(1), in.Next(-6.87)};
    const double Lpar = in.Next(6), f = in.Next(470), rfc = in.Next(50), C = in.Next(30);
    const double L = in.Next(9.4), Rin = in.Next(1.6), Xin = in.Next(5.2);
    Design d =
        DesignOf(q1, Lpar, f, rfc, C, L, Rin, Xin, MatchC1C2(q1, Lpar, f, rfc, C, L, Rin, Xin));
    // The window lets through only positive, finite Q, or none.
    for (double* q :
         {&d.losses.rfc, &d.losses.L, &d.losses.C, &d.losses.C1, &d.losses.C2, &d.losses.Lpar}) {
        const double v = in.Next(100);
        *q = std::isfinite(v) && v > 0 ? v : 0;
    }

    const LossyMatch m = SolveLossy(d);
    if (HasTrimmers(m.outcome)) {
        Require(std::isfinite(m.C1) && m.C1 > 0 && std::isfinite(m.C2) && m.C2 > 0,
                "a setting not finite and positive");
        // ResponseAt's own rounding may take |Gamma| a hair past 1.
        Require(m.returnLossDb >= -1e-9 && m.returnLossDb <= ReturnLossCapDb, "return loss");
        Design solved = d;
        solved.C1 = m.C1;
        solved.C2 = m.C2;
        const PowerBudget b = PowerAt(solved, d.f);
        if (b.defined()) {
            for (const double p : b.lostPercent) {
                Require(std::isfinite(p), "a part's share not finite");
            }
            Require(std::isfinite(b.transducerLossDb) && b.intoRin >= 0, "transducer loss");
        }
    }
    for (const ESeries s : AllESeries) {
        const StandardValue v = NearestStandard(d.rfc, s);
        Require(!v.found() || (std::isfinite(v.value) && v.value > 0), "standard value");
        Require(v.found() == (std::isfinite(d.rfc) && d.rfc > 0) ||
                    v.outcome == StandardValue::NotFinite,
                "standard value's outcome");
    }
    return 0;
}
