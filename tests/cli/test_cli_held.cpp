// Trimmers held by C1_set and C2_set: every figure is the calc functions' own at those values,
// with the parts' losses, whether or not the parts still have a match; a bad pair is refused
// with its own message and nothing else.

#include "calc/analysis.h"
#include "calc/circuit.h"
#include "calc/response.h"
#include "cli/designrun.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <string>

namespace tarvosel {
namespace {

// Sends single JSON lines with held trimmers through RunLine and searches the returned text for
// exact fragments. The expected numbers come from calling MatchC1C2, DesignOf and Analyse directly
// and are printed by Shortest, so a difference in the last bit of a double changes the text.
// Example is the body of a line without its braces and without Xin, which each test adds along
// with its own keys.
const std::string Example =
    R"("model": "parallelo", "parallelo": {"RL": "20.3", "CL": "12.9", "Ls": "1"}, "Rin": "1.6",)"
    R"( "f": "470", "Lpar": "6", "rfc": "50", "C": "30", "L": "9.4", "analisi": true)";
// Repeats the "parallelo" object of Example, as the bare arguments of MatchC1C2 below repeat its
// other fields; a change in one place must be made in the others.
const Q1Parameters ExampleQ1{Q1Model::Parallel, 20.3, 12.9, 1, 0};

std::string Shortest(double v) {
    std::array<char, 32> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr;
    return std::string(digits.data(), end);
}

// The trailing comma ends the number: without it a search for 5.1 would also accept 5.12.
std::string Value(const std::string& key, double v) {
    return '"' + key + "\":{\"value\":" + Shortest(v) + ',';
}

struct HeldCase {
    const char* name;
    double xin;    // 20 leaves the parts without a match
    double c1, c2; // pF, held
    // The same losses twice: q goes to the direct calculation, qJson into the line. qJson follows
    // the last key, so it is empty or starts with a comma.
    PartQ q;
    const char* qJson;
};

class CliHeld : public testing::TestWithParam<HeldCase> {};

TEST_P(CliHeld, FiguresAreThoseOfTheHeldTrimmers) {
    const HeldCase& c = GetParam();
    // C1_set is written as a JSON number and C2_set as a string, so each case covers both forms:
    // 5.1 and "3.2" in the first.
    const DesignResult r =
        RunLine("{" + Example + R"(, "Xin": )" + Shortest(c.xin) + R"(, "C1_set": )" +
                Shortest(c.c1) + R"(, "C2_set": ")" + Shortest(c.c2) + "\"" + c.qJson + "}");
    ASSERT_TRUE(r.ok) << r.json;
    const MatchResult match = MatchC1C2(ExampleQ1, 6, 470, 50, 30, 9.4, 1.6, c.xin);
    Design d = DesignOf(ExampleQ1, 6, 470, 50, 30, 9.4, 1.6, c.xin, match);
    // The match supplies the rest of the design; the held values and losses must replace its own
    // before Analyse runs.
    d.C1 = c.c1;
    d.C2 = c.c2;
    d.losses = c.q;
    AnalysisOptions options;
    options.mapSide = 2;
    const AnalysisRecord record = Analyse(d, options);
    ASSERT_TRUE(record.atF.defined());
    // The brace matters: the tolerance object also has a "C1" key, but a bracket follows it. The
    // match's own C1 must appear exactly when there is a match, so not with Xin at 20.
    EXPECT_EQ(r.json.find("\"C1\":{") != std::string::npos, match.done()) << r.json;
    for (const auto& [key, v] : {std::pair{"C1_set", c.c1}, std::pair{"C2_set", c.c2},
                                 std::pair{"return_loss_db", record.atF.returnLossDb},
                                 std::pair{"mismatch_loss_db", record.atF.mismatchLossDb}}) {
        EXPECT_NE(r.json.find(Value(key, v)), std::string::npos) << key << ' ' << r.json;
    }
    for (const auto& [key, band] :
         {std::pair{"band10", record.bands[0]}, std::pair{"band20", record.bands[1]}}) {
        // A band that is found is checked by its lower edge only; one that isn't must be written
        // as null.
        const std::string expected =
            band.found ? "\"" + std::string(key) + "\":[{\"value\":" + Shortest(band.lowMHz) + ","
                       : "\"" + std::string(key) + "\":null";
        EXPECT_NE(r.json.find(expected), std::string::npos) << key << ' ' << r.json;
    }
    EXPECT_NE(r.json.find("\"tolerance20\":{\"C1\":[{\"value\":" +
                          Shortest(record.c1Tolerance.minus) + ","),
              std::string::npos)
        << r.json;
}

// In withLosses the text "1e2" has to be read as the 100 given in the PartQ beside it.
INSTANTIATE_TEST_SUITE_P(Cases, CliHeld,
                         testing::Values(HeldCase{"offTheMatch", 5.2, 5.1, 3.2, {}, ""},
                                         HeldCase{"withLosses",
                                                  5.2,
                                                  4.95,
                                                  3.07,
                                                  {.rfc = 100, .L = 100},
                                                  R"(, "Q": {"rfc": "100", "L": "1e2"})"},
                                         HeldCase{"noMatch", 20, 4.9, 3.1, {}, ""}),
                         [](const testing::TestParamInfo<HeldCase>& p) {
                             // GoogleTest builds the test's name from this, so case names must be
                             // unique and free of spaces and punctuation.
                             return std::string(p.param.name);
                         });

// Held at the match's own values, the analysis is the match's to the bit.
TEST(CliHeldAtMatch, SameBandsAsTheMatch) {
    const std::string line = "{" + Example + R"(, "Xin": "5.2")";
    const MatchResult match = MatchC1C2(ExampleQ1, 6, 470, 50, 30, 9.4, 1.6, 5.2);
    const DesignResult free = RunLine(line + "}");
    // Shortest loses nothing on the way through the text, so the held values are the match's exact
    // doubles; rounded ones could move the bands.
    const DesignResult held = RunLine(line + R"(, "C1_set": )" + Shortest(match.C1) +
                                      R"(, "C2_set": )" + Shortest(match.C2) + "}");
    ASSERT_TRUE(free.ok && held.ok) << held.json;
    // Drops what precedes the bands, where the held line has keys of its own. If "band10" is
    // missing, substr throws, so two absent results can't compare equal.
    const auto from = [](const std::string& json) { return json.substr(json.find("\"band10\"")); };
    EXPECT_EQ(from(free.json), from(held.json));
}

TEST(CliHeldRefused, EachBadPairHasItsMessage) {
    // Covers one value missing, a decimal comma, zero, a negative and 1e400, which is beyond the
    // range of a double. Each message is only a beginning; the text after it is left open.
    for (const auto& [keys, message] : {
             std::pair{R"("C1_set": "5")", "C1_set e C2_set vanno dati insieme"},
             std::pair{R"("C2_set": 3)", "C1_set e C2_set vanno dati insieme"},
             std::pair{R"("C1_set": "5,1", "C2_set": "3")", "C1_set: «5,1» non è un numero"},
             std::pair{R"("C1_set": "5", "C2_set": "0")", "C2_set: il compensatore fermo deve"},
             std::pair{R"("C1_set": "-1", "C2_set": "3")", "C1_set: il compensatore fermo deve"},
             std::pair{R"("C1_set": "1e400", "C2_set": "3")", "C1_set: il compensatore fermo deve"},
         }) {
        // The refusal stays under "C1_set"; the match runs on, and the line fails.
        const DesignResult r = RunLine("{" + Example + R"(, "Xin": "5.2", )" + keys + "}");
        EXPECT_FALSE(r.ok) << keys;
        EXPECT_NE(r.json.find(std::string(R"("C1_set":{"error":")") + message), std::string::npos)
            << keys << ' ' << r.json;
        // The closing quote keeps "C1_set" from matching, so this finds the match's own result
        // beside the refusal.
        EXPECT_NE(r.json.find("\"C1\""), std::string::npos) << r.json;
    }
}

} // namespace
} // namespace tarvosel
