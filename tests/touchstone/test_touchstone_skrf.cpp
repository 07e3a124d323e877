// The reader, the conversions and the stability factor against an independent reader:
// scikit-rf (Debian's python3-scikit-rf) reads the same version 1 files, interpolates S and
// computes K, and both must agree. Its reader takes the option line in the usual order only;
// the other orders are the reader test's.

#include "devices.h"

#include "touchstone/touchstone.h"
#include "touchstone/twoport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tarvosel;
using namespace tarvosel::testing;

struct SkrfCase {
    const char* name;
    // Chooses the device written to the file and is also the stability verdict expected at each
    // frequency.
    bool stable;
    FileForm form;
    const char* optionLine;
    bool noise; // a noise block after the network data
};

class Skrf : public ::testing::TestWithParam<SkrfCase> {};

// Rows of 9 numbers as scikit-rf prints them, one line per frequency.
std::vector<std::vector<double>> RunSkrf(const std::string& path, char kind,
                                         const std::vector<double>& fHz) {
    // Single quotes keep a path with spaces in one shell argument. The parameter letter follows
    // the path, then the frequencies in Hz.
    std::string command =
        std::string("/usr/bin/python3 ") + TARVOSEL_SKRF_CHECK + " '" + path + "' " + kind;
    for (const double f : fHz) {
        command += " " + Num(f);
    }
    // Error output joins the normal output so that a Python traceback shows up in the failure
    // message.
    command += " 2>&1";
    std::vector<std::vector<double>> rows;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        // An empty result is how a failed start reaches the caller, which compares the row count
        // before indexing.
        return rows;
    }
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
    }
    // The pipe is read to its end before pclose, which waits for the script and returns its exit
    // status.
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command << "\n" << output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<double> row;
        std::istringstream words(line);
        for (std::string w; words >> w;) {
            double v = 0;
            const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
            // The word must be a number to its last character. Otherwise the row is emptied and
            // the line dropped by the nine-number test below, which is how warnings mixed into the
            // output are passed over.
            if (r.ec != std::errc() || r.ptr != w.data() + w.size()) {
                row.clear();
                break;
            }
            row.push_back(v);
        }
        if (row.size() == 9) {
            rows.push_back(row);
        }
    }
    EXPECT_EQ(rows.size(), fHz.size()) << output;
    return rows;
}

TEST_P(Skrf, AgreesOnSAndK) {
    const SkrfCase& c = GetParam();
    std::string text = c.stable ? TwoPortFile(StableDevice, c.form, c.optionLine)
                                : TwoPortFile(UnstableDevice, c.form, c.optionLine);
    if (c.noise) {
        // Converts MHz into the file's unit: 1 for a MHz file, 1e6 for one in Hz. 150 MHz lies
        // below the last network frequency, so that row opens the noise block.
        const double u = 1e6 / c.form.unitHz;
        text +=
            "! noise\n" + Num(150 * u) + " 0.8 0.5 45 0.2\n" + Num(350 * u) + " 1.1 0.4 60 0.25\n";
    }
    // The process id keeps test processes running side by side out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("tarvosel-skrf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (std::string(c.name) + ".s2p")).string();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // either reader opens it.
    std::ofstream(path) << text;

    const ReadOutcome r = ReadTouchstoneFile(path);
    ASSERT_TRUE(r.ok) << r.message;
    // The outer two are the band's ends; 250 and 437.5 MHz fall between samples and make both
    // sides interpolate.
    const std::vector<double> fHz{100e6, 250e6, 437.5e6, 500e6};
    const auto rows = RunSkrf(path, c.form.param, fHz);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(rows.size(), fHz.size());
    for (std::size_t k = 0; k < fHz.size(); ++k) {
        const InterpolationOutcome at = SAt(r.data, fHz[k]);
        ASSERT_TRUE(at.ok) << at.message;
        // The order must follow the script's columns: real and imaginary parts of S11, S21, S12
        // and S22 in 0 to 7, K in 8.
        const Complex mine[4] = {at.s.s11, at.s.s21, at.s.s12, at.s.s22};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(mine[i].real(), rows[k][std::size_t(2 * i)], 1e-12) << fHz[k] << " " << i;
            EXPECT_NEAR(mine[i].imag(), rows[k][std::size_t(2 * i + 1)], 1e-12)
                << fHz[k] << " " << i;
        }
        const Stability st = StabilityOf(at.s);
        // The tolerance is relative, so it follows the size of K.
        EXPECT_NEAR(st.K, rows[k][8], 1e-10 * std::abs(rows[k][8])) << fHz[k];
        EXPECT_EQ(st.unconditional, c.stable) << fHz[k];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Skrf,
    ::testing::Values(
        SkrfCase{"StableDefaults", true, {1e9, 'S', "MA", 50}, "#", false},
        SkrfCase{"StableMhzRi", true, {1e6, 'S', "RI", 50}, "# MHz S RI R 50", true},
        SkrfCase{"StableKhzDb75", true, {1e3, 'S', "DB", 75}, "# kHz S DB R 75", false},
        SkrfCase{"UnstableHzMa", false, {1, 'S', "MA", 50}, "# Hz S MA R 50", true},
        SkrfCase{"UnstableGhzDb", false, {1e9, 'S', "DB", 50}, "# GHZ S DB R 50", false},
        SkrfCase{"StableZ", true, {1e6, 'Z', "RI", 50}, "# MHz Z RI R 50", false},
        SkrfCase{"UnstableY75", false, {1e6, 'Y', "MA", 75}, "# MHz Y MA R 75", false}),
    [](const ::testing::TestParamInfo<SkrfCase>& p) { return std::string(p.param.name); });

} // namespace
