// The two calculations with the window's example values, in both models. Each iteration
// nudges f by a tiny amount so that no result can be carried over from the last one.
// Items per second is calculations per second on one core.

#include "calc/circuit.h"
#include "tests/calc/design_cases.h"

#include <benchmark/benchmark.h>

#include <utility>

namespace {

using tarvosel::testing::DesignCase;

const DesignCase& Model(const benchmark::State& state) {
    return state.range(0) == 0 ? tarvosel::testing::ParallelDefaults
                               : tarvosel::testing::SeriesDefaults;
}

void MatchC1C2(benchmark::State& state) {
    DesignCase c = Model(state);
    for (auto _ : state) {
        // Read only: the mutable overload may clobber a double.
        benchmark::DoNotOptimize(std::as_const(c.f));
        const tarvosel::MatchResult m = tarvosel::testing::FirstMatch(c);
        benchmark::DoNotOptimize(m);
        c.f += 1e-12;
    }
    state.SetItemsProcessed(state.iterations());
}

void SizeRfcLC(benchmark::State& state) {
    DesignCase c = Model(state);
    for (auto _ : state) {
        // Read only: the mutable overload may clobber a double.
        benchmark::DoNotOptimize(std::as_const(c.f));
        const tarvosel::SizingOutcome s = tarvosel::SizeRfcLC(c.q1, c.Rin, c.Xin, c.f);
        benchmark::DoNotOptimize(s);
        c.f += 1e-12;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(MatchC1C2)->ArgName("series")->Arg(0)->Arg(1);
BENCHMARK(SizeRfcLC)->ArgName("series")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
