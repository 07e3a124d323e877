// The two calculations with the window's example values, in both models. Each iteration
// nudges one input by a tiny amount so that no result can be carried over from the last one.
// Items per second is calculations per second on one core.

#include "calc/circuit.h"

#include <benchmark/benchmark.h>

#include <utility>

namespace {

using tarvosel::Q1Model;
using tarvosel::Q1Parameters;

constexpr Q1Parameters ParallelQ1{Q1Model::Parallel, 20.3, 12.9, 1, 0};
constexpr Q1Parameters SeriesQ1{Q1Model::Series, 12.7, 0, 0, -6.87};

const Q1Parameters& Model(const benchmark::State& state) {
    return state.range(0) == 0 ? ParallelQ1 : SeriesQ1;
}

void MatchC1C2(benchmark::State& state) {
    const Q1Parameters q1 = Model(state);
    double f = 470;
    for (auto _ : state) {
        // Read only: the mutable overload may clobber a double.
        benchmark::DoNotOptimize(std::as_const(f));
        const tarvosel::MatchResult m = tarvosel::MatchC1C2(q1, 6, f, 50, 30, 9.4, 1.6, 5.2);
        benchmark::DoNotOptimize(m);
        f += 1e-12;
    }
    state.SetItemsProcessed(state.iterations());
}

void SizeRfcLC(benchmark::State& state) {
    const Q1Parameters q1 = Model(state);
    double f = 470;
    for (auto _ : state) {
        // Read only: the mutable overload may clobber a double.
        benchmark::DoNotOptimize(std::as_const(f));
        const tarvosel::SizingOutcome s = tarvosel::SizeRfcLC(q1, 1.6, 5.2, f);
        benchmark::DoNotOptimize(s);
        f += 1e-12;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(MatchC1C2)->ArgName("series")->Arg(0)->Arg(1);
BENCHMARK(SizeRfcLC)->ArgName("series")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
