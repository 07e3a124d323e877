// The exported interstage as an independent simulator sees it: ngspice's S-parameter analysis
// of the network between two 50 ohm ports must give the exported file's S at every frequency,
// to 1e-6, and the file must read back through the program's own reader.

#include "calc/circuit.h"
#include "calc/response.h"
#include "touchstone/interstage.h"
#include "touchstone/touchstone.h"

#include <gtest/gtest.h>

#include <charconv>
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

// One network to export. C1 and C2 are missing because the test solves them from these values.
struct Case {
    const char* name;
    double Lpar, f, rfc, C, L, Rin, Xin;
    // Set on the design after the match, so the trimmers remain those of the network without
    // losses.
    PartQ losses{};
    SelfResonance srf{};
};

class SpiceTouchstone : public ::testing::TestWithParam<Case> {};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_P(SpiceTouchstone, NgspiceFindsTheExportedS) {
    ASSERT_EQ(std::system("command -v ngspice >/dev/null 2>&1"), 0)
        << "ngspice is not installed: the test command installs it (Debian package ngspice)";
    const Case& c = GetParam();
    const Q1Parameters q1{Q1Model::Parallel, 20.3, 12.9, 1, 0};
    const MatchResult m = MatchC1C2(q1, c.Lpar, c.f, c.rfc, c.C, c.L, c.Rin, c.Xin);
    ASSERT_TRUE(m.done());
    Design d = DesignOf(q1, c.Lpar, c.f, c.rfc, c.C, c.L, c.Rin, c.Xin, m);
    d.losses = c.losses;
    d.srf = c.srf;
    // The netlist and the exported file must get the same limits and point count, since their rows
    // are compared by index. For 470 MHz the sweep is 376 to 564 MHz, which takes in the
    // SelfResonant row's 420 and 530.
    const double fLow = c.f * 0.8, fHigh = c.f * 1.2;
    const int points = 41;

    // mkdtemp writes the final name over the X's in place, so the string itself is the directory's
    // path afterwards.
    std::string pattern = (fs::temp_directory_path() / "tarvosel-sp-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    // The temporary stream closes at the end of this statement, which puts the netlist on disk
    // before ngspice starts.
    std::ofstream(dir / "rete.cir") << InterstageSpNetlist(d, fLow, fHigh, points, "sp.data");
    // The netlist names sp.data without a path, so ngspice has to run inside the directory.
    const std::string command =
        "cd '" + dir.string() + "' && ngspice -b rete.cir >ngspice.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(dir / "ngspice.log");
    // Must come before the directory is removed.
    const std::string data = ReadAll(dir / "sp.data");
    std::error_code ignored;
    fs::remove_all(dir, ignored);

    const ReadOutcome file = ReadTouchstone(InterstageS2p(d, fLow, fHigh, points), 2);
    ASSERT_TRUE(file.ok) << file.message;
    ASSERT_EQ(file.data.fHz.size(), std::size_t(points));

    std::istringstream lines(data);
    std::size_t row = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<double> v;
        for (std::string w; words >> w;) {
            double x = 0;
            const auto r = std::from_chars(w.data(), w.data() + w.size(), x);
            // A word counts only if all of it is a number, so column names leave their line short
            // of nine values.
            if (r.ec == std::errc() && r.ptr == w.data() + w.size()) {
                v.push_back(x);
            }
        }
        // A data row is the frequency and four complex numbers, 1 + 4 × 2. Other lines are
        // skipped, and the count after the loop shows if a data row was among them.
        if (v.size() != 9) {
            continue;
        }
        // Stops the test before an extra row would index past the file's data.
        ASSERT_LT(row, file.data.fHz.size());
        EXPECT_NEAR(v[0], file.data.fHz[row], 1e-6 * v[0]);
        const TwoPortS& s = file.data.s[row];
        // In the column order of the data: i = 1 is S21, read from v[3] and v[4]. A failure
        // message prints this index, not the port numbers.
        const Complex mine[4] = {s.s11, s.s21, s.s12, s.s22};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(v[1 + 2 * i], mine[i].real(), 1e-6) << v[0] << " Hz, S" << i;
            EXPECT_NEAR(v[2 + 2 * i], mine[i].imag(), 1e-6) << v[0] << " Hz, S" << i;
        }
        ++row;
    }
    EXPECT_EQ(row, std::size_t(points)) << data;
}

INSTANTIATE_TEST_SUITE_P(
    Designs, SpiceTouchstone,
    ::testing::Values(Case{"Example", 6, 470, 50, 30, 9.4, 1.6, 5.2},
                      Case{"NoLpar", 0, 470, 50, 30, 9.4, 1.6, 5.2},
                      Case{"Capacitive", 3, 150, 200, 60, 20, 5, -8},
                      Case{"Lossy", 6, 470, 50, 30, 9.4, 1.6, 5.2,
                           PartQ{40, 80, 300, 500, 400, 60}},
                      Case{"SelfResonant", 6, 470, 50, 30, 9.4, 1.6, 5.2,
                           PartQ{40, 80, 300, 500, 400, 60}, SelfResonance{.rfc = 420, .L = 530}}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

} // namespace
} // namespace tarvosel
