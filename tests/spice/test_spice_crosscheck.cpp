// An independent simulator checks the physics: ngspice runs the exported netlist of a design in
// batch, and the impedance it finds looking from Q1's output into the network must be the
// project's own ZL at every frequency of the sweep, to 1e-6 relative.

#include "calc/circuit.h"
#include "calc/export.h"
#include "calc/lossy.h"
#include "calc/response.h"
#include "tests/calc/design_cases.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tarvosel {
namespace {

namespace fs = std::filesystem;

using SpiceCase = testing::DesignCase;

// A scratch directory for one run, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "tarvosel-spice-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchDir() {
        if (!path_.empty()) {
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double Number(const std::string& word) {
    double v = 0;
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, v);
    return ec == std::errc() && ptr == end ? v : std::nan("");
}

// One row of the data file: f (Hz), Re ZL, Im ZL, Re Gamma, Im Gamma, return and mismatch loss.
using Row = std::vector<double>;

std::vector<Row> Rows(const std::string& text) {
    std::vector<Row> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line); // the vectors' names
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        Row row;
        for (std::string word; words >> word;) {
            row.push_back(Number(word));
        }
        if (!row.empty()) {
            rows.push_back(row);
        }
    }
    return rows;
}

// Runs the design's netlist through ngspice and compares every sweep point: ZL to 1e-6
// relative, Gamma to 1e-6, and the power into Rin over the available power (the transducer
// loss, taken as a ratio) to 1e-6 relative.
void CheckAgainstNgspice(const Design& d) {
    ASSERT_EQ(std::system("command -v ngspice >/dev/null 2>&1"), 0)
        << "ngspice is not installed: the test command installs it (Debian package ngspice)";
    constexpr int points = 41;
    const std::string netlist = SpiceNetlist(d, 0.5 * d.f, 1.5 * d.f, points);

    const ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::ofstream(dir.path() / "rete.cir") << netlist;
    const std::string command =
        "cd '" + dir.path().string() + "' && ngspice -b rete.cir >ngspice.log 2>&1";
    const int status = std::system(command.c_str());
    const std::string log = ReadAll(dir.path() / "ngspice.log");
    ASSERT_EQ(status, 0) << log;
    // A singular matrix, a failed gmin step or any other complaint means the netlist is wrong.
    EXPECT_EQ(log.find("arning"), std::string::npos) << log << netlist;
    EXPECT_EQ(log.find("rror"), std::string::npos) << log << netlist;
    const std::vector<Row> rows = Rows(ReadAll(dir.path() / SpiceDataFile));
    ASSERT_EQ(rows.size(), std::size_t(points)) << log << netlist;

    for (const Row& row : rows) {
        ASSERT_EQ(row.size(), 8u);
        const double fMHz = row[0] / 1e6;
        const Reflection r = ResponseAt(d, fMHz);
        ASSERT_TRUE(r.defined()) << fMHz;
        const std::complex<double> ours(r.ZL.R, r.ZL.X), theirs(row[1], row[2]);
        EXPECT_LE(std::abs(theirs - ours), 1e-6 * std::abs(ours))
            << fMHz << " MHz: ngspice " << theirs << ", Tarvosel " << ours;
        // Gamma follows from ZL and Zs; ngspice forms Zs from its own copy of Q1's output.
        const std::complex<double> gamma(r.gammaRe, r.gammaIm), spiceGamma(row[3], row[4]);
        EXPECT_LE(std::abs(spiceGamma - gamma), 1e-6) << fMHz << " MHz";
        EXPECT_NEAR(row[6], r.mismatchLossDb, 1e-5 * (1 + r.mismatchLossDb)) << fMHz << " MHz";
        const PowerBudget b = PowerAt(d, fMHz);
        ASSERT_TRUE(b.defined()) << fMHz;
        const double spiceIntoRin = std::pow(10.0, -row[7] / 10);
        EXPECT_NEAR(spiceIntoRin, b.intoRin, 1e-6 * b.intoRin)
            << fMHz << " MHz: transducer loss " << row[7] << " dB, Tarvosel " << b.transducerLossDb
            << " dB";
    }
}

Design Matched(const SpiceCase& c) {
    const MatchResult m = MatchC1C2(c.q1, c.Lpar, c.f, c.rfc, c.C, c.L, c.Rin, c.Xin);
    return DesignOf(c.q1, c.Lpar, c.f, c.rfc, c.C, c.L, c.Rin, c.Xin, m);
}

class SpiceCrossCheck : public ::testing::TestWithParam<SpiceCase> {};

TEST_P(SpiceCrossCheck, NgspiceFindsTheSameZL) {
    const SpiceCase& c = GetParam();
    ASSERT_TRUE(MatchC1C2(c.q1, c.Lpar, c.f, c.rfc, c.C, c.L, c.Rin, c.Xin).done());
    CheckAgainstNgspice(Matched(c));
}

// The first root the main window refuses for XB > 0 where its C2 is still a capacitor: the
// network with those trimmers is what the project computes, and so a match at f.
TEST(RefusedFirstRoot, NgspiceFindsTheNetworkMatched) {
    const SpiceCase& c = testing::RefusedFirstMatch;
    const std::vector<RootReport> roots =
        MatchRoots(c.q1, c.Lpar, c.f, c.rfc, c.C, c.L, c.Rin, c.Xin);
    ASSERT_FALSE(roots.empty());
    ASSERT_EQ(roots[0].status, RootStatus::RefusedXbPositive);
    const Design d = DesignOf(c.q1, c.Lpar, c.f, c.rfc, c.C, c.L, c.Rin, c.Xin,
                              {.outcome = Outcome::Done, .C1 = roots[0].C1, .C2 = roots[0].C2});
    EXPECT_LT(std::hypot(ResponseAt(d, c.f).gammaRe, ResponseAt(d, c.f).gammaIm), 1e-9);
    CheckAgainstNgspice(d);
}

