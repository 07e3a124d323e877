// The whole analysis after a click on the matching command, as the analysis window asks for
// it: a 401-point sweep over +-20 %, both return-loss bands, the 101 x 101 trimmer map over
// +-20 % and both trimmer tolerances. Each iteration nudges f so nothing carries over.

#include "calc/circuit.h"
#include "calc/response.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace tarvosel;

constexpr Q1Parameters ParallelQ1{Q1Model::Parallel, 20.3, 12.9, 1, 0};
constexpr Q1Parameters SeriesQ1{Q1Model::Series, 12.7, 0, 0, -6.87};

Design DefaultDesign(const Q1Parameters& q1, double f) {
    const MatchResult m = MatchC1C2(q1, 6, f, 50, 30, 9.4, 1.6, 5.2);
    return DesignOf(q1, 6, f, 50, 30, 9.4, 1.6, 5.2, m);
}

void WholeAnalysis(benchmark::State& state) {
    const Q1Parameters q1 = state.range(0) == 0 ? ParallelQ1 : SeriesQ1;
    double f = 470;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f);
        const Design d = DefaultDesign(q1, f);
        const std::vector<Reflection> sweep = Sweep(d, 0.8 * f, 1.2 * f, 401);
        const Band ten = BandAbove(sweep, f, 10), twenty = BandAbove(sweep, f, 20);
        const std::vector<double> map = TrimmerMap(d, 0.2, 101).returnLossDb;
        const double c1 = TrimmerTolerance(d, Trimmer::C1, 20, 0.5);
        const double c2 = TrimmerTolerance(d, Trimmer::C2, 20, 0.5);
        benchmark::DoNotOptimize(sweep.data());
        benchmark::DoNotOptimize(map.data());
        benchmark::DoNotOptimize(ten);
        benchmark::DoNotOptimize(twenty);
        benchmark::DoNotOptimize(c1);
        benchmark::DoNotOptimize(c2);
        f += 1e-9;
    }
}

void ResponseAtOneFrequency(benchmark::State& state) {
    const Design d = DefaultDesign(ParallelQ1, 470);
    double f = 400;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f);
        const Reflection r = ResponseAt(d, f);
        benchmark::DoNotOptimize(r);
        f += 1e-9;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(WholeAnalysis)->ArgName("series")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ResponseAtOneFrequency);

} // namespace

BENCHMARK_MAIN();
