// The lossy match held to a solution found apart from it (tests/calc/lossy_reference.h):
// designs a designer met, random designs, the edges where the two matches meet, and the best
// setting where none exists against a dense scan.

#include "calc/circuit.h"
#include "calc/eseries.h"
#include "calc/lossy.h"
#include "calc/response.h"
#include "tests/calc/calc_cases.h"
#include "tests/calc/lossy_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace tarvosel::testing {
namespace {

Design Make(Q1Parameters q1, double f, double Lpar, double rfc, double C, double L, double Rin,
            double Xin, PartQ q) {
    Design d{.q1 = q1, .Lpar = Lpar, .f = f, .rfc = rfc, .C = C, .L = L, .Rin = Rin, .Xin = Xin};
    d.losses = q;
    return d;
}

// The product against the reference, as a test: no disagreement, and whether it compared.
bool AgreesWithReference(const Design& d, const LossyMatch& m, const ReferenceSolution& ref,
                         int& compared) {
    bool done = false;
    const std::string why = ReferenceDisagreement(d, m, ref, done);
    compared += done;
    EXPECT_EQ(why, "");
    return why.empty();
}

struct ExactRow {
    const char* name;
    Design design;
    LossyMatchOutcome outcome;
    IdealRoot from = IdealRoot::First;
    double C1 = 0, C2 = 0; // pF, 0 where not stated
    NoExactMatchReason reason = NoExactMatchReason::None;
    bool nearMeeting = false; // the two roots within 1e-3 of one another, or none past that
};

class LossyExact : public ::testing::TestWithParam<ExactRow> {};

TEST_P(LossyExact, GivesWhatTheRootsSay) {
    const ExactRow& row = GetParam();
    const LossyMatch m = SolveLossy(row.design);
    ASSERT_EQ(m.outcome, row.outcome);
    if (m.outcome == LossyMatchOutcome::NoExactMatch) {
        EXPECT_EQ(m.reason, row.reason);
    } else {
        EXPECT_EQ(m.from, row.from);
    }
    if (row.C1 > 0) {
        EXPECT_NEAR(m.C1, row.C1, 2e-9 * row.C1);
        EXPECT_NEAR(m.C2, row.C2, 2e-9 * row.C2);
    }
    int compared = 0;
    EXPECT_TRUE(AgreesWithReference(row.design, m, SolveReference(row.design, 14), compared));
    EXPECT_EQ(compared, row.nearMeeting ? 0 : 1);
    // Near the meeting too, each root stated is a root of the textbook network.
    const ReferenceNetwork net(row.design);
    for (const LossyRoot* r : {&m.roots.first, &m.roots.second}) {
        ReferenceRoot polished;
        if (r->realisable) {
            EXPECT_TRUE(net.polish(r->C1, r->C2, polished) && SameTrimmers(*r, polished));
        }
    }
    // Every match comes with its loss budget, however small a Q.
    if (m.outcome == LossyMatchOutcome::Converged || m.outcome == LossyMatchOutcome::Vanished) {
        const LossyAnalysis a = AnalyseLossy(row.design);
        EXPECT_TRUE(a.budget.defined());
        EXPECT_TRUE(a.idealTrimmersDefined || m.idealC1 == 0);
    }
}

const Design ChokeQ282 = Make({Q1Model::Parallel, 220.3, 17, 8.8, 0}, 45.1, 67.3877, 23004.6, 1761,
                              95, 0.1, -0.67, {.rfc = 282.8});
const Design OtherMatch =
    Make(Series(80, 400), 3000, 0.6, 40, 100, 3, 0.6, -1, {.L = 10, .C1 = 10});
const Design LowFrequency = Make(Series(10, -10), 5, 100, 7000, 5000, 50000, 10, -0.7, {.L = 200});
const Design TwoClose = Make(Series(150, 400), 1000, 100, 500, 800, 0.64, 0.2, 0.02, {.C1 = 400});
const Design RefusedByTheWindow =
    Make(Series(12.7803, 33.7323), 100, 14.3153, 82.0287, 52.4954, 4.2438, 3.857, -7.4843, {});
Design TinyChokeQ(double q) {
    return Make(Series(12.7, -6.87), 470, 6, 50, 30, 9.4, 1.6, 5.2, {.rfc = q});
}
// The meeting point of TwoClose's two matches with Q_L its only loss.
constexpr double MeetingQL = 194.2447599;
Design TwoCloseAtQL(double q) {
    return Make(Series(150, 400), 1000, 100, 500, 800, 0.64, 0.2, 0.02, {.L = q});
}

INSTANTIATE_TEST_SUITE_P(
    Designs, LossyExact,
    ::testing::Values(
        ExactRow{"ChokeQ282", ChokeQ282, LossyMatchOutcome::Converged, IdealRoot::First,
                 3.326593207, 76.50314858},
        ExactRow{"OtherMatch", OtherMatch, LossyMatchOutcome::Vanished, IdealRoot::Second,
                 0.2903401421, 1.132702583},
        ExactRow{"LowFrequency", LowFrequency, LossyMatchOutcome::Converged, IdealRoot::First,
                 20.03901897, 0.368454963},
        ExactRow{"TwoClose", TwoClose, LossyMatchOutcome::Converged, IdealRoot::First, 0.1528085329,
                 0.2517103898, NoExactMatchReason::None, true},
        // Lossless: the first root as it is, though the main window refuses it for XB > 0.
        ExactRow{"RefusedByTheWindow", RefusedByTheWindow, LossyMatchOutcome::Converged,
                 IdealRoot::First, 47.0223128, 282.5802447},
        ExactRow{"ChokeQ1em152", TinyChokeQ(1e-152), LossyMatchOutcome::Converged},
        ExactRow{"ChokeQ1em300", TinyChokeQ(1e-300), LossyMatchOutcome::Converged},
        ExactRow{"ChokeLoadsTooMuch",
                 Make(Series(12.7, -6.87), 470, 6, 2, 30, 9.4, 1.6, 5.2, {.rfc = 1}),
                 LossyMatchOutcome::NoExactMatch, IdealRoot::First, 0, 0,
                 NoExactMatchReason::ChokeLoadsTooMuch},
        // Just past the point where the two matches meet, and just before it.
        ExactRow{"PastTheMeeting", TwoCloseAtQL(MeetingQL / 1.001), LossyMatchOutcome::NoExactMatch,
                 IdealRoot::First, 0, 0, NoExactMatchReason::MatchesVanish, true},
        ExactRow{"FarPastTheMeeting", TwoCloseAtQL(MeetingQL / 1.01),
                 LossyMatchOutcome::NoExactMatch, IdealRoot::First, 0, 0,
                 NoExactMatchReason::MatchesVanish, true},
        ExactRow{"BeforeTheMeeting", TwoCloseAtQL(MeetingQL * 1.001), LossyMatchOutcome::Converged,
                 IdealRoot::First, 0, 0, NoExactMatchReason::None, true}),
    RowName<ExactRow>);

TEST(LossyExact, OtherMatchLosesWhatTheIssueMeasured) {
    const LossyAnalysis a = AnalyseLossy(OtherMatch);
    ASSERT_TRUE(a.budget.defined());
    EXPECT_NEAR(a.budget.transducerLossDb, 22.96, 0.005);
    // Where the first root's own C2 gives out the other still holds: both are listed.
    EXPECT_FALSE(a.match.roots.first.realisable);
    EXPECT_TRUE(a.match.roots.second.realisable);
}

// At the meeting point the two roots are one, within the stated tolerance, and a match.
TEST(LossyExact, TheMeetingPointIsOneDoubleRoot) {
    const LossyMatch m = SolveLossy(TwoCloseAtQL(MeetingQL));
    EXPECT_TRUE(m.roots.doubleRoot);
    EXPECT_LE(std::fabs(m.roots.discriminant), LossyRootTolerance);
    ASSERT_EQ(m.outcome, LossyMatchOutcome::Converged);
    Design at = TwoCloseAtQL(MeetingQL);
    at.C1 = m.C1;
    at.C2 = m.C2;
    EXPECT_GT(ResponseAt(at, at.f).returnLossDb, 60);
}

// Random designs of both models, every loss from none to heavy: class and values as the
// reference finds them, with each class met.
TEST(LossyExact, RandomDesignsAgreeWithTheReference) {
    std::mt19937_64 random(2027);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    auto logUniform = [&](double lo, double hi) {
        return std::exp(uniform(std::log(lo), std::log(hi)));
    };
    int counts[4] = {}, compared = 0;
    for (int n = 0; n < 150; ++n) {
        const bool parallel = uniform(0, 1) < 0.5;
        const Q1Parameters q1 = parallel ? Q1Parameters{Q1Model::Parallel, logUniform(5, 300),
                                                        logUniform(0.5, 30), logUniform(0.1, 10), 0}
                                         : Series(logUniform(2, 200), uniform(-60, 60));
        const double f = logUniform(5, 3000), Rin = logUniform(0.3, 50), Xin = uniform(-20, 20);
        const SizingOutcome s = SizeRfcLC(q1, Rin, Xin, f);
        if (!s.done()) {
            continue;
        }
        PartQ q;
        for (double* p : {&q.rfc, &q.L, &q.C, &q.C1, &q.C2, &q.Lpar}) {
            *p = uniform(0, 1) < 0.4 ? 0 : logUniform(5, 2000);
        }
        const Design d =
            Make(q1, f, logUniform(0.5, 30) * 470 / f, s.result.rfc * logUniform(0.3, 3),
                 s.result.C * logUniform(0.5, 2), s.result.L * logUniform(0.5, 2), Rin, Xin, q);
        const LossyMatch m = SolveLossy(d);
        if (m.outcome == LossyMatchOutcome::Undefined) {
            continue;
        }
        ++counts[static_cast<int>(m.outcome)];
        SCOPED_TRACE(n);
        EXPECT_TRUE(AgreesWithReference(d, m, SolveReference(d), compared));
    }
    EXPECT_GT(compared, 90);
    EXPECT_GT(counts[int(LossyMatchOutcome::Converged)], 40);
    EXPECT_GT(counts[int(LossyMatchOutcome::Vanished)], 2);
    EXPECT_GT(counts[int(LossyMatchOutcome::NoExactMatch)], 5);
}

// Where no match exists the best return loss over 1/1000 to 1000 times the ideal match is at
// least the best of a log-spaced 2001 x 2001 scan of that range.
TEST(LossyExact, BestSettingIsNeverShortOfTheFullScan) {
    for (const Design& d : {TwoCloseAtQL(MeetingQL / 1.01),
                            Make(Series(12.7, -6.87), 470, 6, 50, 30, 9.4, 1.6, 5.2,
                                 {.rfc = 2, .L = 2, .C = 2, .C1 = 2, .C2 = 2, .Lpar = 2})}) {
        const LossyMatch m = SolveLossy(d);
        ASSERT_EQ(m.outcome, LossyMatchOutcome::NoExactMatch);
        ASSERT_GT(m.idealC1, 0);
        constexpr int N = 2001;
        double scanned = -1e300;
        Design at = d;
        const double r = LossySearchRatio;
        for (int i = 0; i < N; ++i) {
            at.C1 = m.idealC1 / r * std::pow(r * r, double(i) / (N - 1));
            for (int j = 0; j < N; ++j) {
                at.C2 = m.idealC2 / r * std::pow(r * r, double(j) / (N - 1));
                const Reflection x = ResponseAt(at, d.f);
                if (x.defined()) {
                    scanned = std::max(scanned, x.returnLossDb);
                }
            }
        }
        EXPECT_GE(m.returnLossDb, scanned - 1e-9);
    }
}

// The re-solve on standard values without any Q is the exact ideal match, and every standard
// value is the series number itself at any magnitude.
TEST(LossyExact, StandardValuesAreTheSeriesNumbersAndTheirIdealMatch) {
    const Design d = Make(Series(80, 0), 100, 0, 1000, 38300, 20, 0.1, -0.015, {});
    const StandardParts s = StandardPartsOf(d, ESeries::E96);
    ASSERT_TRUE(s.allFound);
    ASSERT_EQ(s.match.outcome, LossyMatchOutcome::Converged);
    const MatchResult ideal =
        MatchC1C2(d.q1, d.Lpar, d.f, s.rfc.value, s.C.value, s.L.value, d.Rin, d.Xin);
    ASSERT_TRUE(ideal.done());
    EXPECT_EQ(s.match.C1, ideal.C1);
    EXPECT_EQ(s.match.C2, ideal.C2);
    struct Magnitude {
        double part;
        const char* standard;
    };
    for (const auto& [part, text] :
         {Magnitude{3.1e-29, "3.3e-29"}, Magnitude{2.95e-20, "2.7e-20"},
          Magnitude{3.02e15, "3.3e15"}, Magnitude{3.1e40, "3.3e40"},
          Magnitude{4.71e-300, "4.7e-300"}, Magnitude{1.5e300, "1.5e300"}}) {
        const StandardValue v = NearestStandard(part, ESeries::E12);
        ASSERT_TRUE(v.found()) << part;
        double standard = 0;
        std::from_chars(text, text + std::strlen(text), standard);
        EXPECT_EQ(v.value, standard) << text; // never 3.2999999999999997e-29
    }
}

} // namespace
} // namespace tarvosel::testing
