// The yield engine: exact answers where there is no spread, a known fraction where one part
// spreads, one result whatever the threads, the samplers' shape and bounds, and bad entries.

#include "calc/yield.h"

#include "calc/circuit.h"
#include "calc/lossy.h"
#include "calc/response.h"
#include "tests/calc/calc_cases.h"
#include "tests/calc/design_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tarvosel {
namespace {

// The window's example: its first match needs C1 4.845 pF and C2 3.096 pF.
Design Example() {
    return testing::UnmatchedDesign(testing::ParallelDefaults);
}

YieldInput ExampleInput() {
    YieldInput in;
    in.nominal = Example();
    in.c1 = {4, 6};
    in.c2 = {2.5, 4};
    return in;
}

// A travel wide enough that every positive match lies in it.
constexpr Travel Unlimited{1e-4, 1e7};

YieldOptions OnThreads(int threads) {
    YieldOptions o;
    o.threads = threads;
    return o;
}

bool AnyMatch(const Design& d) {
    const BoardMatches m = SolveBoard(d);
    return m.first.done() || m.second.done();
}

struct ZeroSpreadCase {
    const char* name;
    double xinFactor; // 1.6 leaves the example without a match
    Travel c1, c2;
    double targetDb;
    BoardClass cls;
};

class ZeroSpread : public ::testing::TestWithParam<ZeroSpreadCase> {};

// Every board is the nominal design, so every board lands in its class: the yield is exactly
// 1 or 0, and the class is the nominal design's own.
TEST_P(ZeroSpread, EveryBoardIsTheNominalDesign) {
    const ZeroSpreadCase& c = GetParam();
    YieldInput in = ExampleInput();
    in.nominal.Xin *= c.xinFactor;
    in.c1 = c.c1;
    in.c2 = c.c2;
    in.targetDb = c.targetDb;
    in.boards = 3000;
    const YieldOutcome out = RunYield(in);
    ASSERT_EQ(out.status, YieldStatus::Done);
    const bool tunable = c.cls == BoardClass::Tunable;
    EXPECT_EQ(out.result.fraction, tunable ? 1.0 : 0.0);
    EXPECT_EQ(out.result.standardError, 0.0);
    EXPECT_EQ(out.result.classCounts[static_cast<int>(c.cls)], in.boards);
    EXPECT_EQ(ClassifyBoard(in.nominal, c.c1, c.c2, c.targetDb).cls, c.cls);
    EXPECT_TRUE(out.result.ranking.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Yield, ZeroSpread,
    ::testing::Values(
        ZeroSpreadCase{"MatchInside", 1, {4, 6}, {2.5, 4}, 20, BoardClass::Tunable},
        // 4.5 pF short of C1's 4.845: the edge still reaches 21.6 dB.
        ZeroSpreadCase{"EdgeReaches", 1, {1, 4.5}, {1, 10}, 20, BoardClass::Tunable},
        ZeroSpreadCase{"MatchOutside", 1, {1, 4}, {1, 10}, 20, BoardClass::OutsideTravel},
        ZeroSpreadCase{"NoMatch", 1.6, Unlimited, Unlimited, 100, BoardClass::NoMatch}),
    testing::RowName<ZeroSpreadCase>);

TEST(Yield, MatchInsideNeedsNoEdgeAndHistogramsItsTrimmers) {
    YieldInput in = ExampleInput();
    in.boards = 100;
    const YieldOutcome out = RunYield(in);
    ASSERT_EQ(out.status, YieldStatus::Done);
    EXPECT_EQ(out.result.bestSearches, 0);
    const MatchResult m = MatchC1C2(in.nominal.q1, 6, 470, 50, 30, 9.4, 1.6, 5.2);
    for (const auto& [h, needed] : {std::pair{&out.result.c1, m.C1}, {&out.result.c2, m.C2}}) {
        ASSERT_EQ(h->counts.size(), static_cast<std::size_t>(in.histogramBins));
        const auto bin =
            static_cast<std::size_t>((needed - h->low) / (h->high - h->low) * in.histogramBins);
        EXPECT_EQ(h->counts[bin], 100);
    }
}

struct KnownCase {
    const char* name;
    Distribution distribution;
};

class KnownFraction : public ::testing::TestWithParam<KnownCase> {};

// Xin spread +-90 %: the match vanishes for the upper part of the interval. With a travel that
// holds every positive match, the yield is the share of the interval (weighted by the
// distribution) where a match exists, found here by a fine scan.
TEST_P(KnownFraction, OnePartWithUnlimitedTravel) {
    const Distribution distribution = GetParam().distribution;
    const Design nominal = Example();
    double weighted = 0, total = 0;
    constexpr int Steps = 200'000;
    for (int i = 0; i <= Steps; ++i) {
        const double x = -1 + 2.0 * i / Steps;
        const double z = 3 * x; // +-90 % is 3 sigma
        const double w = distribution == Distribution::Normal ? std::exp(-0.5 * z * z) : 1;
        Design d = nominal;
        d.Xin = nominal.Xin * (1 + 0.9 * x);
        weighted += AnyMatch(d) ? w : 0;
        total += w;
    }
    const double expected = weighted / total;
    ASSERT_GT(expected, 0.05);
    ASSERT_LT(expected, 0.999);

    YieldInput in;
    in.nominal = nominal;
    in.c1 = Unlimited;
    in.c2 = Unlimited;
    in.targetDb = 100; // so that only exact matches count
    in.distribution = distribution;
    in.boards = 10'000;
    in.seed = 20261225;
    SpreadPercent(in, SpreadPart::Xin) = 90;
    const YieldOutcome out = RunYield(in);
    ASSERT_EQ(out.status, YieldStatus::Done);
    EXPECT_NEAR(out.result.fraction, expected, 4 * out.result.standardError);
    EXPECT_GT(out.result.standardError, 0);
    // Only Xin spreads, so without its spread every board is the (tunable) nominal one.
    ASSERT_EQ(out.result.ranking.size(), 1u);
    EXPECT_EQ(out.result.ranking[0].part, SpreadPart::Xin);
    EXPECT_EQ(out.result.ranking[0].fractionWithout, 1.0);
    EXPECT_DOUBLE_EQ(out.result.ranking[0].cost, 1 - out.result.fraction);
}

INSTANTIATE_TEST_SUITE_P(Yield, KnownFraction,
                         ::testing::Values(KnownCase{"Uniform", Distribution::Uniform},
                                           KnownCase{"Normal", Distribution::Normal}),
                         testing::RowName<KnownCase>);

void ExpectSame(const YieldResult& a, const YieldResult& b) {
    EXPECT_EQ(a.classCounts, b.classCounts);
    EXPECT_EQ(a.fraction, b.fraction);
    EXPECT_EQ(a.c1.counts, b.c1.counts);
    EXPECT_EQ(a.c2.counts, b.c2.counts);
    EXPECT_EQ(a.c1.low, b.c1.low);
    EXPECT_EQ(a.c2.high, b.c2.high);
    EXPECT_EQ(a.bestSearches, b.bestSearches);
    EXPECT_EQ(a.tunableByBestSetting, b.tunableByBestSetting);
    ASSERT_EQ(a.ranking.size(), b.ranking.size());
    for (std::size_t k = 0; k < a.ranking.size(); ++k) {
        EXPECT_EQ(a.ranking[k].part, b.ranking[k].part);
        EXPECT_EQ(a.ranking[k].cost, b.ranking[k].cost);
    }
}

// A tight travel, every part spread, both distributions: the classes, histograms and ranking
// are the same for 1, 2 and every thread.
TEST(Yield, SameSeedSameResultWhateverTheThreads) {
    YieldInput in = ExampleInput();
    in.c1 = {4.6, 5.1};
    in.c2 = {2.95, 3.25};
    in.targetDb = 30;
    in.boards = 3000;
    in.seed = 77;
    in.spreadPercent.fill(10);
    const int all = std::max(3, static_cast<int>(std::thread::hardware_concurrency()));
    for (const Distribution d : {Distribution::Uniform, Distribution::Normal}) {
        in.distribution = d;
        const YieldOutcome one = RunYield(in, OnThreads(1));
        ASSERT_EQ(one.status, YieldStatus::Done);
        // Not a trivial case: several classes and a ranking with costs.
        EXPECT_GT(one.result.fraction, 0.2);
        EXPECT_LT(one.result.fraction, 0.9);
        EXPECT_GT(one.result.ranking.front().cost, 0.01);
        for (const int threads : {2, all}) {
            SCOPED_TRACE(threads);
            ExpectSame(one.result, RunYield(in, OnThreads(threads)).result);
        }
        YieldInput other = in;
        other.seed = 78;
        EXPECT_NE(RunYield(other).result.classCounts, one.result.classCounts);
    }
}

// A series Q1 of RL ohms whose match lies outside the travel below for RL near 9.6 ohm.
Design WideTravelDesign(double RL) {
    return {.q1 = {Q1Model::Series, RL, 0, 0, 20},
            .f = 100,
            .rfc = 100000,
            .C = 0.0001,
            .L = 6.366,
            .Rin = 5,
            .Xin = 1};
}

// The best setting over the travel brackets and refines on the continuous function: it finds
// at least the best of a dense scan of the whole rectangle, interior included, which its own
// few samples would not; with losses too.
TEST(Yield, BestSettingFindsTheBestOfADenseScanOfTheTravel) {
    Design lossy = Example();
    lossy.losses = {.rfc = 30, .L = 50, .C1 = 40, .C2 = 40};
    const Design rl11 = WideTravelDesign(11);
    struct Row {
        Design d;
        Travel c1, c2;
    };
    for (const Row& row : {Row{Example(), {1, 4.5}, {1, 10}}, Row{Example(), {5.2, 9}, {1, 2.9}},
                           Row{Example(), {2, 3}, {2, 3}}, Row{Example(), {4.7, 4.8}, {3.2, 3.3}},
                           Row{lossy, {1, 4.5}, {1, 10}}, Row{rl11, {50, 120}, {100, 250}}}) {
        double dense = -1e300;
        constexpr int Steps = 400;
        Design at = row.d;
        for (int i = 0; i <= Steps; ++i) {
            at.C1 = row.c1.min * std::pow(row.c1.max / row.c1.min, double(i) / Steps);
            for (int j = 0; j <= Steps; ++j) {
                at.C2 = row.c2.min * std::pow(row.c2.max / row.c2.min, double(j) / Steps);
                dense = std::max(dense, ResponseAt(at, row.d.f).returnLossDb);
            }
        }
        const double found = BestTravelReturnLoss(row.d, row.c1, row.c2, 1e9);
        EXPECT_GE(found, dense - 1e-9) << row.c1.min << ' ' << row.c2.min;
        EXPECT_LE(found, dense + 0.1);
    }
    // One board of the spread below: its best lies inside the travel, 26.500 dB at C1 79.5951
    // and C2 159.1549 pF, where the edges reach 19.048 dB.
    const BestSetting best = BestReturnLoss(rl11, {50, 120, 100, 250}, YieldSearchSamples);
    ASSERT_TRUE(best.found);
    EXPECT_NEAR(best.returnLossDb, 26.500, 5e-4);
    EXPECT_NEAR(best.C1, 79.5951, 1e-3);
    EXPECT_NEAR(best.C2, 159.1549, 1e-3);
    EXPECT_FALSE(best.onEdge);
}

// Every board of a spread Q1 reaches 20 dB somewhere inside the travel, though not at a match
// nor along its edges: the boards that need the best setting are counted apart.
TEST(Yield, BoardsWithoutAMatchInsideAreTunedAtTheirBestSetting) {
    YieldInput in;
    in.nominal = WideTravelDesign(9.6);
    in.c1 = {50, 120};
    in.c2 = {100, 250};
    in.boards = 100000;
    in.seed = 12345;
    in.ranking = false;
    SpreadPercent(in, SpreadPart::RL) = 20;
    const YieldOutcome out = RunYield(in);
    ASSERT_EQ(out.status, YieldStatus::Done);
    EXPECT_EQ(out.result.fraction, 1.0);
    EXPECT_GT(out.result.tunableByBestSetting, 0);
    EXPECT_LT(out.result.tunableByBestSetting, in.boards);
    EXPECT_EQ(out.result.tunableByBestSetting, out.result.bestSearches);
    EXPECT_NE(YieldJson(out.result).find("\"tunable_by\":{\"match_inside\":"), std::string::npos);
}

// With losses every board is solved on the lossy network: a travel around the ideal match but
// not the lossy one tunes the ideal design and not the lossy one; one around the lossy match
// tunes it. The Q of a part spreads like any value, where the part has one.
TEST(Yield, LossyBoardsFollowTheLossyMatch) {
    Design lossy = Example();
    lossy.losses = {.rfc = 100, .L = 100, .C = 1000, .C1 = 400, .C2 = 400, .Lpar = 100};
    const LossyMatch m = SolveLossy(lossy);
    ASSERT_EQ(m.outcome, LossyMatchOutcome::Converged);
    const Travel idealC1{4.7, 4.95}, idealC2{3.0, 3.2}; // around 4.845 and 3.096 pF
    ASSERT_FALSE(m.C1 <= idealC1.max && m.C2 >= idealC2.min);
    ASSERT_LT(BestTravelReturnLoss(lossy, idealC1, idealC2, 1e9), 40);

    YieldInput in;
    in.nominal = lossy;
    in.boards = 200;
    in.targetDb = 40;
    in.c1 = idealC1;
    in.c2 = idealC2;
    EXPECT_EQ(RunYield(in).result.classCounts[static_cast<int>(BoardClass::OutsideTravel)], 200);
    in.nominal.losses = {};
    EXPECT_EQ(RunYield(in).result.fraction, 1.0);
    in.nominal = lossy;
    in.c1 = {0.98 * m.C1, 1.02 * m.C1};
    in.c2 = {0.98 * m.C2, 1.02 * m.C2};
    EXPECT_EQ(RunYield(in).result.fraction, 1.0);

    SpreadPercent(in, SpreadPart::QC1) = 50;
    SpreadPercent(in, SpreadPart::L) = 5;
    const YieldOutcome out = RunYield(in);
    ASSERT_EQ(out.result.ranking.size(), 2u);
    EXPECT_LT(out.result.fraction, 1.0);
    EXPECT_TRUE(SpreadActs(lossy, SpreadPart::QC1));
    EXPECT_FALSE(SpreadActs(Example(), SpreadPart::QC1));
}

TEST(Yield, SamplersKeepTheirBoundsAndMoments) {
    constexpr int N = 400'000;
    double m1 = 0, m2 = 0, u1 = 0, u2 = 0;
    int beyondTwo = 0;
    double lowest = 0, highest = 0, uLow = 0, uHigh = 0;
    for (int i = 0; i < N; ++i) {
        const BoardStream s(5, static_cast<std::uint64_t>(i));
        const double z = s.truncatedNormal(3), u = s.uniform(3);
        m1 += z, m2 += z * z, u1 += u, u2 += u * u;
        beyondTwo += std::fabs(z) > 2;
        lowest = std::min(lowest, z), highest = std::max(highest, z);
        uLow = std::min(uLow, u), uHigh = std::max(uHigh, u);
        ASSERT_EQ(z, BoardStream(5, static_cast<std::uint64_t>(i)).truncatedNormal(3));
    }
    // The standard normal truncated at +-3: variance 1 - 6 phi(3) / (2 Phi(3) - 1), and the
    // share beyond 2 is 2 (Phi(3) - Phi(2)) / (2 Phi(3) - 1).
    const double variance = 0.97333692, shareBeyondTwo = 0.04291633;
    EXPECT_NEAR(m1 / N, 0, 4 * std::sqrt(variance / N));
    EXPECT_NEAR(m2 / N, variance, 4 * std::sqrt(1.7327 / N));
    EXPECT_NEAR(static_cast<double>(beyondTwo) / N, shareBeyondTwo,
                4 * std::sqrt(shareBeyondTwo / N));
    EXPECT_GE(lowest, -3);
    EXPECT_LE(highest, 3);
    EXPECT_LT(lowest, -2.9);
    EXPECT_GT(highest, 2.9);
    EXPECT_NEAR(u1 / N, 0, 4 * std::sqrt(1.0 / 3 / N));
    EXPECT_NEAR(u2 / N, 1.0 / 3, 4 * std::sqrt(4.0 / 45 / N));
    EXPECT_GE(uLow, -1);
    EXPECT_LT(uHigh, 1);
    // Streams of other parts, boards and seeds differ.
    const BoardStream s(5, 0);
    EXPECT_NE(s.uniform(0), s.uniform(1));
    EXPECT_NE(s.uniform(0), BoardStream(5, 1).uniform(0));
    EXPECT_NE(s.uniform(0), BoardStream(6, 0).uniform(0));
}

struct BadCase {
    const char* name;
    void (*spoil)(YieldInput&);
    YieldError error;
};

class BadEntry : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadEntry, IsRefusedWithAMessage) {
    YieldInput in = ExampleInput();
    GetParam().spoil(in);
    const YieldOutcome out = RunYield(in);
    EXPECT_EQ(out.status, YieldStatus::Invalid);
    EXPECT_EQ(out.check.error, GetParam().error);
    EXPECT_FALSE(YieldErrorText(out.check).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Yield, BadEntry,
    ::testing::Values(
        BadCase{"NegativeSpread", [](YieldInput& in) { SpreadPercent(in, SpreadPart::L) = -1; },
                YieldError::SpreadNegative},
        BadCase{"WholeSpread", [](YieldInput& in) { SpreadPercent(in, SpreadPart::C) = 100; },
                YieldError::SpreadTooLarge},
        BadCase{"NoBoards", [](YieldInput& in) { in.boards = 0; }, YieldError::NoBoards},
        BadCase{"TooManyBoards", [](YieldInput& in) { in.boards = MaxYieldBoards + 1; },
                YieldError::TooManyBoards},
        BadCase{"ZeroTarget", [](YieldInput& in) { in.targetDb = 0; }, YieldError::BadTarget},
        BadCase{"TravelFromZero", [](YieldInput& in) { in.c1.min = 0; }, YieldError::BadTravelC1},
        BadCase{"TravelReversed",
                [](YieldInput& in) {
                    in.c2 = {5, 4};
                },
                YieldError::BadTravelC2}),
    testing::RowName<BadCase>);

TEST(Yield, BadSpreadNamesItsPart) {
    YieldInput in = ExampleInput();
    SpreadPercent(in, SpreadPart::Rin) = -5;
    EXPECT_EQ(YieldErrorText(CheckYieldInput(in)),
              "La dispersione di Rin non può essere negativa.");
    in = ExampleInput();
    in.boards = MaxYieldBoards;
    EXPECT_TRUE(CheckYieldInput(in).ok());
}

TEST(Yield, CancelLeavesNoResultAndProgressReachesTheEnd) {
    YieldInput in = ExampleInput();
    in.boards = 50'000;
    in.spreadPercent.fill(5);
    const std::atomic<bool> cancel{true};
    YieldOptions cancelled;
    cancelled.cancel = &cancel;
    EXPECT_EQ(RunYield(in, cancelled).status, YieldStatus::Cancelled);

    std::atomic<std::int64_t> last{0}, calls{0};
    YieldOptions watched;
    watched.progress = [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, in.boards);
        std::int64_t seen = last.load();
        while (done > seen && !last.compare_exchange_weak(seen, done)) {
        }
        ++calls;
    };
    const YieldOutcome out = RunYield(in, watched);
    EXPECT_EQ(out.status, YieldStatus::Done);
    EXPECT_EQ(last.load(), in.boards);
    EXPECT_GT(calls.load(), 1);
}

TEST(Yield, JsonHoldsTheClassesAndTheRanking) {
    YieldResult r;
    r.boards = 4;
    r.fraction = 0.75;
    r.standardError = 0.21650635094610965;
    r.classShare = {0.75, 0, 0.25, 0};
    r.classCounts = {3, 0, 1, 0};
    r.tunableByBestSetting = 1;
    r.ranking = {{SpreadPart::QL, 1, 0.25, 0.125}};
    EXPECT_EQ(YieldJson(r),
              R"({"fraction":0.75,"standard_error":0.21650635094610965,)"
              R"("classes":{"no_match":0,"outside_travel":0.25,"below_target":0,)"
              R"("tunable":0.75},"tunable_by":{"match_inside":0.5,"best_setting":0.25},)"
              R"("ranking":[{"part":"Q_L","cost":0.25,)"
              R"("standard_error":0.125,"fraction_without":1}],"boards":4})");
}

TEST(Yield, KeysReadBack) {
    for (int i = 0; i < SpreadPartCount; ++i) {
        SpreadPart part{};
        ASSERT_TRUE(SpreadPartOfKey(SpreadPartKey(static_cast<SpreadPart>(i)), part));
        EXPECT_EQ(static_cast<int>(part), i);
    }
    SpreadPart part{};
    EXPECT_FALSE(SpreadPartOfKey("Q", part));
    Distribution d{};
    ASSERT_TRUE(DistributionOfKey("normale", d));
    EXPECT_EQ(d, Distribution::Normal);
    ASSERT_TRUE(DistributionOfKey("uniforme", d));
    EXPECT_EQ(d, Distribution::Uniform);
    EXPECT_FALSE(DistributionOfKey("gaussiana", d));
}

} // namespace
} // namespace tarvosel
