// What one evaluation holds for each way of asking: which roots the figures take (ideal, as
// built, held), what is left out when not asked, and that a root analysed is the one its bands
// belong to.

#include "calc/analysis.h"
#include "calc/lossy.h"
#include "design/record.h"
#include "tests/calc/design_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace tarvosel {
namespace {

constexpr PartQ TypicalParts{.rfc = 100, .L = 100, .C = 1000, .C1 = 400, .C2 = 400, .Lpar = 100};
constexpr SelfResonance Srf{.rfc = 900, .L = 2400};

struct RecordCase {
    std::string name;
    PartQ q;
    bool asBuilt;
    std::optional<std::array<double, 2>> held;
    bool analysis;
    // What the figures' first root is: the ideal match, the lossy one, or the held trimmers.
    enum class Figures { Ideal, Lossy, Held } figures;
};

class Record : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Record, FiguresTakeWhatWasAsked) {
    const RecordCase& c = GetParam();
    const Design network = testing::MatchedDesign(testing::ParallelDefaults);
    const DesignRecord r = EvaluateDesign({.network = network,
                                           .matched = true,
                                           .q = c.q,
                                           .srf = Srf,
                                           .asBuilt = c.asBuilt,
                                           .held = c.held,
                                           .scope = {.mapSide = 3, .analysis = c.analysis},
                                           .lossy = true});
    ASSERT_TRUE(r.ideal.first && r.design);
    // The main window's match stays as it found it, whatever the figures take.
    EXPECT_EQ(r.ideal.first->C1, network.C1);
    EXPECT_EQ(r.ideal.first->srf.L, 0);
    // Ideal figures are of ideal parts, resonances too; the board as built has them.
    EXPECT_EQ(r.design->srf.L, c.figures == RecordCase::Figures::Ideal ? 0 : Srf.L);
    EXPECT_EQ(r.built.first->srf.L, Srf.L);
    switch (c.figures) {
    case RecordCase::Figures::Ideal:
        EXPECT_EQ(r.design->C1, network.C1);
        EXPECT_EQ(r.design->losses.C1, 0);
        break;
    case RecordCase::Figures::Lossy: {
        // Solved on the board as built, its chokes' resonances included.
        Design lossy = network;
        lossy.losses = c.q;
        lossy.srf = Srf;
        EXPECT_EQ(r.design->C1, SolveLossy(lossy).C1);
        EXPECT_EQ(r.design->losses.C1, c.q.C1);
        break;
    }
    case RecordCase::Figures::Held:
        EXPECT_EQ(r.design->C1, (*c.held)[0]);
        EXPECT_EQ(r.design->C2, (*c.held)[1]);
        EXPECT_EQ(r.design->losses.C1, c.q.C1);
        break;
    }
    EXPECT_EQ(r.held, c.held.has_value());
    // The board as built is there for the chain even where the figures are ideal.
    EXPECT_EQ(r.built.first->losses.C1, c.q.C1);
    EXPECT_EQ(r.lossy.has_value(), !IsIdeal(c.q));
    EXPECT_EQ(!r.analysis.sweep.empty(), c.analysis);
    // The faint ideal curves go with lossy figures only.
    EXPECT_EQ(!r.idealSweep.empty(), c.analysis && c.figures != RecordCase::Figures::Ideal);
    EXPECT_EQ(r.atF.has_value(), c.analysis || c.held.has_value());
    if (c.analysis) {
        EXPECT_EQ(r.bands[0][1].lowMHz, r.analysis.bands[1].lowMHz);
        ASSERT_TRUE(r.shown);
        if (!c.held) {
            EXPECT_NE(r.shown->C1, r.design->C1); // four digits, not the solved value
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Record,
    ::testing::Values(
        RecordCase{"IdealParts", {}, false, std::nullopt, true, RecordCase::Figures::Ideal},
        RecordCase{"LossyPartsIdealFigures", TypicalParts, false, std::nullopt, true,
                   RecordCase::Figures::Ideal},
        RecordCase{"AsBuilt", TypicalParts, true, std::nullopt, true, RecordCase::Figures::Lossy},
        RecordCase{"HeldTrimmers", TypicalParts, false, std::array{4.5, 3.1}, true,
                   RecordCase::Figures::Held},
        RecordCase{"HeldWithoutAnalysis", TypicalParts, true, std::array{4.5, 3.1}, false,
                   RecordCase::Figures::Held},
        RecordCase{"NoAnalysis", TypicalParts, true, std::nullopt, false,
                   RecordCase::Figures::Lossy}),
    [](const ::testing::TestParamInfo<RecordCase>& row) { return row.param.name; });

// The second root analysed: its own bands, and the first root's found alike beside them.
TEST(Record, SecondRootCarriesBothRootsBands) {
    int both = 0;
    for (const testing::DesignCase& c : testing::DesignCases) {
        const Design network = testing::MatchedDesign(c);
        const DesignRecord first = EvaluateDesign({.network = network, .matched = true});
        if (!first.defined() || !first.figures.second) {
            continue;
        }
        ++both;
        const DesignRecord second =
            EvaluateDesign({.network = network, .matched = true, .scope = {.root = Root::Second}});
        ASSERT_TRUE(second.design);
        EXPECT_EQ(second.design->C1, first.figures.second->C1);
        for (std::size_t i = 0; i < BandThresholdsDb.size(); ++i) {
            EXPECT_EQ(second.bands[0][i].lowMHz, first.analysis.bands[i].lowMHz) << c.name;
            EXPECT_EQ(second.bands[1][i].highMHz, second.analysis.bands[i].highMHz) << c.name;
        }
        EXPECT_FALSE(second.shown); // the main window never shows the second root
    }
    EXPECT_GT(both, 0);
}

// A map centred elsewhere is the map around that centre, and changes no other figure; centred
// on the analysed root, it is the map the record has anyway.
TEST(Record, MapAroundItsCentre) {
    const Design network = testing::MatchedDesign(testing::ParallelDefaults);
    const EvaluationInput in{.network = network, .matched = true, .scope = {.mapSide = 5}};
    const DesignRecord plain = EvaluateDesign(in);
    ASSERT_TRUE(plain.defined());
    const auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](double x, double y) {
                   return x == y || (std::isnan(x) && std::isnan(y));
               });
    };
    Design shifted = network;
    shifted.C1 *= 1.03;
    shifted.C2 *= 0.98;
    for (const Design& centre : {network, shifted}) {
        EvaluationInput centred = in;
        centred.scope.mapCentre = {{centre.C1, centre.C2}};
        const DesignRecord r = EvaluateDesign(centred);
        const TrimmerGrid expected = TrimmerMap(centre, in.scope.mapSpan, in.scope.mapSide);
        EXPECT_EQ(r.analysis.map.c1Pf, expected.c1Pf);
        EXPECT_EQ(r.analysis.map.c2Pf, expected.c2Pf);
        EXPECT_TRUE(same(r.analysis.map.returnLossDb, expected.returnLossDb));
        EXPECT_EQ(r.design->C1, plain.design->C1);
        EXPECT_EQ(r.analysis.bands[1].lowMHz, plain.analysis.bands[1].lowMHz);
        EXPECT_EQ(r.analysis.c2Tolerance.plus, plain.analysis.c2Tolerance.plus);
    }
}

} // namespace
} // namespace tarvosel
