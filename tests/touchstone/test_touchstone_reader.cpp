/*
 * Feeds Touchstone text to the reader and checks what comes back: S-parameters per frequency,
 * reference and noise rows, or a refusal that names the line at fault. For the round trips, a
 * device model from devices.h is evaluated at DeviceMHz, written out as text in some unit,
 * parameter set and number format, parsed, and compared by ExpectDevice with the same model.
 * KnownCircuit uses hand-computed resistors instead, so an error shared by writer and reader
 * cannot cancel there. BadFile pins the line number and part of the message for each refusal. The
 * later tests pass parsed data on to interpolation and device lookups at the band edges, and the
 * last one goes through real files on disk.
 */
#include "devices.h"

#include "touchstone/device.h"
#include "touchstone/touchstone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace tarvosel;
using namespace tarvosel::testing;

// The tolerance bounds the real and the imaginary part separately, so the distance in the complex
// plane may reach about 1.4 times it. EXPECT rather than ASSERT lets both parts report in one run.
void ExpectNear(Complex got, Complex want, double tolerance, const char* what) {
    EXPECT_NEAR(got.real(), want.real(), tolerance) << what;
    EXPECT_NEAR(got.imag(), want.imag(), tolerance) << what;
}

// The file must hold exactly the DeviceMHz frequencies, in that order, since rows are compared by
// index. A failed ASSERT leaves only this helper: the calling test goes on, so code after the call
// still runs.
void ExpectDevice(const ReadOutcome& r, TwoPortS (*device)(double), double tolerance) {
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.data.fHz.size(), DeviceMHz.size());
    for (std::size_t i = 0; i < DeviceMHz.size(); ++i) {
        // The allowance is 1e-15 of the frequency: at 100 MHz, 1e-7 Hz on 1e8 Hz. That leaves room
        // for a few roundings in the unit conversion and no more.
        EXPECT_NEAR(r.data.fHz[i], DeviceMHz[i] * 1e6, DeviceMHz[i] * 1e-9);
        const TwoPortS want = device(DeviceMHz[i]);
        ExpectNear(r.data.s[i].s11, want.s11, tolerance, "S11");
        ExpectNear(r.data.s[i].s21, want.s21, tolerance, "S21");
        ExpectNear(r.data.s[i].s12, want.s12, tolerance, "S12");
        ExpectNear(r.data.s[i].s22, want.s22, tolerance, "S22");
    }
}

// Every option-line form, in any case and order, with its defaults; Y, Z, H and G come back as
// the S they were made from.
struct OptionCase {
    const char* line;
    // What the line must be understood to mean: the unit in Hz, the parameter letter, the number
    // format and R. The file body is written from this, so a wrong entry here makes the data
    // disagree with its own option line.
    FileForm form;
};

class OptionLine : public ::testing::TestWithParam<OptionCase> {};

// The body is written in c.form while the header is c.line as it stands, so the device comes back
// only if the reader takes the line to mean that form. For a bare "#", this proves the defaults
// GHz, S, MA and 50 ohm.
TEST_P(OptionLine, ReadsTheDeviceBack) {
    const OptionCase& c = GetParam();
    const ReadOutcome r = ReadTouchstone(TwoPortFile(StableDevice, c.form, c.line), 2);
    // Looser than the 1e-15 used for plain RI files, because decibels, angles and the conversions
    // through Z, Y, H and G each add rounding.
    ExpectDevice(r, StableDevice, 1e-12);
    EXPECT_EQ(r.data.referenceOhm, c.form.r);
}

// Tabs, repeated spaces, lower case and R placed before the format are all covered. Where R is
// left out the form says 50, and where the format is left out it says MA.
INSTANTIATE_TEST_SUITE_P(Forms, OptionLine,
                         ::testing::Values(OptionCase{"#", {1e9, 'S', "MA", 50}},
                                           OptionCase{"# GHz S MA R 50", {1e9, 'S', "MA", 50}},
                                           OptionCase{"# hz s ri r 50", {1, 'S', "RI", 50}},
                                           OptionCase{"#\tR 75   db KHZ", {1e3, 'S', "DB", 75}},
                                           OptionCase{"# MHz RI", {1e6, 'S', "RI", 50}},
                                           OptionCase{"# MHz Z RI R 75", {1e6, 'Z', "RI", 75}},
                                           OptionCase{"# Y mhz ma", {1e6, 'Y', "MA", 50}},
                                           OptionCase{"# GHz H RI R 50", {1e9, 'H', "RI", 50}},
                                           OptionCase{"# G DB GHz R 25", {1e9, 'G', "DB", 25}},
                                           OptionCase{"# ghz y db r 100", {1e9, 'Y', "DB", 100}}));

