// The chain's noise against what it is drawn beside: its figure at one frequency against one
// ResponseAt, the noise contours on a 51 x 51 grid and the record's whole noise (every choice's
// band and maps on the analysis map's grid) against the whole analysis they join (the 101 x 101
// return-loss map among it). Both transistors from two-port files with noise blocks; the
// summary gives the ratios of this one run.

#include "bench/rate_summary.h"
#include "calc/analysis.h"
#include "calc/response.h"
#include "design/noiserecord.h"
#include "tests/calc/design_cases.h"
#include "touchstone/chainnoise.h"
#include "touchstone/touchstone.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <utility>

namespace {

using namespace tarvosel;

// A device of 31 frequencies over 400–550 MHz with noise at 16 of them.
NetworkData Device() {
    NetworkData d;
    d.ports = 2;
    // Frequencies are stored in hertz here, while a Design's f is in MHz: i = 14 gives 470e6, the
    // 470 from which the one-frequency benchmarks start. x runs from 0 to 1 over the band, so
    // every value below drifts linearly with it.
    for (int i = 0; i <= 30; ++i) {
        const double f = 400e6 + 5e6 * i, x = i / 30.0;
        d.fHz.push_back(f);
        // The order is S11, S21, S12, S22, and std::polar takes its angles in radians: -1.6 is
        // about -92 degrees.
        d.s.push_back({std::polar(0.35 - 0.02 * x, -1.6 - 0.2 * x),
                       std::polar(2.4 - 0.2 * x, 1.2 - 0.2 * x), std::polar(0.04, 0.9),
                       std::polar(0.38 - 0.02 * x, -0.9 - 0.1 * x)});
        // Even i from 0 to 30 give the 16 noise rows, 10 MHz apart. At 475 MHz, for example, there
        // are S-parameters but no noise row.
        if (i % 2 == 0) {
            d.noise.push_back({f, 0.9 + 0.3 * x, 0.42 - 0.03 * x, 60 + 22 * x, 0.24 - 0.02 * x});
        }
    }
    return d;
}

// Built on the first call and kept until the program ends, so the addresses that Devices() hands
// out stay valid.
const NetworkData& Files() {
    static const NetworkData device = Device();
    return device;
}

// The losses are set after MatchedDesign returns, so C1 and C2 are not solved again for them. Each
// benchmark here starts from this same design, which keeps their ratios comparable.
Design Matched() {
    Design d = testing::MatchedDesign(testing::ParallelDefaults);
    d.losses = {.rfc = 100, .L = 100, .C = 1000, .C1 = 400, .C2 = 400, .Lpar = 100};
    return d;
}

NoiseDevices Devices() {
    return {&Files(), {0, 0}, &Files(), {0, 0}};
}

// A million iterations move f by only 0.001 MHz, so each call gets a new argument but does
// practically the same work.
void ResponseAtOneFrequency(benchmark::State& state) {
    const Design d = Matched();
    double f = 470;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::as_const(f));
        benchmark::DoNotOptimize(ResponseAt(d, f));
        f += 1e-9;
    }
    state.SetItemsProcessed(state.iterations());
}

// Same design, starting frequency and step as ResponseAtOneFrequency, so that the ratio of the two
// shows the cost of the noise alone.
void ChainNoiseAtOneFrequency(benchmark::State& state) {
    const Design d = Matched();
    const NoiseDevices devices = Devices();
    double f = 470;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::as_const(f));
        const ChainNoise n = ChainNoiseAt(d, devices, f);
        benchmark::DoNotOptimize(n.fChain);
        f += 1e-9;
    }
    state.SetItemsProcessed(state.iterations());
}

void WholeAnalysis(benchmark::State& state) {
    Design d = Matched();
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::as_const(d.f));
        const AnalysisRecord record = Analyse(d, {});
        benchmark::DoNotOptimize(record.map.returnLossDb.data());
        d.f += 1e-9;
    }
    state.SetItemsProcessed(state.iterations());
}

void NoiseContours(benchmark::State& state) {
    Design d = Matched();
    const NoiseDevices devices = Devices();
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::as_const(d.f));
        const NoiseGrid grid = NoiseMap(d, devices, 0.2, 51);
        benchmark::DoNotOptimize(grid.nfDb.data());
        d.f += 1e-9;
    }
    // One item is a whole 51 x 51 map, not one of its 2601 points; WholeAnalysis likewise counts
    // whole analyses.
    state.SetItemsProcessed(state.iterations());
}

void WholeNoise(benchmark::State& state) {
    Design d = Matched();
    const NoiseDevices devices = Devices();
    // Made once, outside the timing. The scope below keeps a pointer to its map, so this record
    // must outlive the loop; the band limits also stay those of the starting f.
    const AnalysisRecord analysis = Analyse(d, {});
    const NoiseFigureScope scope{.fLowMHz = analysis.fLow,
                                 .fHighMHz = analysis.fHigh,
                                 .mapSpan = AnalysisOptions{}.mapSpan,
                                 .mapSide = AnalysisOptions{}.mapSide,
                                 .designMap = &analysis.map};
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::as_const(d.f));
        const NoiseRecord record = EvaluateNoise(d, devices, scope);
        benchmark::DoNotOptimize(record.choices.data());
        d.f += 1e-9;
    }
    // Evaluates once more after the timed loop, only to report how many choices one record holds.
    state.counters["choices"] = double(EvaluateNoise(d, devices, scope).choices.size());
    state.SetItemsProcessed(state.iterations());
}

// These names are the keys that Summary passes to rateOf, so a rename must be made in both places.
// The millisecond unit affects the printed times, not the items per second.
void Register() {
    benchmark::RegisterBenchmark("ResponseAtOneFrequency", ResponseAtOneFrequency);
    benchmark::RegisterBenchmark("ChainNoiseAtOneFrequency", ChainNoiseAtOneFrequency);
    benchmark::RegisterBenchmark("WholeAnalysis", WholeAnalysis)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("NoiseContours51", NoiseContours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WholeNoise", WholeNoise)->Unit(benchmark::kMillisecond);
}

// The inputs are rates, so each ratio of costs is turned over: 2,000,000 ResponseAt and 1,000,000
// noise figures per second print 2.00. A line appears only when both its rates are above zero,
// which also keeps the divisors from being zero.
void Summary(const bench::RateCollector& c) {
    const double response = c.rateOf("ResponseAtOneFrequency");
    const double noise = c.rateOf("ChainNoiseAtOneFrequency");
    const double analysis = c.rateOf("WholeAnalysis");
    const double contours = c.rateOf("NoiseContours51");
    const double whole = c.rateOf("WholeNoise");
    if (response > 0 && noise > 0) {
        std::printf("chain noise figure at one f / one ResponseAt: %.2f (at most 3)\n",
                    response / noise);
    }
    if (analysis > 0 && contours > 0) {
        std::printf("noise contours 51 x 51 / whole analysis: %.1f %% (at most 50 %%)\n",
                    100 * analysis / contours);
    }
    if (analysis > 0 && whole > 0) {
        std::printf("the record's whole noise / whole analysis: %.1f %%\n", 100 * analysis / whole);
    }
}

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithSummary(argc, argv, "ratio", Register, Summary);
}
