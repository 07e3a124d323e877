// The command line's real parts: the Q and the series of a design give the very doubles the
// calc functions give for the same numbers, and a refused Q gives the panel's message alone.

#include "calc/circuit.h"
#include "calc/eseries.h"
#include "calc/lossy.h"
#include "calc/response.h"
#include "cli/designrun.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <string>

namespace tarvosel {
namespace {

// The members of a design without the enclosing braces, so that each test can append its own "Q"
// or "series" before closing the object. The numbers must stay equal to those in ExampleDesign,
// since the tests compare exact digits.
const std::string Example =
    R"("model": "parallelo", "parallelo": {"RL": "20.3", "CL": "12.9", "Ls": "1"}, "Rin": "1.6",)"
    R"( "Xin": "5.2", "f": "470", "Lpar": "6", "rfc": "50", "C": "30", "L": "9.4")";

Design ExampleDesign(const PartQ& q) {
    const Q1Parameters q1{Q1Model::Parallel, 20.3, 12.9, 1, 0};
    // The trimmers come from the match without losses, and the Q values are attached only
    // afterwards, so the design handed to the calc functions starts from the ideal C1 and C2.
    Design d =
        DesignOf(q1, 6, 470, 50, 30, 9.4, 1.6, 5.2, MatchC1C2(q1, 6, 470, 50, 30, 9.4, 1.6, 5.2));
    d.losses = q;
    return d;
}

// "key":{"value":v as the shortest text that reads back,
std::string Value(const std::string& key, double v) {
    std::array<char, 32> digits{};
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // at most 24 characters, so the buffer always suffices. It adds no terminator, hence the
    // explicit end.
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr;
    return '"' + key + "\":{\"value\":" + std::string(digits.data(), end);
}

TEST(CliParts, LossyFiguresAreCalcsOwn) {
    const DesignResult r =
        RunLine("{" + Example +
                R"(, "Q": {"rfc": "100", "L": "1E2", "C": "1000", "C1": "400", "C2": "400"}})");
    ASSERT_TRUE(r.ok) << r.json;
    const LossyAnalysis a = AnalyseLossy(ExampleDesign({100, 100, 1000, 400, 400, 0}));
    // C1 is searched together with the opening of "lossy", which ties the number to that object;
    // the figures below are searched in the whole answer.
    EXPECT_NE(r.json.find(R"("lossy":{"outcome":"converged",)" + Value("C1", a.match.C1)),
              std::string::npos)
        << r.json;
    for (const auto& [key, v] :
         {std::pair{"C2", a.match.C2},
          std::pair{"return_loss_ideal_trimmers_db", a.idealTrimmersReturnLossDb},
          std::pair{"transducer_loss_db", a.budget.transducerLossDb},
          std::pair{"network_loss_db", a.budget.networkLossDb},
          std::pair{"Lpar", a.budget.lostPercent[std::size_t(LossyPart::Lpar)]}}) {
        EXPECT_NE(r.json.find(Value(key, v)), std::string::npos) << key << ' ' << r.json;
    }
    EXPECT_EQ(r.json.find("\"standard\""), std::string::npos);
}

TEST(CliParts, StandardValuesWithTheLosses) {
    const DesignResult r = RunLine("{" + Example + R"(, "Q": {"C1": "300"}, "series": "E12"})");
    ASSERT_TRUE(r.ok) << r.json;
    const StandardParts s = StandardPartsOf(ExampleDesign({.C1 = 300}), ESeries::E12);
    // 50 lies between the E12 values 47 and 56 and is nearer to 47.
    EXPECT_NE(r.json.find(R"("standard":{"series":"E12",)" + Value("rfc", 47)), std::string::npos)
        << r.json;
    EXPECT_NE(r.json.find(Value("C1", s.match.C1)), std::string::npos) << r.json;
    EXPECT_NE(r.json.find(Value("C2", s.match.C2)), std::string::npos) << r.json;
}

TEST(CliParts, IdealPartsAddNothing) {
    // "nessuna" is accepted as a choice of no series, so it leaves the same answer as omitting the
    // key.
    const DesignResult r = RunLine("{" + Example + R"(, "series": "nessuna"})");
    ASSERT_TRUE(r.ok) << r.json;
    EXPECT_EQ(r.json.find("\"lossy\""), std::string::npos);
    EXPECT_EQ(r.json.find("\"standard\""), std::string::npos);
}

// A refused Q stays in "lossy": the match runs on the ideal parts, as the window keeps them, and
// the line fails.
TEST(CliParts, ARefusedQStaysInItsObject) {
    const DesignResult ideal = RunLine("{" + Example + "}");
    for (const auto& [q, message] :
         {std::pair{R"("0")", "Il Q di L deve essere maggiore di zero"},
          std::pair{R"("-5")", "Il Q di L deve essere maggiore di zero"},
          std::pair{R"("1e999")", "Il valore scritto per il Q di L è fuori scala"},
          std::pair{R"("5-3")", "non si legge come un numero solo"},
          std::pair{R"("cento")", "Errore di inserimento dati per il Q di L."}}) {
        const DesignResult r = RunLine("{" + Example + R"(, "Q": {"L": )" + q + "}}");
        EXPECT_FALSE(r.ok) << q;
        EXPECT_NE(r.json.find(R"("lossy":{"error":")"), std::string::npos) << r.json;
        EXPECT_NE(r.json.find(message), std::string::npos) << r.json;
        // After it, the ideal line's answer to the byte.
        EXPECT_EQ(r.json.substr(r.json.find(R"(,"C1":)") + 1), ideal.json.substr(1)) << r.json;
    }
    EXPECT_FALSE(RunLine("{" + Example + R"(, "series": "E13"})").ok);
}

} // namespace
} // namespace tarvosel
