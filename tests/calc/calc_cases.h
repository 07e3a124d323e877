#pragma once

// The window's example values and the comparisons the calc tests share.

#include "circuit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

namespace tarvosel::testing {

inline constexpr Q1Parameters ParallelQ1{Q1Model::Parallel, 20.3, 12.9, 1, 0};
inline constexpr Q1Parameters SeriesQ1{Q1Model::Series, 12.7, 0, 0, -6.87};

struct SizingInputs {
    Q1Parameters q1 = ParallelQ1;
    double Rin = 1.6, Xin = 5.2, f = 470;
};

inline SizingOutcome Size(const SizingInputs& in) {
    return SizeRfcLC(in.q1, in.Rin, in.Xin, in.f);
}

struct MatchInputs {
    Q1Parameters q1 = ParallelQ1;
    double Lpar = 6, f = 470, rfc = 50, C = 30, L = 9.4, Rin = 1.6, Xin = 5.2;
};

inline MatchResult Match(const MatchInputs& in) {
    return MatchC1C2(in.q1, in.Lpar, in.f, in.rfc, in.C, in.L, in.Rin, in.Xin);
}

// A value quoted to three significant digits: the actual one lies within half a unit of the
// third digit. A quoted 0 means exactly 0.
inline ::testing::AssertionResult ToThreeDigits(double actual, double quoted) {
    const double halfUnit =
        quoted == 0 ? 0 : 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(quoted))) - 2);
    if (std::fabs(actual - quoted) <= halfUnit) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " is not " << quoted << " to 3 digits";
}

// Names parameterised tests by their rows.
template <class Row> std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// Bit for bit, so -0 and +0 differ.
inline std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

} // namespace tarvosel::testing
