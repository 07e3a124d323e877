// The yield's rate in boards per second, on one core and on many, in one run, beside one
// MatchC1C2 call: a board whose match falls inside the travel should cost little more than that
// call. The summary at the end gives the ratios.

#include "calc/circuit.h"
#include "calc/response.h"
#include "calc/yield.h"
#include "tests/calc/design_cases.h"

#include "bench/rate_summary.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace {

using namespace tarvosel;
using bench::Cores;

Design Example() {
    return testing::UnmatchedDesign(testing::ParallelDefaults);
}

// Every part of the example spreads by 2 %; the travel holds every board's match.
YieldInput Inside(Distribution distribution, std::int64_t boards) {
    YieldInput in;
    in.nominal = Example();
    in.c1 = {1, 20};
    in.c2 = {1, 20};
    in.spreadPercent.fill(2);
    in.distribution = distribution;
    in.boards = boards;
    in.ranking = false;
    return in;
}

void MatchOnce(benchmark::State& state) {
    const Design d = Example();
    double f = d.f;
    for (auto _ : state) {
        // Read only: the mutable overload may clobber a double.
        benchmark::DoNotOptimize(std::as_const(f));
        const MatchResult m = MatchC1C2(d.q1, d.Lpar, f, d.rfc, d.C, d.L, d.Rin, d.Xin);
        benchmark::DoNotOptimize(m);
        f += 1e-12;
    }
    state.SetItemsProcessed(state.iterations());
}

void Run(benchmark::State& state, const YieldInput& in, int threads) {
    YieldOptions options;
    options.threads = threads;
    for (auto _ : state) {
        const YieldOutcome out = RunYield(in, options);
        if (out.status != YieldStatus::Done) {
            state.SkipWithError("no result");
        }
        benchmark::DoNotOptimize(out.result.fraction);
    }
    state.SetItemsProcessed(state.iterations() * in.boards);
}

// The ratio itself, the two measured in turns so that the machine's load falls on both alike:
// one round times a batch of MatchC1C2 calls, then the same number of boards on one thread.
// range(0): 0 uniform, 1 normal.
void BoardOverMatch(benchmark::State& state) {
    const auto distribution = state.range(0) == 0 ? Distribution::Uniform : Distribution::Normal;
    constexpr std::int64_t Batch = 100'000;
    const YieldInput in = Inside(distribution, Batch);
    YieldOptions one;
    one.threads = 1;
    const Design d = Example();
    double matchSeconds = 0, boardSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        double f = d.f;
        const auto t0 = Clock::now();
        for (std::int64_t i = 0; i < Batch; ++i) {
            // Read only: the mutable overload may clobber a double.
            benchmark::DoNotOptimize(std::as_const(f));
            const MatchResult m = MatchC1C2(d.q1, d.Lpar, f, d.rfc, d.C, d.L, d.Rin, d.Xin);
            benchmark::DoNotOptimize(m);
            f += 1e-12;
        }
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(RunYield(in, one).result.fraction);
        const auto t2 = Clock::now();
        matchSeconds += std::chrono::duration<double>(t1 - t0).count();
        boardSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["board_per_match"] = boardSeconds / matchSeconds;
}

// range(0): 0 uniform, 1 normal; range(1): threads.
void BoardsInside(benchmark::State& state) {
    const auto distribution = state.range(0) == 0 ? Distribution::Uniform : Distribution::Normal;
    const int threads = static_cast<int>(state.range(1));
    Run(state, Inside(distribution, threads == 1 ? 200'000 : 1'000'000), threads);
}

// Every board's match lies outside the travel and no edge reaches the target: each board pays
// for the whole search along the four edges.
void BoardsOnEdges(benchmark::State& state) {
    YieldInput in = Inside(Distribution::Uniform, 2'000);
    in.c1 = {1, 4};
    in.c2 = {1, 10};
    in.targetDb = 60;
    Run(state, in, 1);
}

// The same boards with the ranking: one more solve per spreading part.
void BoardsRanked(benchmark::State& state) {
    YieldInput in = Inside(Distribution::Uniform, 100'000);
    in.ranking = true;
    Run(state, in, 1);
}

// With losses: every board solved by the lossy continuation, on every core.
void BoardsLossy(benchmark::State& state) {
    YieldInput in = Inside(Distribution::Uniform, 100'000);
    in.nominal.losses = {.rfc = 100, .L = 100, .C = 1000, .C1 = 400, .C2 = 400, .Lpar = 100};
    Run(state, in, Cores());
}

void EdgeSearch(benchmark::State& state) {
    const Design d = Example();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BestTravelReturnLoss(d, {1, 4}, {1, 10}, 1e9));
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(MatchOnce);
BENCHMARK(BoardOverMatch)->Arg(0)->Arg(1)->MinTime(0.5);
BENCHMARK(BoardsInside)->Args({0, 1})->Args({1, 1});
BENCHMARK(BoardsOnEdges);
BENCHMARK(BoardsRanked);
BENCHMARK(EdgeSearch);
BENCHMARK(BoardsLossy)->UseRealTime();

void RegisterThreads() {
    for (const int n : bench::ThreadCounts({2, 4, 8, 15, Cores()})) {
        benchmark::RegisterBenchmark("BoardsInside", BoardsInside)
            ->Args({0, n})
            ->ArgNames({"normal", "threads"})
            ->UseRealTime();
    }
}

void Summary(const bench::RateCollector& c) {
    auto get = [&](const std::string& name) { return c.rateOf(name); };
    const double match = get("MatchOnce");
    const double uniform = get("BoardsInside/0/1"), normal = get("BoardsInside/1/1");
    if (match <= 0 || uniform <= 0 || normal <= 0) {
        return;
    }
    std::printf("\nOne core, ideal parts, every match inside the travel:\n");
    for (const auto& [name, limit] :
         {std::pair{"BoardOverMatch/0", 1.5}, {"BoardOverMatch/1", 2.5}}) {
        if (const auto it = c.ratio.lower_bound(name);
            it != c.ratio.end() && it->first.rfind(name, 0) == 0) {
            std::printf("  a board costs %.2f MatchC1C2 calls with %s draws (limit %.1f)\n",
                        it->second, name[15] == '0' ? "uniform" : "normal", limit);
        }
    }
    if (const double edges = get("BoardsOnEdges"); edges > 0) {
        std::printf("  a board searched along the edges costs %.0f MatchC1C2 calls\n",
                    match / edges);
    }
    if (const double ranked = get("BoardsRanked"); ranked > 0) {
        std::printf("  a board with the ranking of its 9 parts costs %.2f MatchC1C2 calls\n",
                    match / ranked);
    }
    if (const double lossy = get("BoardsLossy/real_time"); lossy > 0) {
        std::printf("With losses on %d threads: 10^6 boards in %.0f ms (limit 1000)\n", Cores(),
                    1e3 * 1e6 / lossy);
    }
    std::printf("Uniform draws on n threads, rate over n times the one-core rate (limit 0.75):\n");
    for (const auto& [name, r] : c.rate) {
        const std::string prefix = "BoardsInside/normal:0/threads:";
        if (name.rfind(prefix, 0) != 0) {
            continue;
        }
        const int n = std::stoi(name.substr(prefix.size()));
        std::printf("  %2d threads: %.2f, 10^6 boards in %.1f ms\n", n, r / (n * uniform),
                    1e3 * 1e6 / r);
    }
}

} // namespace

int main(int argc, char** argv) {
    return tarvosel::bench::RunWithSummary(argc, argv, "board_per_match", RegisterThreads, Summary);
}
