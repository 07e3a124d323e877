// The chain's stability check against the response it sits beside, as ratios of one run: one
// evaluation of the chain at one (C1, C2, f) against one ResponseAt, the check over 1000 file
// frequencies against 1000 ResponseAt, and the stable region over the travel on every core
// against one core.

#include "calc/circuit.h"
#include "calc/response.h"
#include "touchstone/stability.h"
#include "touchstone/touchstone.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tarvosel;

// MatchC1C2 and DesignOf take the same values in the same order: q1, Lpar, f, rfc, C, L, Rin, Xin.
// Change both lists together, or C1 and C2 will belong to another network.
Design Example() {
    const Q1Parameters q1{Q1Model::Parallel, 20.3, 12.9, 1, 0};
    const MatchResult m = MatchC1C2(q1, 6, 470, 50, 30, 9.4, 1.6, 5.2);
    Design d = DesignOf(q1, 6, 470, 50, 30, 9.4, 1.6, 5.2, m);
    // By position: rfc, L, C, C1, C2, Lpar. Set after the match, so C1 and C2 remain the lossless
    // solution.
    d.losses = {100, 100, 1000, 400, 400, 100};
    d.srf = {900, 1400};
    return d;
}

// Takes magnitude and angle pairs with the angles in degrees, S21 before S12.
TwoPortS Polar(double m11, double a11, double m21, double a21, double m12, double a12, double m22,
               double a22) {
    const double deg = Pi / 180;
    return {std::polar(m11, a11 * deg), std::polar(m21, a21 * deg), std::polar(m12, a12 * deg),
            std::polar(m22, a22 * deg)};
}

// A two-port over 100–1100 MHz, `points` frequencies: potentially unstable (high gain and
// feedback), or unconditionally stable, where every frequency of the check is evaluated.
NetworkData Device(int points, bool stable) {
    NetworkData data;
    data.ports = 2;
    for (int i = 0; i < points; ++i) {
        // Needs at least two points, since one would divide zero by zero. With 1000 points the
        // step is about 1.001 MHz, and x runs from 1 to 11.
        const double f = 100 + 1000.0 * i / (points - 1), x = f / 100;
        data.fHz.push_back(f * 1e6);
        // The magnitudes must not go negative, which std::polar does not allow. The stable S21
        // falls from 2.4 to 0.4 over this range and would reach zero at x = 13, so a wider band
        // needs other slopes.
        data.s.push_back(stable
                             ? Polar(0.30 + 0.02 * x, -60 - 8 * x, 2.6 - 0.2 * x, 100 - 9 * x,
                                     0.03 + 0.004 * x, 60 - 3 * x, 0.40 - 0.01 * x, -35 - 4 * x)
                             : Polar(0.85 - 0.02 * x, -40 - 10 * x, 5.0 - 0.3 * x, 110 - 12 * x,
                                     0.09 + 0.005 * x, 50 - 2 * x, 0.75 - 0.02 * x, -30 - 6 * x));
    }
    return data;
}

const Design& TheDesign() {
    static const Design d = Example();
    return d;
}

// The benchmarks fetch this reference before their loops, so the building is never timed. The
// tables are static and declared first, so they are ready when ChainSetupOf takes their addresses
// and last as long as the setup.
const ChainSetup& Setup() {
    static const NetworkData q1 = Device(1000, false), q2 = Device(1000, false);
    static const ChainSetup setup = ChainSetupOf(TheDesign(), &q1, 0.1, &q2, -0.2);
    return setup;
}

const ChainSetup& StableSetup() {
    static const NetworkData q = Device(1000, true);
    static const ChainSetup setup = ChainSetupOf(TheDesign(), &q, 0.1, &q, -0.2);
    return setup;
}

void BM_ResponseAt(benchmark::State& state) {
    const Design& d = TheDesign();
    double f = 300;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ResponseAt(d, f));
        // Steps from 300 to about 700.34 and starts again, 1083 frequencies in a cycle.
        // BM_ChainEvaluation makes the same walk, so both averages cover the same frequencies.
        f = f < 700 ? f + 0.37 : 300;
    }
}
BENCHMARK(BM_ResponseAt);

void BM_ChainEvaluation(benchmark::State& state) {
    const ChainSetup& setup = Setup();
    const Design& d = TheDesign();
    double f = 300;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ChainReflectionsAt(setup, d.C1, d.C2, f));
        f = f < 700 ? f + 0.37 : 300;
    }
}
BENCHMARK(BM_ChainEvaluation);

// The 1000 comes from the Device calls in Setup() and returns as a divisor in main; all of them
// must change together.
void BM_CheckOver1000(benchmark::State& state) {
    const ChainSetup& setup = Setup();
    const Design& d = TheDesign();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CheckChain(setup, d.C1, d.C2));
    }
}
BENCHMARK(BM_CheckOver1000)->Unit(benchmark::kMicrosecond);

// The argument is the number of threads. The travel runs from half to twice each matched
// capacitor.
void BM_StableRegion(benchmark::State& state) {
    const ChainSetup& setup = StableSetup();
    const Design& d = TheDesign();
    const auto threads = unsigned(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            StableRegion(setup, 0.5 * d.C1, 2 * d.C1, 0.5 * d.C2, 2 * d.C2, 21, threads));
    }
}

// hardware_concurrency may return 0 when the count is unknown; that becomes 1 thread.
unsigned Cores() {
    return std::max(1u, std::thread::hardware_concurrency());
}

// Each benchmark's real time per iteration, for the ratios.
class TimeCollector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.iterations > 0) {
                // The accumulated time is in seconds whatever unit a benchmark prints in, so the
                // quotients can be compared directly. A later run with the same name replaces the
                // earlier one.
                seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
            }
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    // Real time is needed because CPU time would by default count the main thread alone and miss
    // the workers. The two names keep the runs apart even on a one-core machine, where both have
    // the argument 1.
    benchmark::RegisterBenchmark("BM_StableRegion/1", BM_StableRegion)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_StableRegion/cores", BM_StableRegion)
        ->Arg(int(Cores()))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    TimeCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // Looks up by prefix because the library appends the argument and the time type, as in
    // BM_StableRegion/1/1/real_time. The first match in name order wins, and 0 means that nothing
    // was recorded.
    const auto at = [&](const char* prefix) {
        for (const auto& [name, s] : collector.seconds) {
            if (name.rfind(prefix, 0) == 0) {
                return s;
            }
        }
        return 0.0;
    };
    const double response = at("BM_ResponseAt"), chain = at("BM_ChainEvaluation"),
                 check = at("BM_CheckOver1000"), one = at("BM_StableRegion/1"),
                 all = at("BM_StableRegion/cores");
    // One missing time drops all three lines. These are times, not rates, so the costlier side is
    // on top: 0.3 us against 0.2 us prints 1.50. With 8 cores, 800 ms against 125 ms prints 6.40
    // beside a bound of 5.60.
    if (response > 0 && chain > 0 && check > 0 && one > 0 && all > 0) {
        std::printf("chain evaluation / ResponseAt: %.2f (at most 2)\n", chain / response);
        std::printf("check over 1000 frequencies / (1000 ResponseAt): %.2f (at most 4)\n",
                    check / (1000 * response));
        std::printf("stable region, speed-up on %u cores: %.2f (at least %.2f)\n", Cores(),
                    one / all, 0.7 * Cores());
    }
    benchmark::Shutdown();
    return 0;
}
