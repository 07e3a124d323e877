#include "calc/eseries.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvosel {

namespace {

// E24 in tenths and E192 in hundredths; the coarser series take every 2nd or 4th entry.
constexpr std::array<int, 24> E24Tenths{10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30,
                                        33, 36, 39, 43, 47, 51, 56, 62, 68, 75, 82, 91};
constexpr std::array<int, 192> E192Hundredths{
    100, 101, 102, 104, 105, 106, 107, 109, 110, 111, 113, 114, 115, 117, 118, 120, 121, 123,
    124, 126, 127, 129, 130, 132, 133, 135, 137, 138, 140, 142, 143, 145, 147, 149, 150, 152,
    154, 156, 158, 160, 162, 164, 165, 167, 169, 172, 174, 176, 178, 180, 182, 184, 187, 189,
    191, 193, 196, 198, 200, 203, 205, 208, 210, 213, 215, 218, 221, 223, 226, 229, 232, 234,
    237, 240, 243, 246, 249, 252, 255, 258, 261, 264, 267, 271, 274, 277, 280, 284, 287, 291,
    294, 298, 301, 305, 309, 312, 316, 320, 324, 328, 332, 336, 340, 344, 348, 352, 357, 361,
    365, 370, 374, 379, 383, 388, 392, 397, 402, 407, 412, 417, 422, 427, 432, 437, 442, 448,
    453, 459, 464, 470, 475, 481, 487, 493, 499, 505, 511, 517, 523, 530, 536, 542, 549, 556,
    562, 569, 576, 583, 590, 597, 604, 612, 619, 626, 634, 642, 649, 657, 665, 673, 681, 690,
    698, 706, 715, 723, 732, 741, 750, 759, 768, 777, 787, 796, 806, 816, 825, 835, 845, 856,
    866, 876, 887, 898, 909, 920, 931, 942, 953, 965, 976, 988};

template <std::size_t N, std::size_t M>
constexpr std::array<double, N / M> Every(const std::array<int, N>& table, double scale) {
    std::array<double, N / M> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = table[i * M] / scale;
    }
    return out;
}

constexpr auto E6 = Every<24, 4>(E24Tenths, 10);
constexpr auto E12 = Every<24, 2>(E24Tenths, 10);
constexpr auto E24 = Every<24, 1>(E24Tenths, 10);
constexpr auto E48 = Every<192, 4>(E192Hundredths, 100);
constexpr auto E96 = Every<192, 2>(E192Hundredths, 100);
constexpr auto E192 = Every<192, 1>(E192Hundredths, 100);

constexpr std::array<std::string_view, 6> Names{"E6", "E12", "E24", "E48", "E96", "E192"};

// m * 10^k with the power exact, so that 47 tenths in the decade of 0.1 read 0.47.
double Scaled(double m, int k) {
    return k >= 0 ? m * std::pow(10.0, k) : m / std::pow(10.0, -k);
}

// The double nearest the decimal digits * 10^k: beyond 10^22 no power of ten is a double, and
// the product or quotient above misses the nearest by an ulp (3e-29 as 2.9999999999999997e-29).
double Decimal(int digits, int k) {
    const std::string text = std::to_string(digits) + 'e' + std::to_string(k);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

std::string_view SeriesName(ESeries series) {
    return Names[static_cast<std::size_t>(series)];
}

std::optional<ESeries> SeriesNamed(std::string_view name) {
    for (const ESeries s : AllESeries) {
        if (SeriesName(s) == name) {
            return s;
        }
    }
    return std::nullopt;
}

std::span<const double> SeriesDecade(ESeries series) {
    switch (series) {
    case ESeries::E6:
        return E6;
    case ESeries::E12:
        return E12;
    case ESeries::E24:
        return E24;
    case ESeries::E48:
        return E48;
    case ESeries::E96:
        return E96;
    case ESeries::E192:
        break;
    }
    return E192;
}

StandardValue NearestStandard(double part, ESeries series) {
    if (!std::isfinite(part)) {
        return {.outcome = StandardValue::NotFinite};
    }
    if (!(part > 0)) {
        return {.outcome = StandardValue::NotPositive};
    }
    // log10 may round a value just below a power of ten into the next decade or back; the
    // decades either side are searched too, which also covers the step from the decade's last
    // value to the next one's first.
    const int decade = static_cast<int>(std::floor(std::log10(part)));
    // From the table's integers (tenths or hundredths), so that 4.99 in the decade of 10 reads
    // 49.9 rather than 4.99 * 10.
    const bool tenths = series == ESeries::E6 || series == ESeries::E12 || series == ESeries::E24;
    const double scale = tenths ? 10 : 100;
    const int places = tenths ? 1 : 2;
    double best = 0, bestRatio = std::numeric_limits<double>::infinity();
    int bestDigits = 0, bestPower = 0;
    for (int k = decade - 1; k <= decade + 1; ++k) {
        for (const double m : SeriesDecade(series)) {
            const int digits = static_cast<int>(std::round(m * scale));
            const double candidate = Scaled(digits, k - places);
            const double ratio = std::fabs(std::log(candidate / part));
            // Exactly halfway by ratio, the lower value.
            if (ratio < bestRatio) {
                best = candidate;
                bestRatio = ratio;
                bestDigits = digits;
                bestPower = k - places;
            }
        }
    }
    if (best > 0 && std::isfinite(best)) {
        best = Decimal(bestDigits, bestPower);
    }
    // At the ends of the doubles the neighbouring decades are 0 or infinite.
    if (!(best > 0) || !std::isfinite(best)) {
        return {.outcome = StandardValue::NotFinite};
    }
    return {.value = best, .errorPercent = 100 * ((best - part) / part)};
}

} // namespace tarvosel