// The losses as resistors that follow the frequency: both models, several sets of Q, C1 and C2
// as matched without losses.
struct LossyCase {
    const char* name;
    SpiceCase design;
    PartQ q;
    SelfResonance srf{}; // each choke's winding capacitance across it, and its loss
};

class LossySpiceCrossCheck : public ::testing::TestWithParam<LossyCase> {};

TEST_P(LossySpiceCrossCheck, NgspiceFindsTheSameLossyNetwork) {
    Design d = Matched(GetParam().design);
    d.losses = GetParam().q;
    d.srf = GetParam().srf;
    CheckAgainstNgspice(d);
}

constexpr PartQ TypicalParts{.rfc = 100, .L = 100, .C = 1000, .C1 = 400, .C2 = 400, .Lpar = 100};
constexpr PartQ HeavyParts{.rfc = 5, .L = 8, .C = 20, .C1 = 10, .C2 = 12, .Lpar = 4};

INSTANTIATE_TEST_SUITE_P(
    Losses, LossySpiceCrossCheck,
    ::testing::Values(
        LossyCase{"ParallelTypical", testing::ParallelDefaults, TypicalParts},
        LossyCase{"SeriesTypical", testing::SeriesDefaults, TypicalParts},
        LossyCase{"ParallelHeavy", testing::ParallelDefaults, HeavyParts},
        LossyCase{"SeriesHeavy", testing::SeriesDefaults, HeavyParts},
        LossyCase{"NarrowTrimmersOnly", testing::NarrowParallel, PartQ{.C1 = 300, .C2 = 500}},
        LossyCase{"SeriesChokeAndLeads", testing::SeriesDefaults, PartQ{.rfc = 30, .Lpar = 50}},
        // Resonances inside the sweep (235-705 MHz), ideal and lossy.
        LossyCase{"SelfResonantIdeal", testing::ParallelDefaults, PartQ{}, {.rfc = 640, .L = 300}},
        LossyCase{
            "SelfResonantLossy", testing::SeriesDefaults, TypicalParts, {.rfc = 520, .L = 690}},
        LossyCase{"SelfResonantRfcOnly", testing::ParallelDefaults, HeavyParts, {.rfc = 480}}),
    [](const ::testing::TestParamInfo<LossyCase>& row) { return std::string(row.param.name); });

// Both models, XL and Xin of either sign and zero, negative component values, wires for zeros.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Designs, SpiceCrossCheck, ::testing::Values(
    SpiceCase{"ParallelDefaults", {Q1Model::Parallel, 20.3, 12.9, 1, 0}, 6, 470, 50, 30, 9.4, 1.6, 5.2},
    SpiceCase{"SeriesCapacitiveXL", {Q1Model::Series, 12.7, 0, 0, -6.87}, 6, 470, 50, 30, 9.4, 1.6, 5.2},
    SpiceCase{"SeriesInductiveXL", {Q1Model::Series, 12.7, 0, 0, 6.87}, 6, 470, 50, 30, 9.4, 1.6, 5.2},
    SpiceCase{"SeriesWithoutXL", {Q1Model::Series, 12.7, 0, 0, 0}, 6, 470, 50, 30, 9.4, 1.6, 5.2},
    SpiceCase{"CapacitiveQ2", {Q1Model::Parallel, 20.3, 12.9, 1, 0}, 6, 470, 50, 0.0001, 5.55348, 1.6, -5.2},
    SpiceCase{"CapacitiveQ2Series", {Q1Model::Series, 12.7, 0, 0, -6.87}, 2, 470, 50, 30, 20, 1.6, -5.2},
    SpiceCase{"Q2WithoutXin", {Q1Model::Parallel, 20.3, 12.9, 1, 0}, 6, 470, 50, 30, 9.4, 1.6, 0},
    SpiceCase{"NegativeCL", {Q1Model::Parallel, 20.3, -12.9, 1, 0}, 6, 470, 61, 30, 9.4, 1.6, 5.2},
    SpiceCase{"NegativeL", {Q1Model::Series, 12.7, 0, 0, -6.87}, 2, 470, 50, 0.0001, -3, 1.6, 40},
    SpiceCase{"NegativeLpar", {Q1Model::Parallel, 20.3, 12.9, 1, 0}, -1, 470, 50, 30, 9.4, 1.6, 5.2},
    SpiceCase{"NoLsNoLpar", {Q1Model::Parallel, 20.3, 12.9, 0, 0}, 0, 470, 50, 30, 9.4, 1.6, 5.2},
    SpiceCase{"Microwave", {Q1Model::Series, 50, 0, 0, -20}, 1, 2400, 20, 3, 2, 5, 8}),
    [](const ::testing::TestParamInfo<SpiceCase>& row) { return std::string(row.param.name); });
// clang-format on

// Every design the analysis is checked on.
INSTANTIATE_TEST_SUITE_P(AnalysedDesigns, SpiceCrossCheck,
                         ::testing::ValuesIn(testing::DesignCases),
                         [](const ::testing::TestParamInfo<SpiceCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
} // namespace tarvosel
