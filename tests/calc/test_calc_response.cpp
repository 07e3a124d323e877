/*
 * Tests a matching network's response at one frequency and what is built on it: sweeps, bands,
 * trimmer maps and tolerances, and the exported texts. Many designs come from Matched, which runs
 * Match on the defaults or on a few changed inputs; tests then alter copies of the result.
 * Expected numbers come from a long double recomputation, from arithmetic by hand, or from a
 * direct ResponseAt at the same point. Tests on generated inputs skip what has no match or
 * response, then check that enough cases were left. The locale tests change process-wide state and
 * restore it.
 */
#include "calc/circuit.h"
#include "calc/export.h"
#include "calc/response.h"
#include "tests/calc/calc_cases.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace tarvosel::testing {
namespace {

using Real = long double;
using Complex = std::complex<Real>;

// Takes a match the caller already has, so that Match is not run twice. It does not look at
// m.done(); the caller checks that first.
Design DesignFor(const MatchInputs& in, const MatchResult& m) {
    return DesignOf(in.q1, in.Lpar, in.f, in.rfc, in.C, in.L, in.Rin, in.Xin, m);
}

// An omitted argument means the default values of MatchInputs, and a call such as Matched({.Xin =
// 5.2}) changes just the named field. Whether a match was found is not checked here.
Design Matched(const MatchInputs& in = {}) {
    return DesignFor(in, Match(in));
}

// The match and the response at f in long double, each quantity the double computation hands
// on multiplied by (1 + e[k]): a rounding of it is a change of e[k] by at most a few units.
class Perturbed {
public:
    // Keeps a reference to e, so the vector must outlive the object.
    explicit Perturbed(const std::vector<Real>& e)
        : e_(e) {}

