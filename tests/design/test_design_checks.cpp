// The integer boxes at their bounds, the travel's rules, and the order in which a feature's
// checks refuse: each the one rule both front ends read their texts with.

#include "calc/yield.h"
#include "design/checked.h"
#include "design/design.h"
#include "design/features.h"
#include "designfile/designfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tarvosel {
namespace {

// A zero that passed is still a success, so ok() cannot be judged from the value. RefusedAs
// carries both the message and the Refusal kind to another value type, here from Checked<int> to
// Checked<double>.
TEST(Checked, NothingIsASuccessByDefault) {
    const Checked<int> nothing;
    EXPECT_FALSE(nothing.ok());
    EXPECT_TRUE(Checked<int>::Passed(0).ok());
    const Checked<int> refused = Checked<int>::Refused("no", Refusal::Rule);
    EXPECT_EQ(Checked<double>::RefusedAs(refused).message(), "no");
    EXPECT_EQ(Checked<double>::RefusedAs(refused).refusal(), Refusal::Rule);
}

struct BoardsCase {
    std::string text;
    // Zero is free to mark a refusal because the smallest count taken is 1.
    std::int64_t boards; // 0: refused
    std::string message;
};

// The bound 10000000 is spelled out in both messages, so a change of MaxYieldBoards must reach
// these texts and the rows at the bound too.
const std::string Digits = "Il numero di schede si scrive con le sole cifre, senza segno, punto o "
                           "esponente: da 1 a 10000000.";
const std::string TooMany = "Il numero di schede non può superare 10000000.";

class Boards : public testing::TestWithParam<BoardsCase> {};

TEST_P(Boards, DigitsOnlyWithinTheBounds) {
    const BoardsCase& c = GetParam();
    const Checked<std::int64_t> boards = CheckBoards(c.text);
    // Stops on a wrong outcome, so that the branch below compares the value or the message the row
    // really expects.
    ASSERT_EQ(boards.ok(), c.boards != 0) << boards.message();
    if (boards.ok()) {
        EXPECT_EQ(boards.value(), c.boards);
    } else {
        EXPECT_EQ(boards.message(), c.message);
    }
}

// Size is judged by value, not by length: 24 digits with leading zeros are 42, while
// 18446744073709551616, which is 2^64, is too many and must not wrap round to 0.
INSTANTIATE_TEST_SUITE_P(
    Ends, Boards,
    testing::Values(
        BoardsCase{"1", 1, ""}, BoardsCase{"0", 0, "Il numero di schede deve essere almeno 1."},
        BoardsCase{"10000000", MaxYieldBoards, ""}, BoardsCase{"10000001", 0, TooMany},
        BoardsCase{"30000000", 0, TooMany}, BoardsCase{"18446744073709551616", 0, TooMany},
        BoardsCase{"000000000000000000000042", 42, ""}, BoardsCase{"+5", 0, Digits},
        BoardsCase{"1e4", 0, Digits}, BoardsCase{"+1e4", 0, Digits}, BoardsCase{" 5", 0, Digits},
        BoardsCase{"5.", 0, Digits}, BoardsCase{"", 0, Digits}));

// Unlike the boards, a seed may be 0. The largest taken is 2^64 - 1; one more must be refused, not
// wrapped to 0, and "-1" must not turn into the largest seed.
TEST(Seed, EveryUnsignedSixtyFourBitNumberAndNothingElse) {
    EXPECT_EQ(CheckSeed("0").value(), 0u);
    EXPECT_EQ(CheckSeed("18446744073709551615").value(), UINT64_MAX);
    for (const char* bad : {"18446744073709551616", "-1", "+1", "1e3", "", " 1"}) {
        EXPECT_FALSE(CheckSeed(bad).ok()) << bad;
    }
}

// Only C1's two keys are written, so C2 has no travel in these cases.
DesignTexts WithTravel(const char* c1Min, const char* c1Max) {
    DesignTexts d;
    d[DesignKey::C1Min] = c1Min;
    d[DesignKey::C1Max] = c1Max;
    return d;
}

TEST(Travel, RefusedAsTheAnalysisWindowRefusesIt) {
    EXPECT_EQ(CheckTravel(WithTravel("5", "5")).message(),
              "La corsa di C1 non ha larghezza: il minimo è uguale al massimo");
    EXPECT_EQ(CheckTravel(WithTravel("6", "5")).message(), "Il minimo di C1 supera il massimo");
    EXPECT_EQ(CheckTravel(WithTravel("0", "5")).message(),
              "Il minimo di C1 deve essere maggiore di zero");
    EXPECT_EQ(CheckTravel(WithTravel("1", "1e400")).message(), "La corsa di C1 è fuori scala");
    // The minimum is zero here as well, yet the message is about scale: a maximum too small for a
    // double is refused before the rule that the minimum be positive.
    EXPECT_EQ(CheckTravel(WithTravel("0.000", "1e-400")).message(),
              "La corsa di C1 è fuori scala, troppo vicino a zero");
    EXPECT_EQ(CheckTravel(WithTravel("1", "")).message(),
              "Hai dimenticato di scrivere il massimo di C1 in pF");
    EXPECT_EQ(CheckTravel(WithTravel("5-3", "9")).message(),
              "Errore di inserimento dati per il minimo di C1 in pF: «5-3» non si legge come un "
              "numero solo.");
    // A sign and a trailing point are fine in a travel, though CheckBoards refuses "+5" and "5.".
    const Checked<TravelSetting> ok = CheckTravel(WithTravel("+1", "5."));
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->c1->min, 1);
    EXPECT_EQ(ok->c1->max, 5);
    EXPECT_FALSE(ok->c2.has_value());
}

// A refusal stays in its feature: a bad spread or travel leaves the commands alone.
TEST(CheckDesign, EachFeatureItsOwnOutcome) {
    // The travel has no width, the spread has a decimal comma and the match lacks RL, so three
    // features refuse at once, each with its own message.
    DesignTexts d = WithTravel("5", "5");
    d[DesignKey::SpreadL] = "1,5";
    d[DesignKey::Frequency] = "470";
    const CheckedDesign checked = CheckDesign(d);
    EXPECT_FALSE(checked.travel.ok());
    // The spread comes first in the yield's own order.
    EXPECT_EQ(checked.yield.message().substr(0, 52),
              "Errore di inserimento dati per la dispersione di L. ");
    // No text is given for the real parts, and that counts as passed.
    EXPECT_TRUE(checked.realParts.ok());
    EXPECT_EQ(checked.match.message(),
              "Hai dimenticato di scrivere la resistenza di uscita del transistor Q1: RL in ohm");
}

} // namespace
} // namespace tarvosel
