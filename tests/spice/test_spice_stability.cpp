// The chain's check against an independent count of poles: a transistor made of lumped parts with
// feedback (a gate lead and Cgd; gate and drain networks that load it only at high frequency), its
// file written from its own nodal equations, is potentially unstable only below the band. At every
// setting of rfc, C1 and C2 where ngspice's pole-zero analysis of the same circuit with the
// interstage finds a pole in the right half-plane, the check must report the chain unstable.

#include "calc/circuit.h"
#include "calc/response.h"
#include "touchstone/stability.h"
#include "touchstone/touchstone.h"
#include "touchstone/twoport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tarvosel {
namespace {

namespace fs = std::filesystem;

// SI units.
constexpr double Rsource = 10, Lg = 100e-9, Rg = 5, Cgs = 1e-12, Cgd = 0.5e-12, Gm = 0.1,
                 Rds = 1000, Rdamp = 60, Cdamp = 4e-12, Rgate = 20, Cgate = 3e-12;
// Q2 and the interstage's fixed parts.
constexpr double Lm = 10e-9, Cm = 2e-12, Rin = 10, Lin = 3.98e-9;
constexpr double DesignMHz = 900;

// The device's S at 50 ohm from its nodal admittances, the gate's inner node eliminated.
TwoPortS DeviceS(double fHz) {
    const Complex w(0, 2 * Pi * fHz);
    const Complex yg = 1.0 / (Rg + w * Lg), ygs = w * Cgs, ygd = w * Cgd;
    const Complex yd = 1.0 / Rds + 1.0 / (Rdamp + 1.0 / (w * Cdamp));
    const Complex ydamp = 1.0 / (Rgate + 1.0 / (w * Cgate));
    // Rows and columns: gate, drain, inner gate.
    const Complex y[3][3] = {
        {yg + ydamp, 0, -yg}, {0, yd + ygd, Gm - ygd}, {-yg, -ygd, yg + ygs + ygd}};
    const auto reduced = [&](int i, int j) { return y[i][j] - y[i][2] * y[2][j] / y[2][2]; };
    return SFromY({reduced(0, 0), reduced(1, 0), reduced(0, 1), reduced(1, 1)}, 50, 50, false);
}

std::string Si(double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// rStab: a resistor in series at the drain, the interstage behind it (0: none).
std::string ChainNetlist(double rfc, double C1, double C2, double rStab) {
    const std::string out = rStab > 0 ? "dx" : "d";
    return "* catena: transistore a parametri concentrati, rete, Q2\n"
           "Rs g 0 " +
           Si(Rsource) + "\nLg g g1 " + Si(Lg) + "\nRg g1 gi " + Si(Rg) + "\nCgs gi 0 " + Si(Cgs) +
           "\nCgd gi d " + Si(Cgd) + "\nG1 d 0 gi 0 " + Si(Gm) + "\nRds d 0 " + Si(Rds) +
           "\nRd d nd " + Si(Rdamp) + "\nCd nd 0 " + Si(Cdamp) + "\nRgd g ng " + Si(Rgate) +
           "\nCgd0 ng 0 " + Si(Cgate) + (rStab > 0 ? "\nRstab d dx " + Si(rStab) : "") + "\nLrfc " +
           out + " 0 " + Si(rfc * 1e-9) + "\nC1 " + out + " b " + Si(C1 * 1e-12) + "\nC2 b 0 " +
           Si(C2 * 1e-12) + "\nLm b p2 " + Si(Lm) + "\nCm p2 0 " + Si(Cm) + "\nRin p2 q " +
           Si(Rin) + "\nLin q 0 " + Si(Lin) +
           "\n.control\npz g 0 d 0 cur pol\nprint all\nquit 0\n.endc\n.end\n";
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Poles {
    bool ran = false;
    int count = 0, rightHalf = 0;
    std::string log;
};

Poles PolesOf(const fs::path& dir, const std::string& netlist) {
    Poles p;
    std::ofstream(dir / "catena.cir") << netlist;
    const std::string command =
        "cd '" + dir.string() + "' && ngspice -b catena.cir >ngspice.log 2>&1";
    p.ran = std::system(command.c_str()) == 0;
    p.log = ReadAll(dir / "ngspice.log");
    static const std::regex pole(R"(pole\(\d+\) = ([-+0-9.eE]+),([-+0-9.eE]+))");
    for (auto it = std::sregex_iterator(p.log.begin(), p.log.end(), pole);
         it != std::sregex_iterator(); ++it) {
        ++p.count;
        p.rightHalf += std::stod((*it)[1]) > 0 ? 1 : 0;
    }
    return p;
}

// The device as it is, and with the least series resistor at its drain that makes it
// unconditionally stable at every file frequency: then no setting may be reported unstable, or
// the check would only be saying so of everything.
struct PzCase {
    const char* name;
    bool stabilised;
};

class SpiceStability : public ::testing::TestWithParam<PzCase> {};

TEST_P(SpiceStability, EveryChainWithRightHalfPlanePolesIsReportedUnstable) {
    ASSERT_EQ(std::system("command -v ngspice >/dev/null 2>&1"), 0)
        << "ngspice is not installed: the test command installs it (Debian package ngspice)";
    // The file, 5 MHz to 1.5 GHz, through the program's own reader.
    std::vector<double> fHz;
    std::vector<TwoPortS> s;
    for (int k = 1; k <= 300; ++k) {
        fHz.push_back(k * 5e6);
        s.push_back(DeviceS(fHz.back()));
    }
    const ReadOutcome file = ReadTouchstone(WriteS2p(fHz, s, "transistore sintetico"), 2);
    ASSERT_TRUE(file.ok) << file.message;
    // Potentially unstable below the band only.
    for (std::size_t i = 0; i < fHz.size(); ++i) {
        const double f = fHz[i] / 1e6;
        if (f <= 300) {
            EXPECT_FALSE(StabilityOf(file.data.s[i]).unconditional) << f;
        } else if (f >= 700) {
            EXPECT_TRUE(StabilityOf(file.data.s[i]).unconditional) << f;
        }
    }
    double rStab = 0;
    NetworkData device = file.data;
    if (GetParam().stabilised) {
        const DeviceCure cure = CureOf(file.data, DeviceSide::Q1Output);
        ASSERT_TRUE(cure.needed && cure.series.found) << cure.series.message;
        rStab = cure.series.ohm;
        device = Stabilized(file.data, {DeviceSide::Q1Output, StabilizerKind::Series, rStab});
    }

    std::string pattern = (fs::temp_directory_path() / "tarvosel-pz-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    int settings = 0, unstableSettings = 0, reportedStable = 0, unsolved = 0;
    for (const double rfc : {20.0, 50.0, 200.0, 1000.0}) {
        for (const double C1 : {0.3, 1.0, 3.0, 10.0, 30.0}) {
            for (const double C2 : {0.3, 1.0, 3.0, 10.0, 30.0}) {
                Design d;
                d.f = DesignMHz;
                d.rfc = rfc;
                d.C = Cm * 1e12;
                d.L = Lm * 1e9;
                d.Rin = Rin;
                d.Xin = IndReactance(Lin * 1e9, DesignMHz);
                const ChainSetup setup = ChainSetupOf(d, &device, GammaOf(Rsource, 50), nullptr, 0);
                const ChainCheck check = CheckChain(setup, C1, C2);
                ASSERT_TRUE(check.checked);
                const Poles poles = PolesOf(dir, ChainNetlist(rfc, C1, C2, rStab));
                ASSERT_TRUE(poles.ran) << poles.log;
                ++settings;
                reportedStable += check.stable() ? 1 : 0;
                // ngspice's iteration may give up before it finds a pole: no verdict there.
                unsolved += poles.count == 0 ? 1 : 0;
                if (poles.rightHalf == 0) {
                    continue;
                }
                ++unstableSettings;
                EXPECT_FALSE(check.stable())
                    << "rfc " << rfc << " nH, C1 " << C1 << " pF, C2 " << C2 << " pF\n"
                    << poles.log;
            }
        }
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    if (GetParam().stabilised) {
        EXPECT_EQ(reportedStable, settings) << unstableSettings;
    } else {
        EXPECT_GE(unstableSettings, 10) << reportedStable;
    }
    EXPECT_LT(unsolved, settings / 2);
}

INSTANTIATE_TEST_SUITE_P(Devices, SpiceStability,
                         ::testing::Values(PzCase{"AsIs", false}, PzCase{"Stabilised", true}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tarvosel