    // The order of the calls decides which e[k] a quantity gets. at() throws if a computation has
    // more roundings than e has entries.
    Real P(Real v) { return v * (1 + e_.at(k_++)); }
    // The two parts round separately, so a complex value uses two entries, the real part's first.
    Complex P(Complex z) {
        const Real r = P(z.real());
        return {r, P(z.imag())};
    }
    // After one run of Gamma this is the number of roundings it has, which BoundOf uses as its
    // loop limit.
    std::size_t used() const { return k_; }

private:
    const std::vector<Real>& e_;
    // Only ever grows, so one object serves one evaluation; a second run needs a new object to
    // start at e[0] again.
    std::size_t k_ = 0;
};

// Repeats the match and then the response, with a P around each intermediate value. The sequence
// of P calls depends on Q1's model and not on e, so an index k means the same rounding in each run
// for the same inputs. A change to the formulas under test has to be repeated here, or the bound
// describes another computation.
Complex Gamma(const MatchInputs& in, Perturbed& p) {
    const Real w = (2 * Real(Pi)) * in.f;
    // With f in MHz, C in pF and L in nH these factors give ohms: at 470 MHz w is about 2953, so
    // 10 pF is -33.9 ohm and 10 nH is 29.5 ohm.
    auto cap = [&](Real C) { return p.P(-1e6L / (w * C)); };
    auto ind = [&](Real L) { return p.P(0.001L * (w * L)); };
    auto par = [](Complex a, Complex b) { return a * b / (a + b); };
    auto j = [](Real x) { return Complex(0, x); };
    const bool parallel = in.q1.model == Q1Model::Parallel;
    // Formed alike (the same bits) by the match and by the response.
    const Complex zo = parallel ? p.P(p.P(par(in.q1.RL, j(cap(in.q1.CL)))) + j(ind(in.q1.Ls)))
                                : Complex(in.q1.RL, in.q1.XL);
    // Each of these is rounded once and then used by both the match and the response, so one entry
    // moves both together. C1 and C2 go through cap again further down and take new entries there.
    const Real XLpar = ind(in.Lpar), Xrfc = ind(in.rfc), XC = cap(in.C), XLm = ind(in.L);

    // Q2's side: Rin + jXin across C, then L in series. The source below it is Q1's output across
    // the choke.
    const Complex load = p.P(p.P(par({in.Rin, in.Xin}, j(XC))) + j(XLm));
    const Complex source = p.P(par(zo, j(Xrfc)));
    const Real R = load.real(), X = load.imag(), Rs = source.real(), Xs = source.imag();
    // XA is the reactance of C1's arm plus Xs, XB that of C2's arm. The match needs R + jX across
    // jXB to equal Rs - jXA; equal conductances, R / (R^2 + X^2) = Rs / (Rs^2 + XA^2), give T =
    // XA^2. For R 10, X 20, Rs 25: T = (10000 + 2500 - 6250) / 10 = 625.
    const Real T = p.P((p.P(Rs * X * X) + p.P(Rs * R * R) - p.P(R * Rs * Rs)) / R);
    // Both roots of T solve the equation; the bound follows the negative one. In the example XA =
    // -25.
    const Real XA = p.P(-std::sqrt(T));
    // From the real part of the same equation multiplied out. In the example -(250 - 500) / (-25 +
    // 20) = -50, and 10 + j20 across -j50 is indeed 25 + j25, which is Rs - jXA.
    const Real XB = p.P(-(p.P(R * Rs) + p.P(X * XA)) / p.P(XA + X));
    // Takes XLpar and Xs out of XA to leave C1's own reactance, then turns that into a
    // capacitance. C2's arm holds no Xs, so only XLpar comes out of XB.
    const Real C1 = p.P(-1e6L / (p.P(p.P(XA - XLpar) - Xs) * w));
    const Real C2 = p.P(-1e6L / (p.P(XB - XLpar) * w));

    // XL and Xin go through their inductor or capacitor and back.
    const Complex zs = parallel ? zo : Complex(in.q1.RL, p.P(Real(in.q1.XL)));
    const Complex load2 = p.P(p.P(par({in.Rin, p.P(Real(in.Xin))}, j(XC))) + j(XLm));
    // From here on the response: C2 in series with its XLpar, across the load.
    const Complex b = p.P(par(j(p.P(cap(C2) + XLpar)), load2));
    // A series reactance leaves the real part as it is, so only the imaginary part is rounded
    // anew.
    const Complex arm(b.real(), p.P(p.P(b.imag() + cap(C1)) + XLpar));
    const Complex zl = p.P(par(j(Xrfc), arm));
    // The quotient gets no entry of its own: a relative error of a result near zero hardly moves
    // it.
    return (zl - std::conj(zs)) / (zl + zs);
}

// The test adds the two as exact + 8 eps * sensitivity.
struct GammaBound {
    Real exact;       // |Gamma| in long double with the design's own values
    Real sensitivity; // sum over k of |dGamma / de[k]|
};

// Finds each derivative by a forward difference, one rounding at a time. Gamma uses 44 entries
// with a parallel Q1 and 39 with a series one, so 64 leaves room; past that, at() throws.
GammaBound BoundOf(const MatchInputs& in) {
    std::vector<Real> e(64, 0);
    Perturbed base(e);
    const Complex g0 = Gamma(in, base);
    // Small enough for the difference to be close to the derivative, yet far above the rounding of
    // an 80-bit long double, about 1e-19.
    constexpr Real h = 1e-10L;
    Real sum = 0;
    for (std::size_t k = 0; k < base.used(); ++k) {
        e[k] = h;
        // A new object, so that the count starts at 0 and e[k] meets the same quantity as in the
        // base run.
        Perturbed p(e);
        sum += std::abs(Gamma(in, p) - g0) / h;
        // Back to zero before the next k, or the following differences would mix several errors.
        e[k] = 0;
    }
    return {std::abs(g0), sum};
}

// A matched design reflects nothing at f: Gamma is zero but for the rounding of the match and of
// the response. Each quantity either hands on is rounded once, by at most a few units of its
// own size, so |Gamma| <= |Gamma exact| + 8 eps sum_k |dGamma / de[k]|, the sensitivities found
// in long double by a small step.
TEST(ResponseAt, AMatchedDesignReflectsNothingAtItsFrequency) {
    // The epsilon of double, since that is the arithmetic under test; long double serves only to
    // find the bound.
    constexpr Real Eps = std::numeric_limits<double>::epsilon();
    InputSource source(11, 1, false);
    int reflected[2] = {0, 0}, tight = 0, defined = 0;
    for (int i = 0; i < 30000; ++i) {
        const MatchInputs in = source.NextInputs();
        const MatchResult m = Match(in);
        if (!m.done()) {
            continue;
        }
        const Reflection r = ResponseAt(DesignFor(in, m), in.f);
        if (in.f < 0) { // a match, as a formula, but no frequency to respond at
            ASSERT_EQ(r.undefined, ResponseUndefined::Other) << i;
            continue;
        }
        const Impedance zo = Q1OutputImpedance(in.q1, in.f);
        if (zo.R <= 0) { // then so is Rin's side, or there would be no match
            ASSERT_EQ(r.undefined, ResponseUndefined::SourceNotResistive) << i;
            continue;
        }
        ASSERT_TRUE(r.defined()) << i;
        ++defined;
        // Index 0 counts the parallel model and index 1 the series one.
        ++reflected[in.q1.model == Q1Model::Series];
        const GammaBound bound = BoundOf(in);
        const Real allowed = bound.exact + 8 * Eps * bound.sensitivity;
        ASSERT_LE(std::hypot(r.gammaRe, r.gammaIm), allowed) << i;
        tight += allowed < 1e-9;
        // With allowed at 1e-9 the loss must be at least 180 dB, or the cap where that is lower.
        ASSERT_GE(r.returnLossDb, std::min<Real>(ReturnLossCapDb, -20 * std::log10(allowed))) << i;
        ASSERT_LE(r.mismatchLossDb, 1e-6) << i;
    }
    // Many inputs are skipped above; these counts make the test fail if too few of either model
    // were really compared.
    EXPECT_GT(reflected[0], 300);
    EXPECT_GT(reflected[1], 300);
    EXPECT_GT(tight, 0.9 * defined); // the bound is not vacuous
}

TEST(ResponseAt, TheWindowDefaultsReachTheCap) {
    for (const Q1Parameters& q1 : {ParallelQ1, SeriesQ1}) {
        const Reflection r = ResponseAt(Matched({.q1 = q1}), 470);
        ASSERT_TRUE(r.defined());
        // Equality, because the loss is clipped to the cap instead of growing without limit as
        // Gamma nears zero.
        EXPECT_EQ(r.returnLossDb, ReturnLossCapDb);
        EXPECT_LT(std::hypot(r.gammaRe, r.gammaIm), 1e-14);
    }
}

// At 2f every reactance is a round number: Xrfc 100, XC1 -40, XC2 -30, XLpar 10, XL (of L) 20,
// XC -50, Xin 20 (10 ohm of inductor at f), and XL -10 (-20 ohm of capacitor at f) or CL -10,
// Ls 3. By hand: Q2 with C 25 + j25, + L 25 + j45, across C2's arm 8 - j28, + C1's arm 8 - j58,
// across the choke (80000 - j237200) / 1828.
struct ClosedForm {
    const char* name;
    Q1Parameters q1;
    // The source impedance expected at 2f, not at f.
    std::complex<double> zs;
};

class ResponseClosedForm : public ::testing::TestWithParam<ClosedForm> {};

TEST_P(ResponseClosedForm, AtTwiceTheFrequency) {
    constexpr double f = 100, f2 = 200;
    const double w2 = Omega(f2);
    auto L = [&](double X) { return X / (0.001 * w2); };
    // A capacitive X is negative, so the minus sign makes the capacitance positive.
    auto C = [&](double X) { return -1e6 / (X * w2); };
    Q1Parameters q1 = GetParam().q1;
    // The rows give CL and Ls as ohms at 2f; from here they are real parts. In the series row the
    // conversion has no effect on the response, which does not use either there.
    q1.CL = C(q1.CL);
    q1.Ls = L(q1.Ls);
    const Design d{.q1 = q1,
                   .Lpar = L(10),
                   .f = f,
                   .rfc = L(100),
                   .C = C(-50),
                   .L = L(20),
                   .Rin = 10,
                   .Xin = 10,
                   .C1 = C(-40),
                   .C2 = C(-30)};
    const Reflection r = ResponseAt(d, f2);
    ASSERT_TRUE(r.defined());
    // The last step by hand: (8 - j58) j100 / (8 + j42), with 1828 = 8^2 + 42^2, which is about
    // 43.8 - j129.8 ohm.
    const std::complex<double> zl(80000.0 / 1828, -237200.0 / 1828), zs = GetParam().zs;
    const std::complex<double> gamma = (zl - std::conj(zs)) / (zl + zs);
    EXPECT_NEAR(r.ZL.R, zl.real(), 1e-12 * std::abs(zl));
    EXPECT_NEAR(r.ZL.X, zl.imag(), 1e-12 * std::abs(zl));
    EXPECT_NEAR(r.Zs.R, zs.real(), 1e-12 * std::abs(zs));
    EXPECT_NEAR(r.Zs.X, zs.imag(), 1e-12 * std::abs(zs));
    EXPECT_NEAR(r.gammaRe, gamma.real(), 1e-12);
    EXPECT_NEAR(r.gammaIm, gamma.imag(), 1e-12);
    EXPECT_NEAR(r.returnLossDb, -20 * std::log10(std::abs(gamma)), 1e-10);
    // The share of power that gets through is 1 - |Gamma|^2; std::norm is already the square.
    EXPECT_NEAR(r.mismatchLossDb, -10 * std::log10(1 - std::norm(gamma)), 1e-10);
}

INSTANTIATE_TEST_SUITE_P(
    Models, ResponseClosedForm,
    ::testing::Values(ClosedForm{"Series", Series(10, -20), {10, -10}},
                      // 10 || -j10 = 5 - j5, then + j3; CL and Ls hold reactances at 2f here.
                      ClosedForm{"Parallel", Parallel(10, -10, 3), {5, -2}}),
    RowName<ClosedForm>);

// XL and Xin are components: an inductor's reactance grows with f, a capacitor's falls, and a
// zero stays zero whatever f.
struct Scaling {
    const char* name;
    // Positive X scales as X * k, 5.2 * 2 = 10.4, and negative X as X / k, -6.87 / 2 = -3.435 and
    // -5.2 / 0.8 = -6.5.
    double X, k, expected; // X at f; at k f it must read `expected`
};

class ReactanceScaling : public ::testing::TestWithParam<Scaling> {};

TEST_P(ReactanceScaling, OfXL) {
    const Scaling& s = GetParam();
    const Reflection r = ResponseAt(Matched({.q1 = Series(12.7, s.X)}), 470 * s.k);
    ASSERT_TRUE(r.defined());
    EXPECT_EQ(r.Zs.R, 12.7);
    // For the zero rows the tolerance is itself zero, so the result must be exactly 0.
    EXPECT_NEAR(r.Zs.X, s.expected, 1e-14 * std::fabs(s.expected));
}

TEST_P(ReactanceScaling, OfXin) {
    // The same network designed at k f, with Xin there as it has become: the same ZL.
    const Scaling& s = GetParam();
    // Both copies keep the C1 and C2 found for Xin 5.2. Once Xin is replaced they are no longer
    // matched, which does not matter: only their ZL is compared.
    Design atF = Matched({.Xin = 5.2}), atKf = atF;
    atF.Xin = s.X;
    atKf.Xin = s.expected;
    // With its design frequency equal to the one asked for, atKf needs no scaling of Xin, so it
    // serves as the reference.
    atKf.f = 470 * s.k;
    const Reflection a = ResponseAt(atF, 470 * s.k), b = ResponseAt(atKf, 470 * s.k);
    ASSERT_TRUE(a.defined() && b.defined());
    // Measured against the size of ZL, since one of its parts may be small beside the other and
    // carry the larger one's rounding.
    EXPECT_NEAR(a.ZL.R, b.ZL.R, 1e-12 * std::hypot(b.ZL.R, b.ZL.X));
    EXPECT_NEAR(a.ZL.X, b.ZL.X, 1e-12 * std::hypot(b.ZL.R, b.ZL.X));
    // A zero Xin must take no part in the scaling at all, so the two computations have to agree to
    // the last bit.
    if (s.X == 0) {
        EXPECT_EQ(Bits(a.ZL.R), Bits(b.ZL.R));
        EXPECT_EQ(Bits(a.ZL.X), Bits(b.ZL.X));
    }
}

INSTANTIATE_TEST_SUITE_P(Components, ReactanceScaling,
                         ::testing::Values(Scaling{"InductorUp", 5.2, 2, 10.4},
                                           Scaling{"InductorDown", 6, 0.5, 3},
                                           Scaling{"CapacitorUp", -6.87, 2, -3.435},
                                           Scaling{"CapacitorDown", -5.2, 0.8, -6.5},
                                           Scaling{"ZeroUp", 0, 1.2, 0},
                                           Scaling{"ZeroDown", 0, 0.8, 0}),
                         RowName<Scaling>);

// A row names only what differs from a matched default design asked at 470 MHz, with Other as the
// expected cause.
struct UndefinedResponse {
    const char* name = "";
    Design design = Matched();
    double f = 470;
    ResponseUndefined expected = ResponseUndefined::Other;
};

// Changes a copy after the match is done, so C1 and C2 stay those of base even when the change
// would leave nothing to match. The plain function pointer accepts only lambdas without captures.
Design With(void (*change)(Design&), const Design& base = Matched()) {
    Design d = base;
    change(d);
    return d;
}

class UndefinedResponseTest : public ::testing::TestWithParam<UndefinedResponse> {};

// Rows that expect None check the reverse: a NaN or infinity in a field that Q1's model does not
// use must leave the response defined.
TEST_P(UndefinedResponseTest, SaysWhy) {
    const Reflection r = ResponseAt(GetParam().design, GetParam().f);
    EXPECT_EQ(r.undefined, GetParam().expected);
    // Compared as bits because one row asks at NaN, which is not equal to itself.
    EXPECT_EQ(Bits(r.fMHz), Bits(GetParam().f));
}

// clang-format off
const UndefinedResponse UndefinedResponses[] = {
    {.name = "ZeroFrequency", .f = 0},
    {.name = "NegativeFrequency", .f = -470},
    {.name = "NaNFrequency", .f = NaN},
    {.name = "InfiniteFrequency", .f = Inf},
    {.name = "DesignedAtZeroFrequency", .design = With([](Design& d) { d.f = 0; })},
    {.name = "NoSourceResistance", .design = With([](Design& d) { d.q1.RL = 0; }),
     .expected = ResponseUndefined::SourceNotResistive},
    {.name = "NegativeSourceResistance",
     .design = With([](Design& d) { d.q1.RL = -12.7; }, Matched({.q1 = SeriesQ1})),
     .expected = ResponseUndefined::SourceNotResistive},
    {.name = "LosslessLoad", .design = With([](Design& d) { d.Rin = 0; }),
     .expected = ResponseUndefined::LoadNotResistive},
    {.name = "NegativeLoad", .design = With([](Design& d) { d.Rin = -1.6; }),
     .expected = ResponseUndefined::LoadNotResistive},
    {.name = "C1ReactanceOverflows", .design = With([](Design& d) { d.C1 = 1e-310; })},
    {.name = "ChokeReactanceOverflows", .design = With([](Design& d) { d.rfc = 1e306; })},
    {.name = "ImpedancesTooLargeToSquare", .design = With([](Design& d) { d.Rin = 1e200; })},
    {.name = "NaNRin", .design = With([](Design& d) { d.Rin = NaN; })},
    {.name = "NaNXLInSeries", .design = With([](Design& d) { d.q1.XL = NaN; },
                                               Matched({.q1 = SeriesQ1}))},
    {.name = "SeriesIgnoresCLAndLs",
     .design = With([](Design& d) { d.q1.CL = NaN; d.q1.Ls = Inf; }, Matched({.q1 = SeriesQ1})),
     .expected = ResponseUndefined::None},
    {.name = "ParallelIgnoresXL", .design = With([](Design& d) { d.q1.XL = NaN; }),
     .expected = ResponseUndefined::None},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Causes, UndefinedResponseTest, ::testing::ValuesIn(UndefinedResponses),
                         RowName<UndefinedResponse>);

TEST(ResponseAt, EveryDefinedReflectionIsFinite) {
    InputSource source(5, 30, true);
    int defined = 0, undefined = 0;
    for (int i = 0; i < 100000; ++i) {
        const MatchInputs in = source.NextInputs();
        // The inputs go in without Match and with generated C1 and C2, so most designs here are
        // far from matched and many have no response.
        const Design d{.q1 = in.q1,
                       .Lpar = in.Lpar,
                       .f = in.f,
                       .rfc = in.rfc,
                       .C = in.C,
                       .L = in.L,
                       .Rin = in.Rin,
                       .Xin = in.Xin,
                       .C1 = source.Next(5),
                       .C2 = source.Next(3)};
        const Reflection r = ResponseAt(d, source.Next(470));
        if (!r.defined()) {
            ++undefined;
            continue;
        }
        ++defined;
        for (const double v : {r.Zs.R, r.Zs.X, r.ZL.R, r.ZL.X, r.gammaRe, r.gammaIm, r.returnLossDb,
                               r.mismatchLossDb}) {
            ASSERT_TRUE(std::isfinite(v)) << i;
        }
        ASSERT_GT(r.Zs.R, 0) << i;
        ASSERT_GT(r.ZL.R, 0) << i;
        // Positive resistances on both sides keep |Gamma| at or below 1; the excess allowed is for
        // rounding. The loss may be slightly negative below for the same reason.
        ASSERT_LE(std::hypot(r.gammaRe, r.gammaIm), 1 + 1e-12) << i;
        ASSERT_LE(r.returnLossDb, ReturnLossCapDb) << i;
        ASSERT_GE(r.returnLossDb, -1e-9) << i;
        // No allowance here: even if |Gamma| rounds to 1 or just above, the mismatch loss has to
        // stay finite and not negative.
        ASSERT_GE(r.mismatchLossDb, 0) << i;
    }
    EXPECT_GT(defined, 1000);
    EXPECT_GT(undefined, 50000);
}

TEST(Sweep, SpansTheBandEvenlyWithBothEnds) {
    const Design d = Matched();
    const std::vector<Reflection> s = Sweep(d, 376, 564, 401);
    ASSERT_EQ(s.size(), 401u);
    EXPECT_EQ(s.front().fMHz, 376);
    EXPECT_EQ(s.back().fMHz, 564);
    // 376 + 188 * 200 / 400 is exactly 470, so the middle point falls on the design frequency and
    // reaches the cap.
    EXPECT_EQ(s[200].fMHz, 470);
    EXPECT_EQ(s[200].returnLossDb, ReturnLossCapDb);
    for (std::size_t i = 1; i < s.size(); ++i) {
        EXPECT_NEAR(s[i].fMHz - s[i - 1].fMHz, 0.47, 1e-12);
    }
    // One point cannot be both ends, so the sweep is empty.
    EXPECT_TRUE(Sweep(d, 376, 564, 1).empty());
}

// A sweep from return losses alone; NaN stands for an undefined point.
std::vector<Reflection> Synthetic(const std::vector<double>& f, const std::vector<double>& db) {
    std::vector<Reflection> s;
    // f sets the length, so db needs at least as many values.
    for (std::size_t i = 0; i < f.size(); ++i) {
        Reflection r{.fMHz = f[i], .returnLossDb = db[i]};
        if (std::isnan(db[i])) {
            r.undefined = ResponseUndefined::Other;
        }
        s.push_back(r);
    }
    return s;
}

struct BandCase {
    const char* name;
    std::vector<double> db; // at 1, 2, 3, 4, 5 MHz
    double f, threshold;
    // Found, low edge, high edge, then whether each side is open; {} means no band, and then only
    // found is compared.
    Band expected;
};

class BandAboveTest : public ::testing::TestWithParam<BandCase> {};

// An edge is interpolated between the last point that holds and the first that does not: 30 dB at
// 4 MHz and 5 dB at 5 MHz cross 20 dB at 4 + 10 / 25 = 4.4. A side is open when the band reaches
// the end of the sweep. Beside an undefined point there is nothing to interpolate, so the edge is
// the last defined point and is not open.
TEST_P(BandAboveTest, FindsTheContiguousBand) {
    const BandCase& c = GetParam();
    const Band b = BandAbove(Synthetic({1, 2, 3, 4, 5}, c.db), c.f, c.threshold);
    ASSERT_EQ(b.found, c.expected.found);
    if (b.found) {
        EXPECT_DOUBLE_EQ(b.lowMHz, c.expected.lowMHz);
        EXPECT_DOUBLE_EQ(b.highMHz, c.expected.highMHz);
        EXPECT_EQ(b.lowOpen, c.expected.lowOpen);
        EXPECT_EQ(b.highOpen, c.expected.highOpen);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Synthetic, BandAboveTest, ::testing::Values(
    BandCase{"Interior", {5, 15, 30, 15, 5}, 3, 10, {true, 1.5, 4.5, false, false}},
    BandCase{"OpenAtBothEnds", {25, 30, 40, 30, 25}, 3, 20, {true, 1, 5, true, true}},
    BandCase{"CentreBelow", {30, 30, 5, 30, 30}, 3, 10, {}},
    BandCase{"UndefinedPointEndsIt", {30, NaN, 40, 30, 5}, 3, 20, {true, 3, 4.4, false, false}},
    BandCase{"CentreBetweenPoints", {5, 15, 25, 15, 5}, 2.5, 10, {true, 1.5, 4.5, false, false}},
    BandCase{"CentreNextToUndefined", {5, 15, NaN, 15, 5}, 2.5, 10, {}},
    BandCase{"CentreAtFirstPoint", {25, 30, 5, 5, 5}, 1, 20, {true, 1, 2 + 10.0 / 25, true, false}},
    BandCase{"CentreAtLastPoint", {5, 5, 5, 30, 25}, 5, 20, {true, 4 - 10.0 / 25, 5, false, true}},
    BandCase{"ThresholdReachedExactly", {5, 10, 30, 10, 5}, 3, 10, {true, 2, 4, false, false}},
    BandCase{"CentreBelowTheSweep", {30, 30, 30, 30, 30}, 0.5, 10, {}},
    BandCase{"CentreAboveTheSweep", {30, 30, 30, 30, 30}, 5.5, 10, {}}),
    RowName<BandCase>);
// clang-format on

TEST(BandAbove, EmptySweepHasNoBand) {
    EXPECT_FALSE(BandAbove({}, 470, 10).found);
}

TEST(BandAbove, TheDefaultsBandNarrowsWithTheThreshold) {
    const std::vector<Reflection> s = Sweep(Matched(), 376, 564, 401);
    const Band ten = BandAbove(s, 470, 10), twenty = BandAbove(s, 470, 20);
    ASSERT_TRUE(ten.found && twenty.found);
    // The 20 dB band must lie strictly inside the 10 dB one and still contain 470.
    EXPECT_LT(ten.lowMHz, twenty.lowMHz);
    EXPECT_LT(twenty.lowMHz, 470);
    EXPECT_GT(twenty.highMHz, 470);
    EXPECT_LT(twenty.highMHz, ten.highMHz);
    EXPECT_FALSE(ten.lowOpen || ten.highOpen);
    // The edges lie where a direct evaluation crosses the threshold, to the sweep's resolution.
    EXPECT_NEAR(ResponseAt(Matched(), twenty.lowMHz).returnLossDb, 20, 0.5);
    EXPECT_NEAR(ResponseAt(Matched(), twenty.highMHz).returnLossDb, 20, 0.5);
}

TEST(TrimmerMap, RowsRunOverC2AndColumnsOverC1) {
    const Design d = Matched();
    constexpr int n = 101;
    const std::vector<double> map = TrimmerMap(d, 0.2, n).returnLossDb;
    ASSERT_EQ(map.size(), std::size_t(n * n));
    // Computes one point of the map directly, with u the relative change of C1 and v that of C2.
    auto at = [&](double u, double v) {
        Design t = d;
        t.C1 *= 1 + u;
        t.C2 *= 1 + v;
        return ResponseAt(t, d.f).returnLossDb;
    };
    // The index is row * n + column; row 50 and column 50 of 101 are the centre, where neither
    // trimmer is changed.
    EXPECT_EQ(Bits(map[50 * n + 50]), Bits(ResponseAt(d, d.f).returnLossDb));
    EXPECT_EQ(Bits(map[0]), Bits(at(-0.2, -0.2)));
    EXPECT_EQ(Bits(map[n - 1]), Bits(at(0.2, -0.2)));
    EXPECT_EQ(Bits(map[(n - 1) * n]), Bits(at(-0.2, 0.2)));
    // Column 70 is (2 * 70 - 100) / 100 = 0.4 of the span and row 10 is -0.8 of it. The products
    // are written out because bits are compared, and a literal such as 0.08 might differ in the
    // last one.
    EXPECT_EQ(Bits(map[10 * n + 70]), Bits(at(0.2 * (40.0 / 100), 0.2 * (-80.0 / 100))));
    // A single point is the design itself, not a corner of the span.
    EXPECT_EQ(TrimmerMap(d, 0.2, 1).returnLossDb,
              std::vector<double>{ResponseAt(d, d.f).returnLossDb});
    EXPECT_TRUE(TrimmerMap(d, 0.2, 0).returnLossDb.empty());
}

TEST(TrimmerMap, UndefinedPointsAreNaN) {
    Design d = Matched();
    d.Rin = 0;
    // Without load resistance no trimmer setting gives a response, so NaN must fill the places
    // instead of a number that reads as a loss.
    for (const double v : TrimmerMap(d, 0.2, 5).returnLossDb) {
        EXPECT_TRUE(std::isnan(v));
    }
}

struct ToleranceCase {
    const char* name;
    Trimmer trimmer;
    double threshold;
};

class TrimmerToleranceTest : public ::testing::TestWithParam<ToleranceCase> {};

// One tolerance has to hold for both directions, so the loss meets the threshold at +tol and at
// -tol, and a millionth further out at least one side falls below it.
TEST_P(TrimmerToleranceTest, IsTheEdgeOfTheNearerSide) {
    const ToleranceCase& c = GetParam();
    for (const Q1Parameters& q1 : {ParallelQ1, SeriesQ1}) {
        const Design d = Matched({.q1 = q1});
        auto loss = [&](double u) {
            Design t = d;
            (c.trimmer == Trimmer::C1 ? t.C1 : t.C2) *= 1 + u;
            return ResponseAt(t, d.f).returnLossDb;
        };
        const double tol = TrimmerTolerance(d, c.trimmer, c.threshold, 0.5);
        ASSERT_GT(tol, 0);
        // Strictly below the limit of 0.5, otherwise the search stopped at the limit and there is
        // no edge to check.
        ASSERT_LT(tol, 0.5);
        EXPECT_GE(loss(tol), c.threshold);
        EXPECT_GE(loss(-tol), c.threshold);
        const double beyond = tol * (1 + 1e-6);
        EXPECT_LT(std::min(loss(beyond), loss(-beyond)), c.threshold);
    }
}

INSTANTIATE_TEST_SUITE_P(Defaults, TrimmerToleranceTest,
                         ::testing::Values(ToleranceCase{"C1At10dB", Trimmer::C1, 10},
                                           ToleranceCase{"C1At20dB", Trimmer::C1, 20},
                                           ToleranceCase{"C2At20dB", Trimmer::C2, 20},
                                           ToleranceCase{"C2At30dB", Trimmer::C2, 30}),
                         RowName<ToleranceCase>);

// A choke's resonance with its winding capacitance, and back to that capacitance: 1 uH with
// 1 pF rings at 1 / (2 pi 1e-9 s); no inductance, no resonance.
TEST(SelfResonance, IsTheInverseOfTheWindingCapacitance) {
    // sqrt(1 uH * 1 pF) is 1e-9 s, so the resonance is about 159.155 MHz.
    EXPECT_NEAR(SelfResonanceMHz(1000, 1), 1e3 / (2 * std::acos(-1.0)), 1e-9);
    for (const double L : {1.0, 9.4, 50.0, 1000.0}) {
        for (const double c : {0.15, 1.0}) {
            EXPECT_NEAR(SelfCapacitance(L, SelfResonanceMHz(L, c)) / c, 1, 1e-12) << L << ' ' << c;
        }
    }
    for (const double L : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(SelfResonanceMHz(L, 0.15), 0) << L;
    }
}

TEST(TrimmerTolerance, Edges) {
    const Design d = Matched();
    // Losses are clipped at the cap, so a threshold above it fails even with the trimmers
    // untouched.
    EXPECT_EQ(TrimmerTolerance(d, Trimmer::C1, ReturnLossCapDb + 1, 0.5), 0); // never reached
    EXPECT_EQ(TrimmerTolerance(d, Trimmer::C1, 20, 0), 0);
    EXPECT_EQ(TrimmerTolerance(d, Trimmer::C2, 20, -0.1), 0);
    EXPECT_EQ(TrimmerTolerance(d, Trimmer::C2, 0.01, 0.05), 0.05); // holds over the whole limit
    Design lossless = d;
    lossless.Rin = 0;
    // The design has no response even at its nominal values, so there is no tolerance to give.
    EXPECT_EQ(TrimmerTolerance(lossless, Trimmer::C1, 20, 0.5), 0);
}

struct RangeCase {
    const char* name;
    double value, min, max;
    TravelPosition expected;
};

class PositionInRangeTest : public ::testing::TestWithParam<RangeCase> {};

// Inside, percent is the place between min and max, (4.84 - 2) / 5.68 = 50 %, and outsideBy is 0;
// outside it is the reverse. A range of one value gives 0 % instead of dividing by zero, and a
// distance too large for a double stops at the largest one.
TEST_P(PositionInRangeTest, Places) {
    const RangeCase& c = GetParam();
    const TravelPosition p = PositionInRange(c.value, c.min, c.max);
    EXPECT_EQ(p.where, c.expected.where);
    EXPECT_DOUBLE_EQ(p.percent, c.expected.percent);
    EXPECT_DOUBLE_EQ(p.outsideBy, c.expected.outsideBy);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PositionInRangeTest,
    ::testing::Values(
        RangeCase{"Middle", 4.84, 2, 7.68, {TravelPosition::Inside, 50, 0}},
        RangeCase{"AtMin", 2, 2, 10, {TravelPosition::Inside, 0, 0}},
        RangeCase{"AtMax", 10, 2, 10, {TravelPosition::Inside, 100, 0}},
        RangeCase{"Below", 1.5, 2, 10, {TravelPosition::Below, 0, 0.5}},
        RangeCase{"Above", 12.25, 2, 10, {TravelPosition::Above, 0, 2.25}},
        RangeCase{"RangeOfOneValue", 3, 3, 3, {TravelPosition::Inside, 0, 0}},
        RangeCase{"BelowOneValue", 2, 3, 3, {TravelPosition::Below, 0, 1}},
        // max - min overflows; the position does not.
        RangeCase{"HugeRangeMiddle", 0, -1.7e308, 1.7e308, {TravelPosition::Inside, 50, 0}},
        RangeCase{
            "HugeRangeQuarter", -0.85e308, -1.7e308, 1.7e308, {TravelPosition::Inside, 25, 0}},
        RangeCase{"FarBelowAHugeRange",
                  -1.7e308,
                  1.7e308,
                  1.7e308,
                  {TravelPosition::Below, 0, std::numeric_limits<double>::max()}}),
    RowName<RangeCase>);

// Numbers in the exported texts are the program's, with '.', even where the locale writes ','.
bool HasCommaDecimal(const std::string& text) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Starts at 1 and stops before the last character so that both neighbours exist; i + 1 <
    // size() also holds up for an empty text, where size() - 1 would wrap around.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        // "1,5" counts but "a,5" does not. Two numeric CSV fields side by side would count too, so
        // the data rows are checked by reading them back instead.
        if (text[i] == ',' && digit(text[i - 1]) && digit(text[i + 1])) {
            return true;
        }
    }
    return false;
}

