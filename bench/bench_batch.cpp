// tarvosel-cli's cost per design, matching only, beside one MatchC1C2 call: a line read,
// checked, matched and written on one core, and batches on 1 to all cores. The readers compared
// for the design files read the same line. The summary at the end gives the ratios.

#include "calc/circuit.h"
#include "cli/designrun.h"
#include "designfile/designfile.h"

#include <QByteArray>
#include <QJsonDocument>

#include "bench/rate_summary.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tarvosel;
using bench::Cores;

// The window's series example as a script would write it, f varied so nothing carries over.
std::string Line(int i) {
    // The remainder keeps f between 400 and 499, so the lines repeat after 100 and all have the
    // same length. Numbers are written as JSON strings.
    return R"({"model": "serie", "serie": {"RL": "12.7", "XL": "-6.87"}, "Rin": "1.6", )"
           R"("Xin": "5.2", "f": ")" +
           std::to_string(400 + i % 100) + R"(", "Lpar": "6", "rfc": "50", "C": "30", "L": "9.4"})";
}

// The baseline Summary sets the other costs against: the design of Line with its values already
// numbers, so no text is read or written.
void MatchOnce(benchmark::State& state) {
    // 12.7 and -6.87 are RL and XL of Line; the call below takes its Lpar, f, rfc, C, L, Rin and
    // Xin in that order.
    const Q1Parameters q1{Q1Model::Series, 12.7, 0, 0, -6.87};
    double f = 470;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f);
        const MatchResult m = MatchC1C2(q1, 6, f, 50, 30, 9.4, 1.6, 5.2);
        benchmark::DoNotOptimize(m);
        // Doubles near 470 lie about 5.7e-14 apart, so this step does change f, while a billion
        // iterations move it by only about 0.001.
        f += 1e-12;
    }
    state.SetItemsProcessed(state.iterations());
}

