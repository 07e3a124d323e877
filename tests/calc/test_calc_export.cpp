#include "calc/circuit.h"
#include "calc/export.h"
#include "calc/response.h"
#include "tests/calc/calc_cases.h"
#include "tests/calc/design_cases.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tarvosel::testing {
namespace {

// The nodes given a DC path, each by a line of its own: 1 Gohm at DC, 1e30 ohm at AC.
std::vector<std::string> Anchors(const std::string& netlist) {
    std::vector<std::string> nodes;
    for (std::size_t at = netlist.find("\nRdc_"); at != std::string::npos;
         at = netlist.find("\nRdc_", at + 1)) {
        const std::string line = netlist.substr(at + 1, netlist.find('\n', at + 1) - at - 1);
        const std::string node = line.substr(4, line.find(' ') - 4);
        EXPECT_EQ(line, "Rdc_" + node + ' ' + node + " 0 1e9 ac=1e30");
        nodes.push_back(node);
    }
    return nodes;
}

struct AnchorCase {
    const char* name;
    DesignCase design;
    std::vector<std::string> anchored; // the nodes that get a DC path, in netlist order
};

class NetlistDcPath : public ::testing::TestWithParam<AnchorCase> {};

// Only capacitors between a node and ground leave it without an operating point; such a node
// gets one resistor (Q1's passive copy q1z and its open-circuit copy q1o for a capacitive XL),
// and a netlist without one stays as it was.
TEST_P(NetlistDcPath, EveryNodeReachesGroundAtDc) {
    const AnchorCase& c = GetParam();
    const std::string netlist = SpiceNetlist(MatchedDesign(c.design), 376, 564, 41);
    EXPECT_EQ(Anchors(netlist), c.anchored) << netlist;
    EXPECT_EQ(netlist.find("1e30") != std::string::npos, !c.anchored.empty());
}

const DesignCase CapacitiveQ2Parallel{"CapacitiveQ2Parallel",
                                      {Q1Model::Parallel, 20.3, 12.9, 1, 0},
                                      6,
                                      470,
                                      50,
                                      0.0001,
                                      5.55348,
                                      1.6,
                                      -5.2};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Designs, NetlistDcPath, ::testing::Values(
    AnchorCase{"ParallelInductiveXin", ParallelDefaults, {}},
    AnchorCase{"SeriesCapacitiveXL", SeriesDefaults, {"q1z", "q1o"}},
    AnchorCase{"ParallelCapacitiveXin", CapacitiveQ2Parallel, {"b"}},
    AnchorCase{"SeriesBothCapacitive", DesignCases[4], {"b", "q1z", "q1o"}}),
    RowName<AnchorCase>);
// clang-format on

TEST(Netlist, ValuesBeyondTheDoublesWriteNoCircuit) {
    const Design d = MatchedDesign(ParallelDefaults);
    const std::string huge = SpiceNetlist(d, 376, 1e303, 41); // 1e309 Hz
    EXPECT_EQ(huge.find("inf"), std::string::npos) << huge;
    EXPECT_NE(huge.find("netlist non scritta"), std::string::npos) << huge;
    EXPECT_EQ(huge.find(".ac"), std::string::npos) << huge;
}

TEST(Csv, StartsWithTheDesign) {
    const Design d = MatchedDesign(SeriesDefaults);
    const std::string csv = SweepCsv(d, Sweep(d, 376, 564, 3));
    EXPECT_EQ(csv.rfind("# Tarvosel: rete interstadio tra Q1 e Q2, adattata a 470 MHz\n", 0), 0u)
        << csv;
    EXPECT_NE(csv.find("# Q1, modello serie: RL 12.7 ohm, XL -6.87 ohm a 470 MHz, capacità di "),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("# Q2: Rin 1.6 ohm, Xin 5.2 ohm a 470 MHz, induttanza di "),
              std::string::npos)
        << csv;
}

} // namespace
} // namespace tarvosel::testing
