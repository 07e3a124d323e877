// Holds the lossy match's classification and roots to the solution found apart from it
// (tests/calc/lossy_reference.h) on designs drawn from the input over the ranges real parts
// take: both models, every loss from none to heavy. Traps any disagreement.

#include "calc/circuit.h"
#include "calc/lossy.h"
#include "calc/response.h"
#include "tests/calc/lossy_reference.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace tarvosel;

// Successive fractions in [0, 1) from the input, two bytes each; 0.5 past its end.
class Fractions {
public:
    Fractions(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size) {}
    double next() {
        if (at_ + 2 > size_) {
            return 0.5;
        }
        const unsigned v = data_[at_] | (unsigned(data_[at_ + 1]) << 8);
        at_ += 2;
        return v / 65536.0;
    }
    double logBetween(double lo, double hi) { return lo * std::pow(hi / lo, next()); }
    double between(double lo, double hi) { return lo + (hi - lo) * next(); }

private:
    const std::uint8_t* data_;
    std::size_t size_, at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fractions in(data, size);
    const bool parallel = in.next() < 0.5;
    const Q1Parameters q1 =
        parallel ? Q1Parameters{Q1Model::Parallel, in.logBetween(5, 300), in.logBetween(0.5, 30),
                                in.logBetween(0.1, 10), 0}
                 : Q1Parameters{Q1Model::Series, in.logBetween(2, 200), 0, 0, in.between(-60, 60)};
    const double f = in.logBetween(5, 3000), Rin = in.logBetween(0.3, 50);
    const double Xin = in.between(-20, 20);
    const SizingOutcome s = SizeRfcLC(q1, Rin, Xin, f);
    if (!s.done()) {
        return 0;
    }
    Design d{.q1 = q1,
             .Lpar = in.logBetween(0.5, 30) * 470 / f,
             .f = f,
             .rfc = s.result.rfc * in.logBetween(0.3, 3),
             .C = s.result.C * in.logBetween(0.5, 2),
             .L = s.result.L * in.logBetween(0.5, 2),
             .Rin = Rin,
             .Xin = Xin};
    for (double* q :
         {&d.losses.rfc, &d.losses.L, &d.losses.C, &d.losses.C1, &d.losses.C2, &d.losses.Lpar}) {
        *q = in.next() < 0.4 ? 0 : in.logBetween(5, 2000);
    }
    const LossyMatch m = SolveLossy(d);
    bool compared = false;
    const std::string why =
        testing::ReferenceDisagreement(d, m, testing::SolveReference(d), compared);
    if (!why.empty()) {
        std::fprintf(stderr, "fuzz_lossy_reference: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