// Conversions of circuits whose S everyone knows: a 50 ohm resistor in series (no Z) and one
// across the line (no Y), at 50 ohm.
struct KnownCase {
    // The text must hold at least one frequency row; only the first is compared.
    const char* file;
    TwoPortS s;
};

class KnownCircuit : public ::testing::TestWithParam<KnownCase> {};

TEST_P(KnownCircuit, HasItsS) {
    const ReadOutcome r = ReadTouchstone(GetParam().file, 2);
    ASSERT_TRUE(r.ok) << r.message;
    const TwoPortS& want = GetParam().s;
    ExpectNear(r.data.s[0].s11, want.s11, 1e-15, "S11");
    ExpectNear(r.data.s[0].s21, want.s21, 1e-15, "S21");
    ExpectNear(r.data.s[0].s12, want.s12, 1e-15, "S12");
    ExpectNear(r.data.s[0].s22, want.s22, 1e-15, "S22");
}

// A series resistor R between lines of Z0 gives S11 = R / (R + 2 Z0) = 50/150 and S21 = 2 Z0 / (R
// + 2 Z0) = 100/150.
const TwoPortS Series{1.0 / 3, 2.0 / 3, 2.0 / 3, 1.0 / 3};
// A resistor R across the line gives S11 = -Z0 / (2R + Z0) = -50/150 and S21 = 2R / (2R + Z0) =
// 100/150.
const TwoPortS Shunt{-1.0 / 3, 2.0 / 3, 2.0 / 3, -1.0 / 3};

// Version 1 matrices are normalised to R, so 50 ohm is written as 1 at R 50 and as .5 at R 100;
// version 2 writes plain ohms and siemens, 50 and .02. The R 100 file keeps its own reference: 50
// ohm across a 100 ohm line gives S11 = -100/200 = -0.5. H and G are not symmetric for these
// circuits, so they also catch a swap of the 21 and 12 entries. The last file ends without [End]
// and must still be read.
INSTANTIATE_TEST_SUITE_P(
    Resistors, KnownCircuit,
    ::testing::Values(KnownCase{"# Hz Y RI\n1 1 0 -1 0 -1 0 1 0\n", Series},
                      KnownCase{"# Hz H RI\n1 1 0 -1 0 1 0 0 0\n", Series},
                      KnownCase{"# Hz G RI\n1 0 0 1 0 -1 0 1 0\n", Series},
                      KnownCase{"# Hz Z RI\n1 1 0 1 0 1 0 1 0\n", Shunt},
                      KnownCase{"# Hz Z RI R 100\n1 .5 0 .5 0 .5 0 .5 0\n",
                                TwoPortS{-0.5, 0.5, 0.5, -0.5}},
                      KnownCase{"[Version] 2.0\n# Hz Z RI R 50\n[Number of Ports] 2\n"
                                "[Two-Port Data Order] 12_21\n[Number of Frequencies] 1\n"
                                "[Network Data]\n1 50 0 50 0 50 0 50 0\n[End]\n",
                                Shunt},
                      KnownCase{"[Version] 2.0\n# Hz Y RI R 50\n[Number of Ports] 2\n"
                                "[Two-Port Data Order] 21_12\n[Number of Frequencies] 1\n"
                                "[Network Data]\n1 .02 0 -.02 0 -.02 0 .02 0\n",
                                Series}));

// With normalised z, the reflection is (z - 1) / (z + 1): z = 3 gives 2/4 = 0.5. The rows also
// exercise a trailing comment, a leading plus sign and an exponent.
TEST(Reader, OnePortGivesItsReflection) {
    const ReadOutcome r =
        ReadTouchstone("# MHz Z RI R 50\n100 1 1\n200 3 0 ! resistive\n300 +1e0 -2\n", 1);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.data.ports, 1);
    ExpectNear(r.data.s[0].s11, Complex(0, 1) / Complex(2, 1), 1e-15, "z = 1 + j");
    ExpectNear(r.data.s[1].s11, 0.5, 1e-15, "z = 3");
    ExpectNear(r.data.s[2].s11, Complex(0, -2) / Complex(2, -2), 1e-15, "z = 1 - 2j");
}

