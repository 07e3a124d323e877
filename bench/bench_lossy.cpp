// The lossy re-solve of C1 and C2 against the closed-form ideal match it starts from, with the
// typical Q of real parts and with heavy losses. Each iteration nudges f so nothing carries over.

#include "calc/circuit.h"
#include "calc/lossy.h"
#include "calc/response.h"

#include <benchmark/benchmark.h>

#include <utility>

namespace {

using namespace tarvosel;

constexpr Q1Parameters ParallelQ1{Q1Model::Parallel, 20.3, 12.9, 1, 0};

Design Lossy(double f, double q) {
    const MatchResult m = MatchC1C2(ParallelQ1, 6, f, 50, 30, 9.4, 1.6, 5.2);
    Design d = DesignOf(ParallelQ1, 6, f, 50, 30, 9.4, 1.6, 5.2, m);
    d.losses = {.rfc = q, .L = q, .C = 10 * q, .C1 = 4 * q, .C2 = 4 * q, .Lpar = q};
    return d;
}

void IdealMatch(benchmark::State& state) {
    double f = 470;
    for (auto _ : state) {
        // Read only: the mutable overload may clobber a double.
        benchmark::DoNotOptimize(std::as_const(f));
        const MatchResult m = MatchC1C2(ParallelQ1, 6, f, 50, 30, 9.4, 1.6, 5.2);
        benchmark::DoNotOptimize(m);
        f += 1e-9;
    }
}

// range(0): the Q of the inductors (the capacitors' ten and four times that).
void LossyResolve(benchmark::State& state) {
    Design d = Lossy(470, static_cast<double>(state.range(0)));
    for (auto _ : state) {
        // Read only: the mutable overload may clobber a double.
        benchmark::DoNotOptimize(std::as_const(d.f));
        const LossyMatch m = SolveLossy(d);
        benchmark::DoNotOptimize(m);
        d.f += 1e-9;
    }
}

void LossyAnalysisAtF(benchmark::State& state) {
    Design d = Lossy(470, 100);
    for (auto _ : state) {
        // Read only: the mutable overload may clobber a double.
        benchmark::DoNotOptimize(std::as_const(d.f));
        const LossyAnalysis a = AnalyseLossy(d);
        benchmark::DoNotOptimize(a);
        d.f += 1e-9;
    }
}

BENCHMARK(IdealMatch);
BENCHMARK(LossyResolve)->ArgName("Q")->Arg(100)->Arg(30)->Arg(10);
BENCHMARK(LossyAnalysisAtF)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
