// What the interstage's texts say: the chain's check over a sweep (runs of frequencies rather
// than lists, that the chain does not oscillate only where the files have values, and what lies
// outside them named), and the exported file's frequencies, whole hertz a person can read.

#include "../calc/design_cases.h"

#include "touchstone/interstage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tarvosel {
namespace {

// One point per character from 100 MHz in steps of 10: '.' no value, 's' stable, '1' |Γin| of Q1
// at 1, '2' |Γout| of Q2 at 1.
std::vector<ChainPoint> Sweep(const std::string& points) {
    std::vector<ChainPoint> sweep;
    for (std::size_t i = 0; i < points.size(); ++i) {
        ChainPoint p;
        p.fMHz = 100 + 10.0 * double(i);
        p.ok = points[i] != '.';
        p.gammaInQ1 = points[i] == '1' ? 1.2 : 0.5;
        p.gammaOutQ2 = points[i] == '2' ? 1.0 : 0.5;
        sweep.push_back(p);
    }
    return sweep;
}

struct Case {
    const char* name;
    std::string points;
    std::string text;
};

class ChainText : public ::testing::TestWithParam<Case> {};

TEST_P(ChainText, SaysRunsAndWhatIsLeftOut) {
    EXPECT_EQ(ChainCheckText(Sweep(GetParam().points)), GetParam().text);
}

const std::string Stable = "|Γin| di Q1 con il carico che la rete gli presenta e |Γout| di Q2 "
                           "con la sorgente che la rete gli presenta restano sotto 1 ";

INSTANTIATE_TEST_SUITE_P(
    Cases, ChainText,
    ::testing::Values(
        Case{"Covered", "sssss",
             Stable + "in tutta la banda: la catena non oscilla per queste terminazioni."},
        Case{"BelowAndAboveTheFiles", "..sss...",
             Stable + "a 120–140 MHz, dove i file hanno valori: lì la catena non oscilla per "
                      "queste terminazioni. Non "
                      "valutato sotto 120 MHz e sopra 140 MHz, dove i file non hanno valori."},
        Case{"AGapInside", "ss.ss",
             Stable + "a 100–110 e 130–140 MHz, dove i file hanno valori: lì la catena non "
                      "oscilla per queste terminazioni. Non valutato a 120 MHz, dove i file non "
                      "hanno valori."},
        Case{"RunsOfOscillation", "s11s1s22",
             "|Γin| di Q1 ≥ 1 a 110–120 e 140 MHz: con il carico che la rete gli presenta "
             "Q1 può oscillare. |Γout| di Q2 ≥ 1 a 160–170 MHz: con la sorgente che la rete gli "
             "presenta Q2 può oscillare."},
        Case{"NothingCovered", "...",
             "Nessun punto della banda ha un valore nei file: la catena non è stata valutata."}),
    [](const auto& row) { return std::string(row.param.name); });

// Every frequency of the exported file is a whole number of hertz, read back as written.
TEST(InterstageFile, FrequenciesInWholeHertz) {
    const Design d = testing::MatchedDesign(testing::ParallelDefaults);
    const std::string text = InterstageS2p(d, 256.15, 470 * 1.2, 201);
    std::istringstream lines(text);
    int rows = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '!' || line[0] == '#') {
            continue;
        }
        const std::string f = line.substr(0, line.find(' '));
        EXPECT_EQ(f.find_first_not_of("0123456789"), std::string::npos) << line;
        ++rows;
    }
    EXPECT_EQ(rows, 201);
    EXPECT_NE(text.find("\n256150000 "), std::string::npos);
}

} // namespace
} // namespace tarvosel