class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, so a machine without the locale reports that
        // and not a false pass.
        ASSERT_NE(std::setlocale(LC_ALL, "it_IT.UTF-8"), nullptr) << "locale it_IT.UTF-8 missing";
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    // The locale belongs to the whole process; left in place it would reach the tests that run
    // afterwards.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CommaLocale, NetlistNumbersUseAPoint) {
    for (const Q1Parameters& q1 : {ParallelQ1, SeriesQ1}) {
        const std::string net = SpiceNetlist(Matched({.q1 = q1}), 376, 564, 401);
        EXPECT_FALSE(HasCommaDecimal(net)) << net;
        // Looks for the beginning of the value only, so further digits may follow 4.84.
        EXPECT_NE(net.find("C1 a nC1 4.84"), std::string::npos) << net;
        // The sweep limits are given in MHz and written in Hz.
        EXPECT_NE(net.find(".ac lin 401 3.76e+08 5.64e+08\n"), std::string::npos) << net;
    }
}

TEST_F(CommaLocale, CsvHasNineFieldsThatReadBack) {
    std::vector<Reflection> sweep = Sweep(Matched(), 376, 564, 41);
    sweep.push_back(ResponseAt(Matched(), 0)); // undefined: f alone
    std::istringstream csv(SweepCsv(Matched(), sweep));
    std::string line;
    // The design first, as comments.
    std::size_t comments = 0;
    // The loop ends having already read the first line without '#', so line holds the column
    // header checked below.
    while (std::getline(csv, line) && line.starts_with('#')) {
        ++comments;
        EXPECT_FALSE(HasCommaDecimal(line)) << line;
    }
    EXPECT_GE(comments, 4u);
    EXPECT_EQ(line, "f_MHz,Re_ZL_ohm,Im_ZL_ohm,Re_Gamma,Im_Gamma,modulo_Gamma,ROS,"
                    "perdita_di_ritorno_dB,perdita_di_disadattamento_dB");
    constexpr std::size_t Fields = 9;
    std::size_t rows = 0;
    while (std::getline(csv, line)) {
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, ',');) {
            fields.push_back(field);
        }
        // getline yields no field after a final comma: "0,,,,,,,," gives eight strings, and resize
        // adds the empty ninth.
        if (line.back() == ',') {
            fields.resize(Fields);
        }
        ASSERT_EQ(fields.size(), Fields) << line;
        // Rows are paired with the sweep by position, so the export must keep its order and leave
        // out no undefined point.
        const Reflection& r = sweep[rows++];
        const double magnitude = std::hypot(r.gammaRe, r.gammaIm);
        const double expected[] = {r.fMHz,
                                   r.ZL.R,
                                   r.ZL.X,
                                   r.gammaRe,
                                   r.gammaIm,
                                   magnitude,
                                   (1 + magnitude) / (1 - magnitude),
                                   r.returnLossDb,
                                   r.mismatchLossDb};
        for (std::size_t k = 0; k < Fields; ++k) {
            // An undefined point keeps its frequency in column 0, which is still compared.
            if (k > 0 && !r.defined()) {
                EXPECT_TRUE(fields[k].empty()) << line;
                continue;
            }
            double v = 0;
            const char* end = fields[k].data() + fields[k].size();
            // from_chars ignores the locale, so a decimal comma would stop it early and ptr == end
            // would fail.
            const auto [ptr, ec] = std::from_chars(fields[k].data(), end, v);
            ASSERT_TRUE(ec == std::errc() && ptr == end) << line;
            // Equal bits mean the text carries enough digits to give back the very same double.
            EXPECT_EQ(Bits(v), Bits(expected[k])) << line;
        }
    }
    EXPECT_EQ(rows, sweep.size());
}

} // namespace
} // namespace tarvosel::testing
