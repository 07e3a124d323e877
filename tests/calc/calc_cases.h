#pragma once

// The window's example values and the comparisons the calc tests share.

#include "calc/circuit.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <random>
#include <string>

namespace tarvosel::testing {

inline constexpr Q1Parameters ParallelQ1{Q1Model::Parallel, 20.3, 12.9, 1, 0};
inline constexpr Q1Parameters SeriesQ1{Q1Model::Series, 12.7, 0, 0, -6.87};

inline constexpr double Inf = std::numeric_limits<double>::infinity();
inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

inline constexpr Q1Parameters Parallel(double RL, double CL, double Ls) {
    return {Q1Model::Parallel, RL, CL, Ls, 0};
}
inline constexpr Q1Parameters Series(double RL, double XL) {
    return {Q1Model::Series, RL, 0, 0, XL};
}

struct MatchInputs {
    Q1Parameters q1 = ParallelQ1;
    double Lpar = 6, f = 470, rfc = 50, C = 30, L = 9.4, Rin = 1.6, Xin = 5.2;
};

inline MatchResult Match(const MatchInputs& in) {
    return MatchC1C2(in.q1, in.Lpar, in.f, in.rfc, in.C, in.L, in.Rin, in.Xin);
}

// Sizing reads the same boxes but Lpar, rfc, C and L.
inline SizingOutcome Size(const MatchInputs& in) {
    return SizeRfcLC(in.q1, in.Rin, in.Xin, in.f);
}

// A value known to three significant digits: the actual one lies within half a unit of the
// third digit. An expected 0 means exactly 0.
inline ::testing::AssertionResult ToThreeDigits(double actual, double expected) {
    const double halfUnit =
        expected == 0 ? 0 : 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - 2);
    if (std::fabs(actual - expected) <= halfUnit) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " is not " << expected << " to 3 digits";
}

// ctest lists a case by its name rather than by its bytes. In the unnamed namespace of the
// including file, where its rows live, so that the call from GoogleTest finds it.
namespace {
template <class Row>
requires requires(const Row& row) {
    { row.name } -> std::convertible_to<const char*>;
}
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}
} // namespace

// Names parameterised tests by their rows.
template <class Row> std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// Bit for bit, so -0 and +0 differ.
inline std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// A fixed-seed source of inputs that reaches every path: log-uniform magnitudes of either sign
// over `decades` around each quantity's usual size, now and then an exact zero or a small
// integer, and, when `extremes`, the doubles at the ends of the range, infinities and NaN.
class InputSource {
public:
    InputSource(std::uint64_t seed, double decades, bool extremes)
        : random_(seed)
        , exponent_(-decades, decades)
        , extremes_(extremes) {}

    double Next(double usual) {
        const double pick = unit_(random_);
        const double sign = unit_(random_) < 0.5 ? -1 : 1;
        if (pick < 0.05) {
            return 0;
        }
        if (pick < 0.10) {
            return sign * std::floor(1 + 8 * unit_(random_));
        }
        if (extremes_ && pick < 0.25) {
            constexpr std::array special{std::numeric_limits<double>::denorm_min(),
                                         std::numeric_limits<double>::min(),
                                         1e-300,
                                         1e300,
                                         std::numeric_limits<double>::max(),
                                         Inf,
                                         NaN};
            return sign * special[random_() % special.size()];
        }
        return sign * usual * std::pow(10.0, exponent_(random_));
    }

    MatchInputs NextInputs() {
        const Q1Model model = unit_(random_) < 0.5 ? Q1Model::Parallel : Q1Model::Series;
        MatchInputs in{.q1 = {model, Next(20), Next(10), Next(1), Next(10)}};
        for (double* v : {&in.Lpar, &in.f, &in.rfc, &in.C, &in.L, &in.Rin, &in.Xin}) {
            *v = Next(*v); // the window's example value as the usual size
        }
        return in;
    }

private:
    std::mt19937_64 random_;
    std::uniform_real_distribution<double> exponent_;
    std::uniform_real_distribution<double> unit_{0, 1};
    bool extremes_;
};

} // namespace tarvosel::testing