// Rows may wrap, lines end in CRLF, comments and blank lines fall anywhere, later option lines
// count for nothing, and a frequency at or below the last starts the noise block.
TEST(Reader, LayoutOfVersionOne) {
    // The second option line would turn MHz into GHz and S into Z if it were obeyed, so the
    // comparison below fails unless the first one alone counts.
    std::string text = "! header\r\n\r\n# MHz S RI R 50\r\n# GHz Z MA R 75\r\n";
    for (const double f : DeviceMHz) {
        const TwoPortS s = StableDevice(f);
        // Each nine-number row is spread over four lines, with a comment, a blank line and mixed
        // line ends in between. The reader has to go on collecting numbers until the row is full.
        text += Num(f) + " " + Pair(s.s11, "RI") + " ! S11\r\n   " + Pair(s.s21, "RI") + "\r\n" +
                Pair(s.s12, "RI") + "\n\n" + Pair(s.s22, "RI") + "\r\n";
    }
    // 100 does not exceed the last S-parameter frequency, which is what opens the noise block. The
    // second noise row is wrapped as well: 300 and 1.1 on one line, 0.4, 60 and 0.25 on the next.
    text += "! noise\n100 0.8 0.5 45 0.2\n300 1.1\n 0.4 60 0.25\n";
    const ReadOutcome r = ReadTouchstone(text, 2);
    ExpectDevice(r, StableDevice, 1e-15);
    ASSERT_EQ(r.data.noise.size(), 2u);
    EXPECT_EQ(r.data.noise[1].fHz, 300e6);
    EXPECT_EQ(r.data.noise[1].gammaOptDeg, 60);
    EXPECT_EQ(r.data.noise[1].rnNormalised, 0.25);
}

// Old Mac line ends (a bare CR) and a byte order mark read as any other file.
TEST(Reader, BareCarriageReturnsAndByteOrderMark) {
    const std::string lf = TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50");
    std::string cr = lf;
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    // The byte order mark is tried with both kinds of line end, because it stands directly before
    // the "#" and would otherwise hide the option line.
    for (const std::string& text : {cr, "\xEF\xBB\xBF" + lf, "\xEF\xBB\xBF" + cr}) {
        ExpectDevice(ReadTouchstone(text, 2), StableDevice, 1e-15);
    }
    const ReadOutcome bad = ReadTouchstone("# MHz S RI R 50\r1 0 0\r2 x 0\r", 1);
    EXPECT_EQ(bad.message, "Riga 3: «x» non è un numero.");
}

// Version 2: either data order, one reference per port (renormalised to 50 ohm), 2.1's per-port
// R on the option line, noise in its own block, the triangular matrix formats.
std::string VersionTwo(const std::string& head, const std::string& order, const std::string& data,
                       const std::string& tail = "") {
    // Extra keywords go in through tail, ahead of [Network Data], where the reader needs
    // references and the noise count. The declared number of frequencies is the size of DeviceMHz,
    // so data must hold one row for each. No [End] is written; callers append it when they want
    // it.
    return "[Version] 2.1\n" + head + "\n[Number of Ports] 2\n[Two-Port Data Order] " + order +
           "\n[Number of Frequencies] " + std::to_string(DeviceMHz.size()) + "\n" + tail +
           "[Network Data]\n" + data;
}

