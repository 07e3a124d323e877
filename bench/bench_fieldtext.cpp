/*
 * Times ReadNumber on a short text and on a megabyte of digits, and ResultText on prepared
 * doubles. Inputs are made before the timed loops from fixed seeds, so repeated runs of one build
 * measure the same data.
 */
#include "fieldtext/fieldtext.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace {

void BM_ReadNumberBoxText(benchmark::State& state) {
    const QString text = QStringLiteral("-6.87");
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvosel::ReadNumber(text));
    }
}
BENCHMARK(BM_ReadNumberBoxText);

// A pasted megabyte: random digits after the point (arg 0), or before it, which overflows (1).
void BM_ReadNumberMegabyte(benchmark::State& state) {
    constexpr int length = 1 << 20;
    std::mt19937 random(1);
    std::uniform_int_distribution<int> digit(0, 9);
    QString text = state.range(0) == 0 ? QStringLiteral("0.") : QStringLiteral("1");
    // The opening characters count towards the length, so both texts end at exactly 1,048,576
    // characters.
    while (text.size() < length) {
        text.append(QChar(u'0' + digit(random)));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvosel::ReadNumber(text));
    }
    // Counts one byte a character, though QString stores two.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_ReadNumberMegabyte)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ResultText(benchmark::State& state) {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::vector<double> values;
    for (int i = 0; i < 1024; ++i) {
        // Even places hold values from 1e-12 to 1e-11, odd ones from 1,000 to 10,000, so tiny and
        // large numbers alternate.
        values.push_back(mantissa(random) * (i % 2 == 0 ? 1e-12 : 1e3));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvosel::ResultText(values[i++ % values.size()]));
    }
}
BENCHMARK(BM_ResultText);

} // namespace

BENCHMARK_MAIN();
