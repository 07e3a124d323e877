// Reading a two-port file of 10⁵ frequencies (about 11 MB, as a network analyser writes it),
// in each data format.

#include "touchstone/touchstone.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// The format goes into the option line only; the rows carry the same numbers whichever it is, so
// the three benchmarks differ just in how the pairs are to be read.
std::string File(const char* format, int points) {
    std::string text = "! synthetic two-port\n# MHz S ";
    text += format;
    text += " R 50\n";
    char row[256];
    for (int i = 0; i < points; ++i) {
        // Frequencies must rise in a Touchstone file; these run from 100 to 1099.99 for 100,000
        // points.
        const double f = 100 + i * 0.01;
        // One frequency and four pairs, at most about 150 characters, which fits the row buffer.
        std::snprintf(row, sizeof row, "%.6f %.9e %.9e %.9e %.9e %.9e %.9e %.9e %.9e\n", f,
                      0.5 - i * 1e-6, -30.0 + i * 1e-4, 4.2, 120.5, 0.05, 60.25, 0.61, -20.5);
        text += row;
    }
    return text;
}

void BM_ReadTwoPort(benchmark::State& state, const char* format) {
    const std::string text = File(format, 100000);
    for (auto _ : state) {
        tarvosel::ReadOutcome r = tarvosel::ReadTouchstone(text, 2);
        if (!r.ok) {
            // A range-based loop does not end by itself on an error, hence the break.
            state.SkipWithError(r.message.c_str());
            break;
        }
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

BENCHMARK_CAPTURE(BM_ReadTwoPort, RI, "RI")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadTwoPort, MA, "MA")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadTwoPort, DB, "DB")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
