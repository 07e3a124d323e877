#pragma once

// What the benchmarks that end with a summary of ratios share: the thread counts they try, a
// reporter that keeps each benchmark's rate and one ratio counter, and the main around both.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvosel::bench {

inline int Cores() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The counts this machine has the cores for, rising, each once.
inline std::vector<int> ThreadCounts(std::vector<int> counts) {
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    std::erase_if(counts, [](int n) { return n > Cores(); });
    return counts;
}

// Keeps each benchmark's rate for the summary, and the counter that gives its ratio.
class RateCollector : public benchmark::ConsoleReporter {
public:
    explicit RateCollector(std::string ratioCounter)
        : ratioCounter_(std::move(ratioCounter)) {}

    std::map<std::string, double> rate; // items per second
    std::map<std::string, double> ratio;

    // 0 where the benchmark did not run or failed.
    double rateOf(const std::string& name) const {
        const auto it = rate.find(name);
        return it == rate.end() ? 0.0 : it->second;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (const auto it = run.counters.find("items_per_second");
                it != run.counters.end() && !run.error_occurred) {
                rate[run.benchmark_name()] = it->second;
            }
            if (const auto r = run.counters.find(ratioCounter_); r != run.counters.end()) {
                ratio[run.benchmark_name()] = r->second;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::string ratioCounter_;
};

// Google Benchmark's main, with benchmarks registered at run time and the summary after.
inline int RunWithSummary(int argc, char** argv, const char* ratioCounter,
                          void (*registerBenchmarks)(), void (*summary)(const RateCollector&)) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    registerBenchmarks();
    RateCollector collector(ratioCounter);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    summary(collector);
    return 0;
}

} // namespace tarvosel::bench
