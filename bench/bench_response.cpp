// The whole analysis after a click on the matching command, as the analysis window asks for
// it: Analyse with the window's options (the adaptive sweep over +-20 %, both bands found on the
// response, the 101 x 101 trimmer map over +-20 %, both two-sided tolerances and the second
// match with its own sweep and bands), on the designs the tests check. Each iteration nudges f
// so nothing carries over. Links calc alone.

#include "calc/analysis.h"
#include "calc/circuit.h"
#include "calc/eseries.h"
#include "calc/lossy.h"
#include "calc/response.h"
#include "tests/calc/design_cases.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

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

// The same click with the typical Q of real parts and a series for rfc, C and L: the analysis
// of the lossy network, its figures at f (AnalyseLossy), the ideal curves drawn faint beside,
// and the standard values with C1 and C2 re-solved, their tolerances and bands.
void WholeAnalysisWithLosses(benchmark::State& state) {
    testing::DesignCase c = Case(state);
    state.SetLabel(c.name);
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::as_const(c.f));
        Design d = testing::MatchedDesign(c);
        d.losses = {.rfc = 100, .L = 100, .C = 1000, .C1 = 400, .C2 = 400, .Lpar = 100};
        const AnalysisRecord record = Analyse(d, {});
        const LossyAnalysis lossy = AnalyseLossy(d);
        Design ideal = d;
        ideal.losses = {};
        const auto faint = Sweep(ideal, 0.8 * d.f, 1.2 * d.f, 401);
        Design standard = d;
        standard.rfc = NearestStandard(d.rfc, ESeries::E12).value;
        standard.C = NearestStandard(d.C, ESeries::E12).value;
        standard.L = NearestStandard(d.L, ESeries::E12).value;
        const LossyMatch m = SolveLossy(standard);
        standard.C1 = m.C1;
        standard.C2 = m.C2;
        const auto t1 = TrimmerToleranceSides(standard, Trimmer::C1, 20, 0.5);
        const auto t2 = TrimmerToleranceSides(standard, Trimmer::C2, 20, 0.5);
        // Their bands found as the analysis finds its own, over its span.
        const SweepRange range = SweepRangeOf(standard, 0.2);
        const auto sweep = AdaptiveSweep(standard, range.fLow, range.fHigh, 401);
        const Band b10 = BandOnResponse(standard, sweep, 10);
        const Band b20 = BandOnResponse(standard, sweep, 20);
        benchmark::DoNotOptimize(record.sweep.data());
        benchmark::DoNotOptimize(lossy);
        benchmark::DoNotOptimize(faint.data());
        benchmark::DoNotOptimize(t1);
        benchmark::DoNotOptimize(t2);
        benchmark::DoNotOptimize(b10);
        benchmark::DoNotOptimize(b20);
        c.f += 1e-9;
    }
}

using SweepFunction = std::vector<Reflection> (*)(const Design&, double, double, int);

void TimeSweep(benchmark::State& state, SweepFunction sweepOf) {
    const Design d = testing::MatchedDesign(Case(state));
    state.SetLabel(Case(state).name);
    for (auto _ : state) {
        const auto sweep = sweepOf(d, 0.8 * d.f, 1.2 * d.f, 401);
        benchmark::DoNotOptimize(sweep.data());
    }
}

// The adaptive sweep alone, against the even 401-point sweep it starts from.
void AdaptiveSweepAlone(benchmark::State& state) {
    TimeSweep(state, AdaptiveSweep);
}

void EvenSweep(benchmark::State& state) {
    TimeSweep(state, Sweep);
}

void TimeResponseAt(benchmark::State& state, const Design& d) {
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

void ResponseAtOneFrequency(benchmark::State& state) {
    TimeResponseAt(state, testing::MatchedDesign(testing::ParallelDefaults));
}

// The same with both transistors' impedances sampled, as from files of 201 frequencies.
void ResponseAtOneFrequencySampled(benchmark::State& state) {
    Design d = testing::MatchedDesign(testing::ParallelDefaults);
    auto samples = std::make_shared<ImpedanceSamples>();
    for (int i = 0; i <= 200; ++i) {
        samples->points.push_back({100 + 2.0 * i, 20 + 0.01 * i, -5 + 0.02 * i});
    }
    d.q1Output = samples;
    d.q2Input = samples;
    TimeResponseAt(state, d);
}

void EveryDesign(benchmark::internal::Benchmark* b) {
    b->ArgName("design");
    for (std::size_t i = 0; i < std::size(DesignCases); ++i) {
        b->Arg(static_cast<long>(i));
    }
}

BENCHMARK(WholeAnalysis)->Apply(EveryDesign)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeAnalysisWithLosses)->Apply(EveryDesign)->Unit(benchmark::kMillisecond);
BENCHMARK(AdaptiveSweepAlone)->Apply(EveryDesign)->Unit(benchmark::kMicrosecond);
BENCHMARK(EvenSweep)->Apply(EveryDesign)->Unit(benchmark::kMicrosecond);
BENCHMARK(ResponseAtOneFrequency);
BENCHMARK(ResponseAtOneFrequencySampled);

} // namespace

BENCHMARK_MAIN();