// The lines are built before the timed loop, which keeps string building out of the figure; 100 of
// them hold every f that Line can give.
void DesignLine(benchmark::State& state) {
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
        lines.push_back(Line(i));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const DesignResult result = RunLine(lines[i++ % lines.size()]);
        benchmark::DoNotOptimize(result.json.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// The ratio itself, the two measured in turns so that the machine's load falls on both alike.
void LineOverMatch(benchmark::State& state) {
    // One pair of clock reads covers this many calls, so the cost of reading the clock vanishes in
    // the sums.
    constexpr int Batch = 20'000;
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
        lines.push_back(Line(i));
    }
    const Q1Parameters q1{Q1Model::Series, 12.7, 0, 0, -6.87};
    double matchSeconds = 0, lineSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        double f = 470;
        const auto t0 = Clock::now();
        for (int i = 0; i < Batch; ++i) {
            benchmark::DoNotOptimize(f);
            const MatchResult m = MatchC1C2(q1, 6, f, 50, 30, 9.4, 1.6, 5.2);
            benchmark::DoNotOptimize(m);
            f += 1e-12;
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < Batch; ++i) {
            const DesignResult result = RunLine(lines[std::size_t(i) % lines.size()]);
            benchmark::DoNotOptimize(result.json.data());
        }
        const auto t2 = Clock::now();
        matchSeconds += std::chrono::duration<double>(t1 - t0).count();
        lineSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // Both sums cover equally many calls, so their quotient is the cost of one line in matches:
    // 0.4 s over 0.02 s gives 20. The name must stay the one main passes to RunWithSummary.
    state.counters["line_per_match"] = lineSeconds / matchSeconds;
}

// --batch from memory to memory on range(0) threads.
void Batch(benchmark::State& state) {
    const unsigned threads = unsigned(state.range(0));
    // The work grows with the threads, 20,000 lines for each on average: 4 threads share 80,000.
    const int count = 20'000 * int(threads);
    std::string input;
    for (int i = 0; i < count; ++i) {
        input += Line(i);
        input += '\n';
    }
    // The results go where a pipe would take them: through one buffer of a pipe's size, used
    // again and again, so that the sink's own page faults stay out of the figures.
    std::vector<char> pipe(1 << 16);
    std::size_t written = 0;
    for (auto _ : state) {
        // Starting again at 0 gives each iteration the whole input.
        std::size_t at = 0;
        // A read may end in the middle of a line, and 0 comes back once the input is used up. The
        // position is a plain captured variable, so calls must not overlap.
        BatchIo io{[&](char* buffer, std::size_t size) {
                       const std::size_t n = std::min(size, input.size() - at);
                       std::memcpy(buffer, input.data() + at, n);
                       at += n;
                       return n;
                   },
                   [&](std::string_view bytes) {
                       // Each slice overwrites the one before: 150,000 bytes go as 65,536, 65,536
                       // and 18,928.
                       for (std::size_t done = 0; done < bytes.size(); done += pipe.size()) {
                           const std::size_t n = std::min(pipe.size(), bytes.size() - done);
                           std::memcpy(pipe.data(), bytes.data() + done, n);
                       }
                       written += bytes.size();
                       return true;
                   }};
        const BatchOutcome outcome = RunBatch(io, threads);
        // A batch that dropped or refused lines would do less work and look faster, so both counts
        // are checked.
        if (outcome.failed != 0 || outcome.lines != std::size_t(count)) {
            state.SkipWithError("a line failed");
        }
        benchmark::DoNotOptimize(pipe.data());
        benchmark::DoNotOptimize(written);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The readers, on the same line: ReadDesign as it is (simdjson, RapidJSON only for a refusal),
// RapidJSON's SAX reader alone, simdjson alone and Qt's.
void ReadDesignQuick(benchmark::State& state) {
    const std::string line = Line(70);
    for (auto _ : state) {
        const DesignReadOutcome read = ReadDesign(line, DesignSource::Line);
        benchmark::DoNotOptimize(read.design.text.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void ReadRapidJsonSax(benchmark::State& state) {
    const std::string line = Line(70);
    for (auto _ : state) {
        const DesignReadOutcome read = ReadDesignWithMessages(line, DesignSource::Line);
        benchmark::DoNotOptimize(read.design.text.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// simdjson's on-demand reader taking every value's text, the copy into its padding included.
void ReadSimdjson(benchmark::State& state) {
    const std::string line = Line(70);
    // The parser outlives the iterations, so its working memory is reused rather than allocated
    // for each line.
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        // simdjson reads past the end of its input and needs padding there. The document refers to
        // this copy, which must therefore outlive it.
        const simdjson::padded_string padded(line);
        simdjson::ondemand::document doc = parser.iterate(padded);
        std::size_t texts = 0;
        for (auto field : doc.get_object()) {
            simdjson::ondemand::value value = field.value();
            // The nested "serie" object holds RL and XL as texts of its own; the other values are
            // plain strings.
            if (value.type() == simdjson::ondemand::json_type::object) {
                for (auto inner : value.get_object()) {
                    // On-demand values are parsed only when asked for, so each text is taken and
                    // copied. For Line(70) the lengths add up to 31.
                    texts += std::string(std::string_view(inner.value().get_string())).size();
                }
            } else {
                texts += std::string(std::string_view(value.get_string())).size();
            }
        }
        benchmark::DoNotOptimize(texts);
    }
    state.SetItemsProcessed(state.iterations());
}

void ReadQtJson(benchmark::State& state) {
    // Converted before the loop, since Qt parses a byte array and the conversion is not part of
    // reading.
    const QByteArray line = QByteArray::fromStdString(Line(70));
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        benchmark::DoNotOptimize(doc.isObject());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(MatchOnce);
BENCHMARK(DesignLine);
BENCHMARK(LineOverMatch)->MinTime(0.5);
BENCHMARK(ReadDesignQuick);
BENCHMARK(ReadRapidJsonSax);
BENCHMARK(ReadSimdjson);
BENCHMARK(ReadQtJson);

// Registered at run time because the number of cores is known only then. Real time is used since
// CPU time would by default count the calling thread alone; it also adds the "/real_time" that
// Summary looks up.
void RegisterThreads() {
    for (const int n : bench::ThreadCounts({1, 2, 4, 8, Cores()})) {
        benchmark::RegisterBenchmark("Batch", Batch)->Arg(n)->ArgName("threads")->UseRealTime();
    }
}

void Summary(const bench::RateCollector& c) {
    auto get = [&](const std::string& name) { return c.rateOf(name); };
    const double match = get("MatchOnce"), line = get("DesignLine");
    // The ratios by separate rates need both of these, so nothing is printed unless both are
    // positive.
    if (match <= 0 || line <= 0) {
        return;
    }
    std::printf("\nOne core: a design (read, checked, matched, written) costs\n");
    // MinTime appends a suffix to the benchmark's name, so an exact lookup would miss; lower_bound
    // finds the first name from this one on.
    if (const auto it = c.ratio.lower_bound("LineOverMatch"); it != c.ratio.end()) {
        std::printf("  %.1f MatchC1C2 calls, measured in turns (limit 30)\n", it->second);
    }
    // Rates are per second, so costs are their inverses: 250,000 lines/s beside 5,000,000
    // matches/s give 4.00 us and 20.0 calls.
    std::printf("  %.2f us, %.1f MatchC1C2 calls by the separate rates\n", 1e6 / line,
                match / line);
    std::printf("Readers on the same line, in MatchC1C2 calls: ReadDesign %.1f (RapidJSON SAX "
                "alone %.1f, simdjson alone %.1f, Qt %.1f)\n",
                match / get("ReadDesignQuick"), match / get("ReadRapidJsonSax"),
                match / get("ReadSimdjson"), match / get("ReadQtJson"));
    const double one = get("Batch/threads:1/real_time");
    std::printf("--batch on n threads, rate over n times the one-core rate (limit 0.75):\n");
    for (const auto& [name, r] : c.rate) {
        const std::string prefix = "Batch/threads:";
        // Passes over the other benchmarks, and avoids dividing by a missing one-thread rate.
        if (name.rfind(prefix, 0) != 0 || one <= 0) {
            continue;
        }
        // stoi stops at the slash, so "4/real_time" gives 4.
        const int n = std::stoi(name.substr(prefix.size()));
        // With 200,000 designs/s on one thread, 250,000 for a line alone and 640,000 on 4 threads,
        // this prints 0.80, 0.64 and 0.64 M.
        std::printf("  %2d threads: %.2f of n x --batch on one thread, %.2f of n x one line "
                    "alone; %.2f M designs/s\n",
                    n, r / (n * one), r / (n * line), r / 1e6);
    }
}

} // namespace

int main(int argc, char** argv) {
    return tarvosel::bench::RunWithSummary(argc, argv, "line_per_match", RegisterThreads, Summary);
}
