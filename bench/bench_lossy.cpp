// Both lossy matches against one closed-form ideal match, over the designs the tests check that
// have an exact lossy match with the typical Q of real parts; and the yield with losses, its
// boards with a match inside the travel apart from those that need the best setting over it.
// The summary gives the ratios of this one run. Each iteration nudges f so nothing carries over.

#include "bench/rate_summary.h"
#include "calc/circuit.h"
#include "calc/lossy.h"
#include "calc/response.h"
#include "calc/yield.h"
#include "tests/calc/design_cases.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

using namespace tarvosel;

constexpr PartQ Typical{.rfc = 100, .L = 100, .C = 1000, .C1 = 400, .C2 = 400, .Lpar = 100};

std::vector<Design> ExactCases() {
    std::vector<Design> designs;
    for (const testing::DesignCase& c : testing::DesignCases) {
        Design d = testing::MatchedDesign(c);
        d.losses = Typical;
        const LossyMatchOutcome o = SolveLossy(d).outcome;
        if (o == LossyMatchOutcome::Converged || o == LossyMatchOutcome::Vanished) {
            designs.push_back(d);
        }
    }
    return designs;
}

const std::vector<Design> Cases = ExactCases();

template <class F> void OverCases(benchmark::State& state, F f) {
    std::vector<Design> designs = Cases;
    std::size_t i = 0;
    for (auto _ : state) {
        Design& d = designs[i++ % designs.size()];
        // Read only: the mutable overload may clobber a double.
        benchmark::DoNotOptimize(std::as_const(d.f));
        f(d);
        d.f += 1e-9;
    }
    state.SetItemsProcessed(state.iterations());
}

void IdealMatch(benchmark::State& state) {
    OverCases(state, [](const Design& d) {
        benchmark::DoNotOptimize(MatchC1C2(d.q1, d.Lpar, d.f, d.rfc, d.C, d.L, d.Rin, d.Xin));
    });
}

// Both roots and the outcome: which continues the ideal first one, and the return loss at it.
void BothLossyMatches(benchmark::State& state) {
    OverCases(state, [](const Design& d) { benchmark::DoNotOptimize(SolveLossy(d)); });
}

// Both roots alone, as the yield takes them for each board.
void LossyRootsAlone(benchmark::State& state) {
    OverCases(state, [](const Design& d) { benchmark::DoNotOptimize(LossyMatchesOf(d)); });
}

// The ratio itself, the two measured in turns so that the machine's load falls on both alike.
void LossyOverIdeal(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    std::vector<Design> designs = Cases;
    double ideal = 0, lossy = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int k = 0; k < 200; ++k) {
            for (Design& d : designs) {
                benchmark::DoNotOptimize(std::as_const(d.f));
                benchmark::DoNotOptimize(
                    MatchC1C2(d.q1, d.Lpar, d.f, d.rfc, d.C, d.L, d.Rin, d.Xin));
            }
        }
        const auto t1 = Clock::now();
        for (int k = 0; k < 200; ++k) {
            for (Design& d : designs) {
                benchmark::DoNotOptimize(std::as_const(d.f));
                benchmark::DoNotOptimize(SolveLossy(d));
            }
        }
        const auto t2 = Clock::now();
        ideal += std::chrono::duration<double>(t1 - t0).count();
        lossy += std::chrono::duration<double>(t2 - t1).count();
        for (Design& d : designs) {
            d.f += 1e-9;
        }
    }
    state.counters["lossy_per_match"] = lossy / ideal;
}

// The window's example with losses, every part spread 5 %: range(0) 1 puts the travel around
// the lossy match (every board has one inside), 0 beside it (every board needs the best
// setting over the travel).
void YieldWithLosses(benchmark::State& state) {
    Design d = testing::MatchedDesign(testing::ParallelDefaults);
    d.losses = Typical;
    const LossyMatch m = SolveLossy(d);
    YieldInput in;
    in.nominal = d;
    in.boards = 2000;
    in.ranking = false;
    in.spreadPercent.fill(5);
    const bool inside = state.range(0) == 1;
    const double k = inside ? 1 : 1.6;
    in.c1 = {0.7 * k * m.C1, 1.3 * k * m.C1};
    in.c2 = {0.7 * k * m.C2, 1.3 * k * m.C2};
    YieldOptions one;
    one.threads = 1;
    YieldResult r;
    for (auto _ : state) {
        r = RunYield(in, one).result;
        benchmark::DoNotOptimize(r.fraction);
        in.seed += 1;
    }
    state.counters["best_searches"] = static_cast<double>(r.bestSearches) / in.boards;
    state.SetItemsProcessed(state.iterations() * in.boards);
}

BENCHMARK(IdealMatch);
BENCHMARK(BothLossyMatches);
BENCHMARK(LossyRootsAlone);
BENCHMARK(LossyOverIdeal)->MinTime(0.3);
BENCHMARK(YieldWithLosses)->ArgName("inside")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void Summary(const bench::RateCollector& c) {
    const double match = c.rateOf("IdealMatch");
    if (match <= 0) {
        return;
    }
    std::printf("\nOn one core, over %zu designs with an exact lossy match, in MatchC1C2 calls:\n",
                Cases.size());
    if (const auto it = c.ratio.find("LossyOverIdeal/min_time:0.300"); it != c.ratio.end()) {
        std::printf("  both lossy matches, measured in turns: %.2f (limit 3)\n", it->second);
    }
    std::printf("  both lossy matches by the separate rates: %.2f; the roots alone %.2f\n",
                match / c.rateOf("BothLossyMatches"), match / c.rateOf("LossyRootsAlone"));
    const double inside = c.rateOf("YieldWithLosses/inside:1"),
                 best = c.rateOf("YieldWithLosses/inside:0");
    if (inside > 0 && best > 0) {
        std::printf("The yield with losses, per board: %.1f with a match inside the travel, %.1f "
                    "where the best setting over the travel is searched\n",
                    match / inside, match / best);
    }
}

void RegisterNone() {}

} // namespace

int main(int argc, char** argv) {
    return tarvosel::bench::RunWithSummary(argc, argv, "lossy_per_match", RegisterNone, Summary);
}