TEST(Reader, VersionTwo) {
    std::string rows2112, rows1221, rowsZ;
    std::string rowsMixed; // S at 50 and 75 ohm
    for (const double f : DeviceMHz) {
        const TwoPortS s = StableDevice(f);
        rows2112 += Num(f) + " " + Pair(s.s11, "MA") + " " + Pair(s.s21, "MA") + " " +
                    Pair(s.s12, "MA") + " " + Pair(s.s22, "MA") + "\n";
        // The same values as rows2112 with the two middle pairs exchanged, and wrapped after the
        // first matrix row. Reading them in the wrong order would swap S21 and S12.
        rows1221 += Num(f) + " " + Pair(s.s11, "MA") + " " + Pair(s.s12, "MA") + "\n  " +
                    Pair(s.s21, "MA") + " " + Pair(s.s22, "MA") + "\n";
        // Impedances in ohms, not divided by the reference, as version 2 expects.
        const TwoPortN z = ZFromS(s, 50);
        rowsZ += Num(f) + " " + Pair(z.n11, "RI") + " " + Pair(z.n21, "RI") + " " +
                 Pair(z.n12, "RI") + " " + Pair(z.n22, "RI") + "\n";
        // The same device seen from 50 ohm at port 1 and 75 ohm at port 2. Reading it back as
        // StableDevice requires renormalising port 2 to 50 ohm.
        const TwoPortS m = SFromZ(z, 50, 75, false);
        rowsMixed += Num(f) + " " + Pair(m.s11, "RI") + " " + Pair(m.s21, "RI") + " " +
                     Pair(m.s12, "RI") + " " + Pair(m.s22, "RI") + "\n";
    }
    const std::string noise = "[Noise Data]\n100e6 0.8 0.5 45 0.2\n200e6 0.9 0.45 50 0.2\n[End]\n";
    ExpectDevice(ReadTouchstone(VersionTwo("# MHz S MA", "21_12", rows2112), 2), StableDevice,
                 1e-12);
    // Zero ports means that the file name gives no count, so the reader has to rely on [Number of
    // Ports].
    ExpectDevice(ReadTouchstone(VersionTwo("# MHz S MA R 50", "12_21", rows1221), 0), StableDevice,
                 1e-12);
    // [Reference] has to win over the R 75 of the option line, and its second value stands on the
    // following line.
    ExpectDevice(
        ReadTouchstone(VersionTwo("# MHz Z RI R 75", "21_12", rowsZ, "[Reference] 50\n50\n"), 2),
        StableDevice, 1e-12);
    ExpectDevice(ReadTouchstone(VersionTwo("# MHz S RI R 50 75", "21_12", rowsMixed), 2),
                 StableDevice, 1e-12);
    // The same references per port in a version 1 option line.
    ExpectDevice(ReadTouchstone("# MHz S RI R 50 75\n" + rowsMixed, 2), StableDevice, 1e-12);
    // Text after [End] must be ignored, or "anything" would be refused as data. The reported
    // reference is the common 50 ohm after renormalising, not the pair in the file.
    const ReadOutcome mixed = ReadTouchstone(
        VersionTwo("# MHz S RI", "21_12", rowsMixed, "[Reference] 50 75\n") + "[End]\nanything\n",
        2);
    ExpectDevice(mixed, StableDevice, 1e-12);
    EXPECT_EQ(mixed.data.referenceOhm, 50);

    // The option line says Hz here, so the S rows lie at 100 to 500 Hz and the noise at 100e6 Hz
    // and above. Noise that starts above the last S frequency shows that in version 2 the keyword
    // opens the block, not a falling frequency. ExpectDevice would fail on these frequencies, so
    // only the counts and the version are checked.
    const std::string withNoise =
        VersionTwo("# Hz S MA", "21_12", rows2112, "[Number of Noise Frequencies] 2\n") + noise;
    const ReadOutcome n = ReadTouchstone(withNoise, 2);
    ASSERT_TRUE(n.ok) << n.message;
    EXPECT_EQ(n.data.noise.size(), 2u);
    EXPECT_EQ(n.data.version, 2);

    // A lower triangle has seven numbers per row: the frequency, S11, S21 and S22. S12 is filled
    // in from S21, and the zero tolerance holds because nothing is computed on the way.
    const ReadOutcome lower = ReadTouchstone(
        "[Version] 2.0\n# Hz S RI\n[Number of Ports] 2\n[Two-Port Data Order] 12_21\n"
        "[Number of Frequencies] 1\n[Matrix Format] Lower\n[Network Data]\n1 .1 .2 .3 .4 .5 .6\n",
        2);
    ASSERT_TRUE(lower.ok) << lower.message;
    ExpectNear(lower.data.s[0].s12, Complex(.3, .4), 0, "S12 = S21");
    ExpectNear(lower.data.s[0].s22, Complex(.5, .6), 0, "S22");
}

// A bad file is refused with the line at fault and what is wrong.
struct BadCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // A std::string rather than a char pointer, so that a case can contain NUL bytes and keep its
    // full length.
    std::string text;
    // The port count the file name would give; 0 stands for a name that gives none.
    int ports;
    // Counted from 1; 0 when the fault belongs to the whole file, as with an empty text or an
    // unsupported port count. For a wrapped row it is the line where the row begins, and for a
    // count that disagrees with the data it is the line of the count.
    int line;
    // A fragment that must occur somewhere in the message, so the wording around it may change
    // freely.
    std::string says;
};

class BadFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFile, IsRefusedWithItsLine) {
    const BadCase& c = GetParam();
    const ReadOutcome r = ReadTouchstone(c.text, c.ports);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.line, c.line) << r.message;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    if (c.line > 0) {
        // rfind with start position 0 can match only at the beginning, so this requires the
        // message to open with the line number.
        EXPECT_EQ(r.message.rfind("Riga " + std::to_string(c.line) + ":", 0), 0u) << r.message;
    }
}

