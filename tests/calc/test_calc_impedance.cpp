/*
 * Checks the parallel combination of two impedances and the reactances of capacitors and
 * inductors. Worked examples fix the values, with zero or cancelling sums included; further tests
 * compare results bit for bit, since reordering the arithmetic can change the last digits without
 * showing in a rounded figure. The functions are called directly, with no state carried between
 * tests.
 */
#include "calc/circuit.h"
#include "tests/calc/calc_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace tarvosel::testing {
namespace {

struct ParallelCase {
    const char* name;
    Impedance z1, z2, expected;
};

class ParallelImpedanceTest : public ::testing::TestWithParam<ParallelCase> {};

// EXPECT_DOUBLE_EQ allows four units in the last place and takes 0 and -0 as equal, so the sign of
// a zero is left free.
TEST_P(ParallelImpedanceTest, GivesTheCombination) {
    const ParallelCase& c = GetParam();
    const Impedance z = ParallelImpedance(c.z1, c.z2);
    EXPECT_DOUBLE_EQ(z.R, c.expected.R);
    EXPECT_DOUBLE_EQ(z.X, c.expected.X);
}

// Where the sum is not zero the expected value is Z1 Z2 / (Z1 + Z2): 10 across -j10 is -j100 / (10
// - j10) = 5 - j5. Where it is exactly zero, as for j5 across -j5, the result is fixed at 0
// instead of a division by zero.
INSTANTIATE_TEST_SUITE_P(
    Examples, ParallelImpedanceTest,
    ::testing::Values(ParallelCase{"ResistorAcrossInductor", {1, 0}, {0, 1}, {0.5, 0.5}},
                      ParallelCase{"ResistorAcrossCapacitor", {10, 0}, {0, -10}, {5, -5}},
                      ParallelCase{"TwoEqualResistors", {2, 0}, {2, 0}, {1, 0}},
                      ParallelCase{"ZeroAcrossAnImpedance", {0, 0}, {3, -4}, {0, 0}},
                      ParallelCase{"ImpedanceAcrossZero", {-7, 0.25}, {0, 0}, {0, 0}},
                      ParallelCase{"TwoZerosDoNotDivideByZero", {0, 0}, {0, 0}, {0, 0}},
                      ParallelCase{"OppositeReactancesCancel", {0, 5}, {0, -5}, {0, 0}},
                      ParallelCase{"ImpedanceAcrossItsNegative", {3, -7}, {-3, 7}, {0, 0}},
                      // R X^2 / (R^2 + X^2) + j R^2 X / (R^2 + X^2)
                      ParallelCase{"ResistorAcrossReactance",
                                   {50, 0},
                                   {0, 30},
                                   {13.235294117647058, 22.058823529411764}},
                      ParallelCase{"ComplexPair", {3, 4}, {5, -12}, {4.9375, 2.9375}}),
    RowName<ParallelCase>);

TEST(ParallelImpedance, IsSymmetricBitForBit) {
    std::vector<std::pair<Impedance, Impedance>> pairs{
        {{20.3, 0}, {0, -26.285}}, {{1.6, 5.2}, {0, -11.4}}, {{0.1, -1e9}, {1e-9, 3}}};
    // A fixed seed repeats the same pairs on every run with the same library, so a failure can be
    // reproduced.
    std::mt19937_64 random(1);
    // Magnitudes run from 1e-20 to 1e20, so many sums lose one operand to rounding; swapping the
    // arguments must still give the same bits.
    std::uniform_real_distribution<double> exponent(-20, 20);
    std::bernoulli_distribution negative;
    auto value = [&] { return (negative(random) ? -1 : 1) * std::pow(10.0, exponent(random)); };
    for (int i = 0; i < 1000; ++i) {
        pairs.push_back({{value(), value()}, {value(), value()}});
    }
    for (const auto& [z1, z2] : pairs) {
        const Impedance a = ParallelImpedance(z1, z2), b = ParallelImpedance(z2, z1);
        EXPECT_EQ(Bits(a.R), Bits(b.R));
        EXPECT_EQ(Bits(a.X), Bits(b.X));
    }
}

TEST(ParallelImpedance, UsesASmallDenominatorUnchanged) {
    // Z1 + Z2 is j1e-9 or so; the square of that is far below the 1e-12 that stands in for an
    // exact zero, and the result must grow accordingly: Z1 Z2 / (Z1 + Z2) = (1 - 2 / d) + j1.
    const double d = (-1 + 1e-9) + 1;
    // The result is near -2e9 + j1. Both tolerances are a millionth of 2 / d, about 2000 ohm, so X
    // is only shown to be negligible beside R.
    const Impedance z = ParallelImpedance({1, 1}, {-1, -1 + 1e-9});
    EXPECT_NEAR(z.R, 1 - 2 / d, 1e-6 * (2 / d));
    EXPECT_NEAR(z.X, 1, 1e-6 * (2 / d));
}

TEST(Reactance, PiIsTheFifteenDigitConstant) {
    EXPECT_EQ(Pi, 3.14159265358979);
    EXPECT_EQ(Omega(1), 6.28318530717958);
    // Fails if Pi is replaced by the library's full-precision constant, which would shift results
    // that are compared bit for bit.
    EXPECT_NE(Omega(1), 2 * std::numbers::pi);
}

struct ReactanceCase {
    const char* name;
    double value;
    double threeDigits;
};

class WindowReactanceTest : public ::testing::TestWithParam<ReactanceCase> {};

TEST_P(WindowReactanceTest, At470MHz) {
    EXPECT_TRUE(ToThreeDigits(GetParam().value, GetParam().threeDigits));
}

INSTANTIATE_TEST_SUITE_P(ExampleValues, WindowReactanceTest,
                         ::testing::Values(ReactanceCase{"Omega", Omega(470), 2.95e3},
                                           ReactanceCase{"C30pF", CapReactance(30, 470), -11.3},
                                           ReactanceCase{"CL12_9pF", CapReactance(12.9, 470),
                                                         -26.3},
                                           ReactanceCase{"L9_4nH", IndReactance(9.4, 470), 27.8},
                                           ReactanceCase{"Ls1nH", IndReactance(1, 470), 2.95},
                                           ReactanceCase{"Lpar6nH", IndReactance(6, 470), 17.7},
                                           ReactanceCase{"Rfc50nH", IndReactance(50, 470), 148}),
                         RowName<ReactanceCase>);

TEST(Reactance, KeepsTheOrderOfItsOperations) {
    // The neighbours are what the tempting rewrites give: omega L / 1000 for 1 nH,
    // (0.001 omega) L for 6 nH, -(1e6 / omega) / C for 30 pF.
    EXPECT_EQ(Bits(IndReactance(1, 470)), Bits(0x1.79ff15e920168p+1));
    EXPECT_EQ(Bits(IndReactance(6, 470)), Bits(0x1.1b7f506ed810dp+4));
    EXPECT_EQ(Bits(CapReactance(30, 470)), Bits(-0x1.6933e4a74f0d5p+3));
}

TEST(Reactance, NegativeComponentsFlipTheSign) {
    // Rounding to nearest is symmetric about zero, so negating the component changes the sign of
    // the result and nothing else.
    EXPECT_EQ(Bits(CapReactance(-30, 470)), Bits(-CapReactance(30, 470)));
    EXPECT_GT(CapReactance(-30, 470), 0);
    EXPECT_EQ(Bits(IndReactance(-9.4, 470)), Bits(-IndReactance(9.4, 470)));
    EXPECT_LT(IndReactance(-9.4, 470), 0);
}

} // namespace
} // namespace tarvosel::testing
