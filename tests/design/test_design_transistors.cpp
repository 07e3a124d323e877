/*
 * Checks how the transistor texts of a design are read: a termination by itself through
 * CheckTermination, then Touchstone data, terminations and stabilizer together through
 * CheckTransistors. The second test is driven by a table whose rows give the texts, whether files
 * may be read from disk, and either the start of the refusal or which transistors must come out.
 * The suite writes one good and one bad file to a temporary folder before its first row runs and
 * removes them after the last. Rows name that folder by a placeholder, which Placed fills in when
 * the test runs.
 */
#include "design/transistors.h"
#include "tests/touchstone/devices.h"
#include "touchstone/transistors.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace tarvosel {
namespace {

// The format in braces and the option line say the same thing, MHz, S, RI and 50 ohm, and must be
// changed together.
const std::string Good =
    testing::TwoPortFile(testing::StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50");
// Three numbers after the frequency leave a pair incomplete. The fault is on the second line,
// which the refusals below name as "Riga 2".
const std::string Bad = "# MHz\n100 1 2 3\n";

struct FilesCase {
    const char* name;
    std::vector<std::pair<DesignKey, std::string>> texts; // "{dir}" stands for the files' folder
    FileReading reading;
    // May hold "{dir}" too, since a refusal can quote the path.
    std::string message; // its start; empty when taken
    // Whether each transistor's data must be present; a refused row leaves both alone, as the test
    // returns before looking at them.
    bool q1 = false, q2 = false;
};

// GoogleTest finds this by argument lookup and prints the row's name in place of its raw bytes.
void PrintTo(const FilesCase& c, std::ostream* out) {
    *out << c.name;
}

class CheckTransistorsTest : public ::testing::TestWithParam<FilesCase> {
protected:
    static void SetUpTestSuite() {
        // A writable array, because mkdtemp puts the folder's real name over the X's.
        char pattern[] = "/tmp/tarvosel-transistors-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Binary mode keeps the bytes equal to Good, which the test compares with. The unnamed
        // stream closes at the end of the statement, so the file is complete before a row reads
        // it.
        std::ofstream(dir_ + "/q.s2p", std::ios::binary) << Good;
        std::ofstream(dir_ + "/bad.s2p", std::ios::binary) << Bad;
    }
    // rmdir takes only an empty folder, so each file written in the setup needs its own remove
    // first.
    static void TearDownTestSuite() {
        std::remove((dir_ + "/q.s2p").c_str());
        std::remove((dir_ + "/bad.s2p").c_str());
        rmdir(dir_.c_str());
    }
    // The rows are built before the folder exists, so its name can only be put in here. The 5 is
    // the length of "{dir}".
    static std::string Placed(std::string text) {
        for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) {
            text.replace(at, 5, dir_);
        }
        return text;
    }
    static std::string dir_;
};

std::string CheckTransistorsTest::dir_;

// A termination as a design keeps it: the two boxes' texts inside the brackets, each read as the
// window's box reads it; what the window writes reads back to the same bits.
TEST(Termination, AsTheDesignKeepsIt) {
    struct Case {
        const char* text;
        bool conjugate;
        double R, X;
        const char* message; // its start; empty when taken
    };
    // The text is split at the first comma only: "[50, 1,5]" gives R the 50 and X the "1,5", so
    // the refusal is about X. The conjugate row still expects 50 ohm in z.
    for (const Case& c : {
             Case{"coniugato", true, 50, 0, ""},
             Case{" [50, 0] ", false, 50, 0, ""},
             Case{"[12.5,-3e1]", false, 12.5, -30, ""},
             Case{"[1e-300, -0]", false, 1e-300, -0.0, ""},
             Case{"[0, 5]", false, 0, 0, "La resistenza della terminazione deve essere positiva."},
             Case{"[5]", false, 0, 0, "La terminazione deve essere \"coniugato\" oppure [R, X]"},
             Case{"50", false, 0, 0, "La terminazione deve essere"},
             Case{"[nan, 1]", false, 0, 0, "Errore di inserimento dati per la R della"},
             Case{"[50, 1,5]", false, 0, 0,
                  "Errore di inserimento dati per la X della terminazione "
                  "di Q2 in ohm."},
             Case{"[50, 1e400]", false, 0, 0,
                  "Il valore scritto per la X della terminazione di Q2 "
                  "in ohm è fuori scala"},
             Case{"[, 0]", false, 0, 0, "Hai dimenticato di scrivere la R della terminazione"},
         }) {
        const Checked<Termination> t = CheckTermination(DeviceSide::Q2Input, c.text);
        // rfind from position 0 asks whether the message starts with the expected text. An empty
        // text matches any message, so the check of ok() below is what catches a wrong refusal.
        EXPECT_EQ(t.message().rfind(c.message, 0), 0U) << c.text << ": " << t.message();
        EXPECT_EQ(t.ok(), *c.message == 0) << c.text;
        if (t.ok()) {
            EXPECT_EQ(t->conjugate, c.conjugate) << c.text;
            EXPECT_EQ(t->z, Complex(c.R, c.X)) << c.text;
            const Checked<Termination> again =
                CheckTermination(DeviceSide::Q2Input, TerminationText(t.value()));
            ASSERT_TRUE(again.ok()) << TerminationText(t.value());
            // Equality takes -0 and 0 as the same, so the sign bit is compared as well; the row
            // with "-0" depends on it.
            EXPECT_TRUE(std::signbit(again->z.imag()) == std::signbit(t->z.imag()) &&
                        again->z == t->z)
                << c.text;
        }
    }
}

// Each file's bytes from its copy, else from disk when the front end may read one; the first
// refusal in the keys' order, with what it names.
TEST_P(CheckTransistorsTest, TakesTheCopyElseTheFile) {
    const FilesCase& c = GetParam();
    DesignTexts design;
    for (const auto& [key, text] : c.texts) {
        design[key] = Placed(text);
    }
    const Checked<TransistorSetting> checked = CheckTransistors(design, c.reading);
    if (!c.message.empty()) {
        ASSERT_FALSE(checked.ok());
        // The length is taken after the folder is filled in, as the placeholder and the real path
        // differ in length. Only the start is compared, which leaves the rest of the message free.
        EXPECT_EQ(checked.message().substr(0, Placed(c.message).size()), Placed(c.message))
            << checked.message();
        return;
    }
    ASSERT_TRUE(checked.ok()) << checked.message();
    EXPECT_EQ(checked->q1.has_value(), c.q1);
    EXPECT_EQ(checked->q2.has_value(), c.q2);
    for (const auto& file : {checked->q1, checked->q2}) {
        if (file) {
            EXPECT_EQ(file->text.bytes, Good); // the bytes parsed are the bytes kept
            EXPECT_EQ(file->data.ports, 2);
        }
    }
}

// A path with no copy is no refusal under CopiesOnly: the row passes with neither transistor. In
// the last row the stabilizer is listed first but the bad copy is what is refused, so the order
// comes from the check and not from the row.
INSTANTIATE_TEST_SUITE_P(
    Design, CheckTransistorsTest,
    ::testing::Values(
        FilesCase{"none", {}, FileReading::CopiesAndFiles, ""},
        FilesCase{
            "copy",
            {{DesignKey::Q1Touchstone, "altrove/q1.s2p"}, {DesignKey::Q1TouchstoneData, Good}},
            FileReading::CopiesOnly,
            "",
            true},
        FilesCase{"file read",
                  {{DesignKey::Q2Touchstone, "{dir}/q.s2p"}, {DesignKey::Q2Load, "coniugato"}},
                  FileReading::CopiesAndFiles,
                  "",
                  false,
                  true},
        FilesCase{"file left alone without a copy",
                  {{DesignKey::Q2Touchstone, "{dir}/q.s2p"}},
                  FileReading::CopiesOnly,
                  "",
                  false,
                  false},
        FilesCase{"missing file",
                  {{DesignKey::Q1Touchstone, "{dir}/none.s2p"}},
                  FileReading::CopiesAndFiles,
                  "Il file «{dir}/none.s2p» non è stato letto. Non esiste."},
        FilesCase{"bad file",
                  {{DesignKey::Q1Touchstone, "{dir}/bad.s2p"}},
                  FileReading::CopiesAndFiles,
                  "Il file «{dir}/bad.s2p» non è stato letto. Riga 2: "},
        FilesCase{"bad copy named by its file alone",
                  {{DesignKey::Q2Touchstone, "altrove/q2.s2p"}, {DesignKey::Q2TouchstoneData, Bad}},
                  FileReading::CopiesOnly,
                  "La copia di «q2.s2p» non si legge. Riga 2: "},
        FilesCase{"bad termination",
                  {{DesignKey::Q1Source, "[50]"}},
                  FileReading::CopiesAndFiles,
                  "La chiave \"q1_source\" non si legge. La terminazione "},
        FilesCase{"bad stabilizer",
                  {{DesignKey::Stabilizer, "q1 serie -3"}},
                  FileReading::CopiesOnly,
                  "La chiave \"stabilizer\" non si legge. "},
        FilesCase{"the files before the stabilizer",
                  {{DesignKey::Stabilizer, "q1 serie -3"},
                   {DesignKey::Q2Touchstone, "q2.s2p"},
                   {DesignKey::Q2TouchstoneData, Bad}},
                  FileReading::CopiesOnly,
                  "La copia di «q2.s2p» non si legge."}),
    [](const ::testing::TestParamInfo<FilesCase>& param) {
        // GoogleTest takes only letters, digits and underscores in a test's name, so "file read"
        // becomes "file_read". Two rows must not end up alike after this.
        std::string name = param.param.name;
        for (char& ch : name) {
            // The cast matters because isalnum is undefined for a negative char.
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

} // namespace
} // namespace tarvosel