// Takes a string, not a char, because a letter such as é is two bytes in UTF-8 and the
// character-count cases need it whole.
std::string Repeat(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += text;
    }
    return out;
}

const std::string V2Head = "[Version] 2.0\n# Hz S RI\n[Number of Ports] 2\n"
                           "[Two-Port Data Order] 21_12\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFile,
    ::testing::Values(
        BadCase{"Empty", "", 2, 0, "non contiene dati"},
        BadCase{"OnlyComments", "! nothing\n# MHz S RI\n\n", 2, 0, "non contiene dati"},
        BadCase{"TooFew", "# Hz\n1 2 3 4 5 6 7 8 9\n2 1 1 1 1 1 1 1\n", 2, 3,
                "8 numeri invece di 9"},
        BadCase{"TooFewWrapped", "# Hz\n1 2 3 4 5 6 7 8\n2 1 1 1 1 1 1 1 1\n", 2, 2,
                "la riga 3 non li completa"},
        BadCase{"TooMany", "# Hz\n1 2 3 4\n", 1, 2, "4 numeri"},
        BadCase{"NotRisingOnePort", "# Hz\n1 0 0\n2 0 0\n2 0 0\n", 1, 4, "non supera"},
        BadCase{"NoiseNotRising",
                "# Hz\n1 0 0 0 0 0 0 0 0\n5 0 0 0 0 0 0 0 0\n3 1 .5 1 1\n3 1 .5 1 1\n", 2, 5,
                "rumore"},
        BadCase{"FallingFrequencyNamesTheNoiseBlock",
                "# Hz\n1 0 0 0 0 0 0 0 0\n5 0 0 0 0 0 0 0 0\n4 0 0 0 0 0 0 0 0\n", 2, 4,
                "la frequenza 4e-06 MHz non supera la precedente (5e-06 MHz), quindi qui "
                "cominciano i dati di rumore, che hanno 5 numeri per riga; questa riga ne ha 9."},
        BadCase{"FallingFrequencyOfAWrappedRow",
                "# Hz\n1 0 0 0 0 0 0 0 0\n5 0 0 0\n0 0 0 0 0\n4 0 0 0\n0 0 0 0 0\n", 2, 5,
                "4 numeri invece di 5, e la riga 6 non li completa; la frequenza 4e-06 MHz non "
                "supera la precedente (5e-06 MHz), quindi qui cominciano i dati di rumore, che "
                "hanno 5 numeri per riga."},
        BadCase{"NoiseRowOfNine",
                "# Hz\n1 0 0 0 0 0 0 0 0\n5 0 0 0 0 0 0 0 0\n4 0 0 0 0\n6 0 0 0 0 0 0 0 0\n", 2, 5,
                "9 numeri, ma una riga di rumore ne ha 5"},
        BadCase{"NoiseNegativeRn", "# Hz\n5 0 0 0 0 0 0 0 0\n4 1 .5 1 -0.1\n", 2, 3,
                "Rn «-0.1» è negativa"},
        BadCase{"NoiseGammaOne", "# Hz\n5 0 0 0 0 0 0 0 0\n4 1 .5 1 1\n5 1 1 1 1\n", 2, 4,
                "|Γopt| «1» deve essere"},
        BadCase{"NoiseNFminBelowZero", "# Hz\n5 0 0 0 0 0 0 0 0\n4 -0.2 .5 1 1\n", 2, 3,
                "NFmin «-0.2» dB è negativo"},
        BadCase{"V2NoiseGammaOne",
                V2Head + "[Number of Frequencies] 1\n[Number of Noise Frequencies] 1\n"
                         "[Network Data]\n1 0 0 0 0 0 0 0 0\n[Noise Data]\n1 1 1.5 1 1\n",
                2, 10, "|Γopt| «1.5»"},
        BadCase{"V2NoiseNotRising",
                V2Head + "[Number of Frequencies] 1\n[Number of Noise Frequencies] 2\n"
                         "[Network Data]\n1 0 0 0 0 0 0 0 0\n[Noise Data]\n2 1 .5 1 1\n"
                         "2 1 .5 1 1\n",
                2, 11, "la frequenza di rumore"},
        BadCase{"NotANumber", "# Hz\n1 0 0\n2 0,5 0\n", 1, 3, "«0,5» non è un numero"},
        BadCase{"NaN", "# Hz\n1 nan 0\n", 1, 2, "«nan» non è un valore finito"},
        BadCase{"Overflow", "# Hz\n1 1e999 0\n", 1, 2, "«1e999» supera il più grande numero"},
        BadCase{"Underflow", "# Hz\n1 1e-400 0\n", 1, 2,
                "«1e-400» è più vicino a zero del più piccolo numero rappresentabile"},
        BadCase{"UnderflowWithoutExponent", "# Hz\n1 0." + std::string(400, '0') + "1 0\n", 1, 2,
                "più vicino a zero"},
        BadCase{"ControlBytesShownAsCodes", std::string("\x01\x02\x00PK 0 0\n", 9), 1, 1,
                "«\\x01\\x02\\x00PK» non è un numero"},
        BadCase{"NotUtf8ShownAsCodes", "\xFF\xC3(x 0 0\n", 1, 1, "«\\xFF\\xC3(x»"},
        BadCase{"InvisibleMarkShownAsCode",
                "# Hz\n1 \xEF\xBB\xBF"
                "0 0\n",
                1, 2, "«U+FEFF0»"},
        BadCase{"LongWordCutBetweenCharacters", "# Hz\n1 " + Repeat("é", 50) + " 0\n", 1, 2,
                "«" + Repeat("é", 40) + "…» non è un numero"},
        BadCase{"TwoUnits", "# MHz GHz S MA\n1 0 0\n", 1, 1,
                "la riga delle opzioni dà l'unità due volte, «MHz» e «GHz»."},
        BadCase{"TwoFormats", "# MHz RI S ma\n1 0 0\n", 1, 1, "il formato due volte"},
        BadCase{"OnePortWithTwoReferences", "# MHz S MA R 50 75\n1 0 0\n", 1, 1,
                "al più una per porta"},
        BadCase{"BadOption", "# MHz S XY\n1 0 0\n", 1, 1, "«XY»"},
        BadCase{"OptionWithoutR", "# MHz S RI R\n1 0 0\n", 1, 1, "dopo R"},
        BadCase{"NegativeR", "# MHz R -50\n1 0 0\n", 1, 1, "positiva"},
        BadCase{"ThreePortName", "# Hz\n1 0 0\n", 3, 0, "3 porte"},
        BadCase{"UnknownPorts", "# Hz\n1 0 0\n", 0, 0, ".s1p o .s2p"},
        BadCase{"HForOnePort", "# Hz H RI\n1 0 0\n", 1, 2, "due porte"},
        BadCase{"NoS", "# Hz Z RI\n1 -1 0\n", 1, 2, "parametri S finiti"},
        BadCase{"KeywordInVersionOne", "# Hz\n[Number of Ports] 1\n", 1, 2, "versione 2"},
        BadCase{"LongLine", "# Hz\n1 0 0\n" + std::string(1000000, ' ') + "\n", 1, 3, "più lunga"},
        BadCase{"TooBig", std::string(MaxFileBytes + 1, '!'), 2, 0,
                "Il file è di 33554433 byte, oltre il limite di 33554432 byte (32 MiB)."},
        BadCase{"V2WrongPorts", "[Version] 2.0\n# Hz\n[Number of Ports] 4\n", 0, 3, "4 porte"},
        BadCase{"V2PortsAgainstName", "[Version] 2.0\n# Hz\n[Number of Ports] 1\n", 2, 3,
                "il suo nome ne indica 2"},
        BadCase{"V2NoOrder",
                "[Version] 2.0\n# Hz\n[Number of Ports] 2\n[Number of Frequencies] 1\n"
                "[Network Data]\n1 0 0 0 0 0 0 0 0\n",
                2, 5, "[Two-Port Data Order]"},
        BadCase{"V2CountDisagrees",
                V2Head + "[Number of Frequencies] 2\n[Network Data]\n1 0 0 0 0 0 0 0 0\n", 2, 5,
                "dichiara 2 frequenze, ma i dati ne hanno 1"},
        BadCase{"V2NoiseCountDisagrees",
                V2Head + "[Number of Frequencies] 1\n[Number of Noise Frequencies] 2\n"
                         "[Network Data]\n1 0 0 0 0 0 0 0 0\n[Noise Data]\n1 1 .5 1 1\n",
                2, 6, "dichiara 2 frequenze di rumore"},
        BadCase{"V2NoiseDataWithoutItsCount",
                V2Head + "[Number of Frequencies] 1\n[Network Data]\n1 0 0 0 0 0 0 0 0\n"
                         "[Noise Data]\n1 1 1 1 1\n",
                2, 8, "manca [Number of Noise Frequencies] prima di [Noise Data]"},
        BadCase{"V2MixedMode", V2Head + "[Number of Frequencies] 1\n[Mixed-Mode Order] D2,1 C2,1\n",
                2, 6, "[Mixed-Mode Order] dà parametri in modo misto"},
        BadCase{"V2NotRising",
                V2Head + "[Number of Frequencies] 2\n[Network Data]\n2 0 0 0 0 0 0 0 0\n"
                         "1 0 0 0 0 0 0 0 0\n",
                2, 8, "non supera"},
        BadCase{"V2DataOutside", V2Head + "1 0 0 0 0 0 0 0 0\n", 2, 5, "fuori da"},
        BadCase{"V2ShortReference", V2Head + "[Reference] 50\n[Number of Frequencies] 1\n", 2, 5,
                "meno valori"},
        BadCase{"V2KeywordAfterReferenceOnItsLine", V2Head + "[Reference][Number of Ports] 1\n50\n",
                2, 5, "meno valori"},
        BadCase{"V2Version", "[Version] 3.0\n", 2, 1, "versione «3.0»"}),
    [](const ::testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

TEST(Interpolation, LinearInsideTheBandRefusedOutside) {
    const ReadOutcome r =
        ReadTouchstone(TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz RI"), 2);
    ASSERT_TRUE(r.ok) << r.message;
    const InterpolationOutcome at = SAt(r.data, 250e6);
    ASSERT_TRUE(at.ok);
    // Halfway between two neighbouring rows, linear interpolation of the real and imaginary parts
    // is their plain average. Interpolating magnitude and angle would give another value.
    const Complex want = (StableDevice(200).s21 + StableDevice(300).s21) / 2.0;
    ExpectNear(at.s.s21, want, 1e-15, "midpoint");
    const InterpolationOutcome edge = SAt(r.data, 500e6);
    ASSERT_TRUE(edge.ok);
    // Exact equality: on an edge the stored row itself is returned, with no rounding from the
    // interpolation.
    EXPECT_EQ(edge.s.s11, r.data.s.back().s11);
    // The first two are 1 kHz outside either end of the band; the third is a negative frequency.
    for (const double f : {99.999e6, 500.001e6, -1.0}) {
        const InterpolationOutcome out = SAt(r.data, f);
        EXPECT_FALSE(out.ok);
        EXPECT_NE(out.message.find("da 100 a 500 MHz"), std::string::npos) << out.message;
    }
}

// f typed equal to the file's first or last frequency is inside the band whatever the file's
// unit, and a hair beyond it is outside: the edges are the file's own decimals, not their Hz.
struct EdgeCase {
    const char* name;
    std::string file;
    // The frequency as a user types it, in MHz whatever the unit of the file.
    double fMHz;
    int row; // the row whose S is the value, -1 when outside
};

class FileEdge : public ::testing::TestWithParam<EdgeCase> {};

// Three routes have to agree on what is inside: the S-parameter lookup, the device lookup and the
// impedance samples. If one compared rounded Hz instead of the file's decimals, a typed edge could
// pass in one and be refused in another.
TEST_P(FileEdge, TypedEdgeIsInside) {
    const EdgeCase& c = GetParam();
    const ReadOutcome r = ReadTouchstone(c.file, 1);
    ASSERT_TRUE(r.ok) << r.message;
    const InterpolationOutcome at = SAtMHz(r.data, c.fMHz);
    ASSERT_EQ(at.ok, c.row >= 0) << at.message;
    EXPECT_EQ(DeviceAt(r.data, DeviceSide::Q1Output, c.fMHz, {}).ok, c.row >= 0); // as typed
    // The response away from f takes the same edges.
    const ImpedanceSamples samples =
        DeviceImpedanceSamples(r.data, DeviceSide::Q1Output, c.fMHz, {}, "file");
    EXPECT_EQ(ImpedanceAt(samples, c.fMHz).ok, c.row >= 0);
    if (c.row >= 0) {
        // The value must be the row itself, bit for bit, so an edge may not be reached by
        // interpolation.
        EXPECT_EQ(at.s.s11, r.data.s.at(std::size_t(c.row)).s11);
    } else {
        EXPECT_NE(at.message.find(" MHz è fuori dalla banda del file, da "), std::string::npos)
            << at.message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Units, FileEdge,
    ::testing::Values(
        EdgeCase{"GHzLast", "# GHz S MA R 50\n3.9 0.1 10\n4.1 0.2 20\n", 4100, 1},
        EdgeCase{"GHzFirst", "# GHz S MA R 50\n8.56 0.1 10\n9 0.2 20\n", 8560, 0},
        EdgeCase{"HzLast", "# Hz S MA R 50\n4000000000 0.1 10\n4211600000 0.2 20\n", 4211.6, 1},
        EdgeCase{"KHzBoth", "# kHz S MA R 50\n0.3e3 0.1 10\n1234567.891 0.2 20\n", 1234.567891, 1},
        EdgeCase{"KHzFirst", "# kHz S MA R 50\n0.3e3 0.1 10\n1234567.891 0.2 20\n", 0.3, 0},
        EdgeCase{"GHzJustBeyond", "# GHz S MA R 50\n3.9 0.1 10\n4.1 0.2 20\n", 4100.000001, -1},
        EdgeCase{"HzJustBelow", "# Hz S MA R 50\n4000000000 0.1 10\n4211600000 0.2 20\n",
                 3999.999999, -1}),
    [](const ::testing::TestParamInfo<EdgeCase>& p) { return std::string(p.param.name); });

// This plain test can share the name FileEdge because the parameterised suite is registered as
// Units/FileEdge.
TEST(FileEdge, MessageQuotesTheFilesEdges) {
    const ReadOutcome r = ReadTouchstone("# GHz S MA R 50\n3.9 0.1 10\n4.1 0.2 20\n", 1);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(SAtMHz(r.data, 4100.5).message,
              "f = 4100.5 MHz è fuori dalla banda del file, da 3900 a 4100 MHz: il programma "
              "non estrapola.");
    // The edges are kept as decimal text in MHz, converted from 3.9 and 4.1 GHz without the stray
    // digits that a product of doubles could show.
    EXPECT_EQ(r.data.firstMHzText, "3900");
    EXPECT_EQ(r.data.lastMHzText, "4100");
}

// Opposite signs near the largest double: their difference overflows, the value between does not.
TEST(Interpolation, FiniteBetweenTheLargestValues) {
    // 1e308 minus -1.7e308 is 2.7e308, beyond the largest double of about 1.8e308, so a formula
    // built on the difference gives infinity. The midpoint is (1e308 - 1.7e308) / 2 = -0.35e308,
    // and the tolerance of 1e293 is about 3e-15 of that.
    const ReadOutcome r = ReadTouchstone("# Hz S RI R 50\n1 1e308 -1.7e308\n3 -1.7e308 1e308\n", 1);
    ASSERT_TRUE(r.ok) << r.message;
    const InterpolationOutcome at = SAt(r.data, 2);
    ASSERT_TRUE(at.ok);
    ExpectNear(at.s.s11, Complex(-0.35e308, -0.35e308), 1e293, "midpoint");
}

TEST(ReadFile, SizeCheckedBeforeReadingAndNamesOnly) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tarvosel-touchstone-" +
                      std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const auto big = dir / "big.s2p";
    { std::ofstream(big) << "# Hz\n"; }
    // Only the reported size grows past the limit, by one byte; the refusal has to come from that
    // size.
    std::filesystem::resize_file(big, MaxFileBytes + 1); // sparse: nothing is read
    const ReadOutcome tooBig = ReadTouchstoneFile(big.string());
    EXPECT_FALSE(tooBig.ok);
    EXPECT_NE(tooBig.message.find("32 MiB"), std::string::npos);

    // The upper-case extension must still give one port. The temporary stream closes at the end of
    // its statement, so the data is on disk before the reader opens the file.
    const auto one = dir / "one.S1P";
    { std::ofstream(one) << "# MHz RI\n100 0.5 0\n"; }
    const ReadOutcome r = ReadTouchstoneFile(one.string());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.data.ports, 1);
    EXPECT_EQ(ReadTouchstoneFile(dir.string()).message, "Non è un file normale.");
    EXPECT_EQ(ReadTouchstoneFile((dir / "none.s2p").string()).message, "Non esiste.");
    std::filesystem::remove_all(dir);

    // The count comes from the digits in the extension, in either case. A count the reader does
    // not support, such as 4, is still returned and refused later; 0 means the name says nothing.
    EXPECT_EQ(PortsFromName("a/b.s2p"), 2);
    EXPECT_EQ(PortsFromName("x.S4P"), 4);
    EXPECT_EQ(PortsFromName("x.ts"), 0);
    EXPECT_EQ(PortsFromName("x.sp"), 0);
}

} // namespace
