// The whole analysis after a click on the matching command, as the analysis window asks for
// it: Analyse with the window's options (the adaptive sweep over +-20 %, both bands found on the
// response, the 101 x 101 trimmer map over +-20 %, both two-sided tolerances and the second
// match with its own sweep and bands), on the designs the tests check. Each iteration nudges f
// so nothing carries over. Links calc alone.

#include "calc/analysis.h"
#include "calc/circuit.h"
#include "calc/response.h"
#include "tests/calc/design_cases.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <iterator>
#include <utility>

namespace {

using namespace tarvosel;
using tarvosel::testing::DesignCases;

const testing::DesignCase& Case(const benchmark::State& state) {
    return DesignCases[static_cast<std::size_t>(state.range(0))];
}

void WholeAnalysis(benchmark::State& state) {
    testing::DesignCase c = Case(state);
    state.SetLabel(c.name);
    std::size_t points = 0;
    for (auto _ : state) {
        // Read only: the mutable overload may clobber a double.
        benchmark::DoNotOptimize(std::as_const(c.f));
        const AnalysisRecord record = Analyse(testing::MatchedDesign(c), {});
        benchmark::DoNotOptimize(record.sweep.data());
        benchmark::DoNotOptimize(record.map.returnLossDb.data());
        points = record.sweep.size();
        c.f += 1e-9;
    }
    state.counters["sweep_points"] = static_cast<double>(points);
}

// The adaptive sweep alone, against the even 401-point sweep it starts from.
void AdaptiveSweepAlone(benchmark::State& state) {
    const Design d = testing::MatchedDesign(Case(state));
    state.SetLabel(Case(state).name);
    for (auto _ : state) {
        const auto sweep = AdaptiveSweep(d, 0.8 * d.f, 1.2 * d.f, 401);
        benchmark::DoNotOptimize(sweep.data());
    }
}

void EvenSweep(benchmark::State& state) {
    const Design d = testing::MatchedDesign(Case(state));
    state.SetLabel(Case(state).name);
    for (auto _ : state) {
        const auto sweep = Sweep(d, 0.8 * d.f, 1.2 * d.f, 401);
        benchmark::DoNotOptimize(sweep.data());
    }
}

void ResponseAtOneFrequency(benchmark::State& state) {
    const Design d = testing::MatchedDesign(testing::ParallelDefaults);
    double f = 400;
    for (auto _ : state) {
        // Read only: the mutable overload may clobber a double.
        benchmark::DoNotOptimize(std::as_const(f));
        const Reflection r = ResponseAt(d, f);
        benchmark::DoNotOptimize(r);
        f += 1e-9;
    }
    state.SetItemsProcessed(state.iterations());
}

void EveryDesign(benchmark::internal::Benchmark* b) {
    b->ArgName("design");
    for (std::size_t i = 0; i < std::size(DesignCases); ++i) {
        b->Arg(static_cast<long>(i));
    }
}

BENCHMARK(WholeAnalysis)->Apply(EveryDesign)->Unit(benchmark::kMillisecond);
BENCHMARK(AdaptiveSweepAlone)->Apply(EveryDesign)->Unit(benchmark::kMicrosecond);
BENCHMARK(EvenSweep)->Apply(EveryDesign)->Unit(benchmark::kMicrosecond);
BENCHMARK(ResponseAtOneFrequency);

} // namespace

BENCHMARK_MAIN();
