// The command line's roots: each real root of the ideal match with the very trimmers calc gives
// and what it is, beside the main window's verdict, which stays the error and the failure.

#include "calc/circuit.h"
#include "cli/designrun.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <ostream>
#include <string>

namespace tarvosel {
namespace {

// One design written twice, as the line given to RunLine() and as the numbers given to
// MatchRoots(). The two must hold the same values, or the test would compare different designs.
struct RootsLine {
    const char* name;
    std::string line;
    Q1Parameters q1;
    // Taken apart by position in the test, so the order matters.
    std::array<double, 7> parts; // Lpar, f, rfc, C, L, Rin, Xin as the line has them
    bool ok;                     // the main window's verdict
    // Separated by one space; empty when the match has no real root.
    std::string statuses;        // the roots' statuses, in order
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of RootsLine; a
// failure then prints the name of the case.
void PrintTo(const RootsLine& c, std::ostream* os) {
    *os << c.name;
}

class CliRoots : public ::testing::TestWithParam<RootsLine> {};

std::string Value(double v) {
    std::array<char, 32> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr;
    return "{\"value\":" + std::string(digits.data(), end);
}

// Rebuilds the expected pieces from calc's own roots and looks for them in the raw text, so the
// digits are compared and not a parsed number.
TEST_P(CliRoots, ListsEveryRootBesideTheVerdict) {
    const RootsLine& c = GetParam();
    const DesignResult r = RunLine(c.line);
    EXPECT_EQ(r.ok, c.ok) << r.json;
    EXPECT_EQ(r.json.find("\"error\"") != std::string::npos, !c.ok) << r.json;
    const auto& [Lpar, f, rfc, C, L, Rin, Xin] = c.parts;
    // Each root's pieces in order, from the roots' key on.
    std::size_t at = r.json.find("\"roots\":[");
    // Required even for the case without a real root, where the list is still written.
    ASSERT_NE(at, std::string::npos) << r.json;
    std::string statuses;
    for (const RootReport& root : MatchRoots(c.q1, Lpar, f, rfc, C, L, Rin, Xin)) {
        const char* status = root.status == RootStatus::Match               ? "match"
                             : root.status == RootStatus::RefusedXbPositive ? "refused_xb_positive"
                                                                            : "not_realisable";
        for (const std::string& piece :
             {std::string("{\"root\":\"") +
                  (root.root == MatchRootChoice::First ? "first" : "second") +
                  "\",\"C1\":" + Value(root.C1) + ",",
              "\"C2\":" + Value(root.C2) + ",", "\"status\":\"" + std::string(status) + "\"}"}) {
            // Each search starts from the last hit, which ties the pieces to their order: C2 after
            // its own C1, the second root after the first.
            at = r.json.find(piece, at);
            ASSERT_NE(at, std::string::npos) << piece << '\n' << r.json;
        }
        statuses += std::string(statuses.empty() ? "" : " ") + status;
    }
    EXPECT_EQ(statuses, c.statuses);
}

// The verdict follows the first root: "OnlyTheSecond" has a root that matches and still expects a
// failure. The last argument turns each name into the test's name, so names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Designs, CliRoots,
    ::testing::Values(
        RootsLine{"RefusedFirstRoot",
                  R"({"model":"serie","serie":{"RL":"12.7803","XL":"33.7323"},"f":"100",)"
                  R"("Lpar":"14.3153","rfc":"82.0287","C":"52.4954","L":"4.2438","Rin":"3.857",)"
                  R"("Xin":"-7.4843"})",
                  {Q1Model::Series, 12.7803, 0, 0, 33.7323},
                  {14.3153, 100, 82.0287, 52.4954, 4.2438, 3.857, -7.4843},
                  false,
                  "refused_xb_positive not_realisable"},
        RootsLine{"Example",
                  R"({"model":"parallelo","parallelo":{"RL":"20.3","CL":"12.9","Ls":"1"},)"
                  R"("Rin":"1.6","Xin":"5.2","f":"470","Lpar":"6","rfc":"50","C":"30","L":"9.4"})",
                  {Q1Model::Parallel, 20.3, 12.9, 1, 0},
                  {6, 470, 50, 30, 9.4, 1.6, 5.2},
                  true,
                  "match not_realisable"},
        RootsLine{"OnlyTheSecond",
                  R"({"model":"parallelo","parallelo":{"RL":"20.3","CL":"12.9","Ls":"1"},)"
                  R"("Rin":"20","Xin":"-10","f":"470","Lpar":"6","rfc":"50","C":"5","L":"5"})",
                  {Q1Model::Parallel, 20.3, 12.9, 1, 0},
                  {6, 470, 50, 5, 5, 20, -10},
                  false,
                  "not_realisable match"},
        RootsLine{"NoRealRoot",
                  R"({"model":"serie","serie":{"RL":"500","XL":"-6.87"},"Rin":"1.6","Xin":"5.2",)"
                  R"("f":"470","Lpar":"6","rfc":"1e6","C":"30","L":"9.4"})",
                  {Q1Model::Series, 500, 0, 0, -6.87},
                  {6, 470, 1e6, 30, 9.4, 1.6, 5.2},
                  false,
                  ""}),
    [](const ::testing::TestParamInfo<RootsLine>& p) { return std::string(p.param.name); });

} // namespace
} // namespace tarvosel
