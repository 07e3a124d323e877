/*
 * Checks the design format from both ends: WriteDesign turns a DesignTexts into JSON bytes, and
 * ReadDesign turns bytes back into a DesignTexts or into an Italian message with row and column.
 * Most tests start from Example(), write it, sometimes edit the bytes, and read them again as a
 * File, which must name its required keys, or use a short Line, whose gaps the key table fills.
 * ReadDesignWithMessages is run beside ReadDesign on the same bytes, and the two must agree on
 * outcome and message. The on-disk tests give ReadDesignFile sparse files, FIFOs, links and a
 * directory in a temporary directory. The row numbers expected in messages follow from the layout
 * of Example(), so a key added there or in the writer moves them.
 */
#include "designfile/designfile.h"
#include "tests/designfile/example_texts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvosel {
namespace {

using namespace std::string_literals;

// The window's example values, as a file the window writes.
DesignTexts Example() {
    // The boxes come from the shared example texts; the lines below add the rest. BadFileTest
    // counts rows in the written result, with "f" on row 15 and "C2max" on row 25, so changing
    // which keys are filled can shift the expected positions.
    DesignTexts d = testing::ExampleBoxes();
    d[DesignKey::Version] = "1";
    d[DesignKey::Model] = "serie";
    d[DesignKey::Span] = "10";
    d[DesignKey::MapSpan] = "50";
    d[DesignKey::C1Min] = "2";
    // One end of each range is left empty on purpose: C1 has just a minimum and C2 just a maximum,
    // so open ranges go through the writer and reader too.
    d[DesignKey::C1Max] = "";
    d[DesignKey::C2Min] = "";
    d[DesignKey::C2Max] = "40";
    d[DesignKey::QRfc] = "100";
    d[DesignKey::QL] = "";
    d[DesignKey::QC] = "1000";
    // QC1 and QC2 hold the same value spelled two ways. The texts must come back as typed, so a
    // reader that turned "4e2" into "400" would fail the round trip.
    d[DesignKey::QC1] = "4e2";
    d[DesignKey::QC2] = "400";
    d[DesignKey::QLpar] = "";
    d[DesignKey::Series] = "E12";
    d[DesignKey::YieldBoards] = "10000";
    d[DesignKey::YieldSeed] = "7";
    d[DesignKey::YieldDistribution] = "normale";
    d[DesignKey::YieldTarget] = "20";
    d[DesignKey::SpreadL] = "5";
    d[DesignKey::SpreadQC1] = "10";
    d[DesignKey::Command] = "calcola";
    d[DesignKey::Analysis] = "false";
    return d;
}

// Ideal parts leave no "Q" object: the file reads as one written before there were any.
TEST(DesignFile, IdealPartsWriteNoQ) {
    DesignTexts d = Example();
    // All six Q keys have to be emptied: the writer drops the group when nothing is left in it,
    // and one filled key would bring the object back.
    for (const DesignKey key : {DesignKey::QRfc, DesignKey::QL, DesignKey::QC, DesignKey::QC1,
                                DesignKey::QC2, DesignKey::QLpar}) {
        d[key] = "";
    }
    const std::string bytes = WriteDesign(d);
    EXPECT_EQ(bytes.find("\"Q\""), std::string::npos) << bytes;
    const DesignReadOutcome back = ReadDesign(bytes, DesignSource::File);
    ASSERT_TRUE(back.ok) << back.message;
    // A missing Q group is not an error in a file; its keys read as empty. That differs from "XL"
    // inside "serie", whose absence BadFileTest expects to be refused.
    EXPECT_EQ(back.design[DesignKey::QC1], "");
    EXPECT_EQ(back.design[DesignKey::Series], "E12");
}

TEST(DesignFile, RoundTripKeepsEveryTextExactly) {
    DesignTexts d = Example();
    // What a user can type or paste, however unlike a number: quotes, escapes, controls, a NUL,
    // letters beyond the BMP, blanks, and a text at the limit.
    d[DesignKey::RLParallel] = "\"1\\2/3\"";
    // The s suffix builds the string from the literal's full length. For the text with a NUL below
    // this matters: from a plain char pointer, "a\0b" would end after the "a".
    d[DesignKey::CL] = "\t\n\r\x01\x1f"s;
    d[DesignKey::Ls] = "a\0b"s;
    d[DesignKey::XL] = "Ω 𝄞 ½ ,5";
    d[DesignKey::Rin] = "  ";
    // The limit counts characters, not bytes: limit - 1 sevens and one "Ω" make exactly limit
    // characters, yet limit + 1 bytes in UTF-8. A byte count would refuse this text.
    d[DesignKey::Xin] = std::string(RowOf(DesignKey::Xin).limit - 1, '7') + "Ω";
    const std::string bytes = WriteDesign(d);
    ASSERT_FALSE(bytes.empty());
    const DesignReadOutcome back = ReadDesign(bytes, DesignSource::File);
    ASSERT_TRUE(back.ok) << back.message;
    for (const KeyRow& row : KeyTable()) {
        // Rows not marked written never reach the file, so whatever d holds for them is lost and
        // the reader gives the table's absent value instead.
        if (row.written) {
            EXPECT_EQ(back.design[row.key], d[row.key]) << row.name;
        } else {
            EXPECT_EQ(back.design[row.key], row.absent) << row.name; // read as not there
        }
    }
    // Writing what was read gives the same bytes, so opening and saving a design leaves the file
    // unchanged.
    EXPECT_EQ(WriteDesign(back.design), bytes);
}

TEST(DesignFile, WritesGroupsAndTheVersionAsNumber) {
    const std::string bytes = WriteDesign(Example());
    // The first 40 bytes are the opening brace, two whole lines and the indent of the next key: 2
    // + 16 + 20 + 2. The version stands without quotes, while the model is a quoted text.
    EXPECT_EQ(bytes.substr(0, 40), "{\n  \"version\": 1,\n  \"model\": \"serie\",\n  ");
    EXPECT_NE(bytes.find("\"parallelo\": {\n    \"RL\": \"20.3\",\n    \"CL\": \"12.9\""),
              std::string::npos);
    EXPECT_NE(bytes.find("\"serie\": {\n    \"RL\": \"12.7\",\n    \"XL\": \"-6.87\"\n  }"),
              std::string::npos);
    EXPECT_EQ(bytes.find("command"), std::string::npos);
    EXPECT_EQ(bytes.back(), '\n');
}

// The yield's spreads sit in an object within the yield's; the command line's ranges are lists
// of two numbers that fill the four range keys.
TEST(DesignFile, NestedGroupsAndRanges) {
    const std::string bytes = WriteDesign(Example());
    EXPECT_NE(
        bytes.find(
            "  \"yield\": {\n    \"N\": \"10000\",\n    \"seed\": \"7\",\n"
            "    \"distribution\": \"normale\",\n    \"target_db\": \"20\",\n"
            "    \"spread\": {\n      \"L\": \"5\",\n      \"Q_C1\": \"10\"\n    }\n  }\n}\n"),
        std::string::npos)
        << bytes;
    // An exact part is left out, and so is a group with nothing in it.
    DesignTexts exact = Example();
    // With both spreads empty the "spread" object disappears, so "target_db" becomes the last
    // entry of "yield" and must lose its comma.
    exact[DesignKey::SpreadL] = exact[DesignKey::SpreadQC1] = "";
    EXPECT_NE(WriteDesign(exact).find("\"target_db\": \"20\"\n  }\n}\n"), std::string::npos)
        << WriteDesign(exact);

    // A list of two fills two keys at once: [2, 8.5] gives C1Min "2" and C1Max "8.5", with the
    // numbers kept as text. A spread that is not named, such as C, reads as empty.
    const DesignReadOutcome line = ReadDesign(
        R"({"C1_range": [2, 8.5], "C2_range": [1, 40], "yield": {"N": 1000, "spread": {"L": 5}}})",
        DesignSource::Line);
    ASSERT_TRUE(line.ok) << line.message;
    EXPECT_EQ(line.design[DesignKey::C1Min], "2");
    EXPECT_EQ(line.design[DesignKey::C1Max], "8.5");
    EXPECT_EQ(line.design[DesignKey::C2Max], "40");
    EXPECT_EQ(line.design[DesignKey::YieldBoards], "1000");
    EXPECT_EQ(line.design[DesignKey::SpreadL], "5");
    EXPECT_EQ(line.design[DesignKey::SpreadC], "");

    // The first entry spells out std::pair to give the list its type; the braces after it follow.
    // The cases cover ranges that are not two numbers, groups named at the wrong level, and a
    // range given both as a list and by one of its ends. That clash is refused in either order,
    // and the position is that of the key that comes second. The dotted "yield.spread" is how
    // messages name the nested group, but it is not accepted as a key.
    for (const auto& [text, message] : {
             std::pair{R"({"C1_range": [2]})",
                       "La chiave \"C1_range\" deve essere una lista di due numeri, [minimo, "
                       "massimo] (riga 1, colonna 17)"},
             {R"({"C1_range": 2})",
              "La chiave \"C1_range\" deve essere una lista di due "
              "numeri, [minimo, massimo], non un numero (riga 1, colonna 14)"},
             {R"({"yield": {"spread": {"XY": 1}}})",
              "Chiave sconosciuta \"XY\" dentro \"yield.spread\" (riga 1, colonna 23)"},
             {R"({"spread": {"L": 1}})", "Chiave sconosciuta \"spread\" (riga 1, colonna 2)"},
             {R"({"yield.spread": {"L": 1}})",
              "Chiave sconosciuta \"yield.spread\" (riga 1, colonna 2)"},
             {R"({"yield": {"N": 1}, "yield.spread": {"L": 1}})",
              "Chiave sconosciuta \"yield.spread\" (riga 1, colonna 21)"},
             {R"({"C1min": 1, "C1_range": [2, 3]})",
              "La chiave \"C1_range\" compare due volte: \"C1min\" ne dà già un estremo (riga 1, "
              "colonna 14)"},
             {R"({"C2max": 1, "C1_range": [2, 3], "C2_range": [2, 3]})",
              "La chiave \"C2_range\" compare due volte: \"C2max\" ne dà già un estremo (riga 1, "
              "colonna 34)"},
             {R"({"C1_range": [2, 3], "C1max": 1})",
              "La chiave \"C1max\" compare due volte: \"C1_range\" ne dà già il valore (riga 1, "
              "colonna 22)"},
         }) {
        EXPECT_EQ(ReadDesign(text, DesignSource::Line).message, message) << text;
        EXPECT_EQ(ReadDesignWithMessages(text, DesignSource::Line).message, message) << text;
    }
    // A file from before the yield reads with empty yield texts.
    std::string old = bytes;
    // Cuts from the comma before "yield" up to the first newline-brace-newline. Inner closing
    // braces are indented, so that match is the end of the whole object, and what remains is still
    // valid JSON.
    old.erase(old.find(",\n  \"yield\""), old.find("\n}\n") - old.find(",\n  \"yield\""));
    const DesignReadOutcome before = ReadDesign(old, DesignSource::File);
    ASSERT_TRUE(before.ok) << before.message << old;
    EXPECT_EQ(before.design[DesignKey::YieldSeed], "");
}

TEST(DesignFile, RefusesToWriteATextOverItsLimit) {
    DesignTexts d = Example();
    d[DesignKey::Frequency] = std::string(RowOf(DesignKey::Frequency).limit + 1, '1');
    // An empty string is the writer's refusal, as a written design has at least its braces.
    // TooLongMessage gives the reason for the same texts, here 1001 characters against 1000.
    EXPECT_EQ(WriteDesign(d), "");
    EXPECT_EQ(TooLongMessage(d), "Il progetto non si può salvare: il testo della chiave \"f\" è "
                                 "di 1001 caratteri; al massimo 1000");
}

// One faulty file and the exact message it must give. The bytes are a std::string, not a char
// pointer, so that a case can hold a NUL or a byte that is not UTF-8.
struct BadCase {
    const char* name;
    std::string bytes;
    std::string message;
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter;
// without it the struct would be dumped as raw bytes.
void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.name;
}

// The example with one piece of text replaced.
std::string Edited(std::string_view from, std::string_view to) {
    std::string bytes = WriteDesign(Example());
    // Just the first match is replaced, so the text searched for must be long enough to hit the
    // intended key: "RL", for instance, stands in both "parallelo" and "serie".
    const std::size_t at = bytes.find(from);
    if (at == std::string::npos) {
        // ADD_FAILURE rather than an ASSERT macro, because those return without a value and cannot
        // be used in a function that returns a string. The unedited bytes are returned so that the
        // caller can go on.
        ADD_FAILURE() << "no " << from;
        return bytes;
    }
    return bytes.replace(at, from.size(), to);
}

// Runs each BadCase through both readers, which must refuse it with the same words.
class BadFileTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFileTest, SaysWhatAndWhere) {
    const DesignReadOutcome outcome = ReadDesign(GetParam().bytes, DesignSource::File);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, GetParam().message);
    EXPECT_EQ(ReadDesignWithMessages(GetParam().bytes, DesignSource::File).message,
              outcome.message);
}

// Opens the messages about bytes that are not a JSON object at all. Faults in a well-formed
// object, such as an unknown key or a wrong type, are told without it.
const std::string NotDesign = "Il file non è un progetto di Tarvosel: ";

// Positions count from 1. A wrong text or number is reported where it starts: in the line with
// "f": "470" the value's opening quote is in column 8. A list or object is reported just past its
// opening bracket, column 9, and null past its end, column 12. Syntax and nesting faults win over
// unknown keys: the nesting bomb starts its brackets in column 7 and is stopped at column 40, with
// "x" not mentioned. The literal with the invisible character is split because "\xBFf" would be
// read as one hex escape.
INSTANTIATE_TEST_SUITE_P(
    DesignFile, BadFileTest,
    ::testing::Values(
        BadCase{"empty", "", NotDesign + "il JSON non è valido, non c'è nulla (riga 1, colonna 1)"},
        BadCase{"not JSON", "model = serie",
                NotDesign + "il JSON non è valido, valore non valido (riga 1, colonna 1)"},
        BadCase{"cut short", WriteDesign(Example()).substr(0, 200),
                NotDesign + "il JSON non è valido, un testo non è chiuso dalle virgolette (riga "
                            "15, colonna 5)"},
        BadCase{"missing comma", Edited("\"f\": \"470\",", "\"f\": \"470\""),
                NotDesign + "il JSON non è valido, manca «,» o «}» (riga 16, colonna 3)"},
        BadCase{"not UTF-8", Edited("\"470\"", "\"4\xff\""),
                NotDesign + "il JSON non è valido, caratteri non in UTF-8 (riga 15, colonna 10)"},
        BadCase{"trailing text", WriteDesign(Example()) + "{}",
                NotDesign + "il JSON non è valido, dopo l'oggetto c'è dell'altro (riga 44, "
                            "colonna 1)"},
        BadCase{"a list", "[1, 2]", NotDesign + "non contiene un oggetto JSON (riga 1, colonna 2)"},
        BadCase{"a text", "\"serie\"",
                NotDesign + "non contiene un oggetto JSON (riga 1, colonna 8)"},
        BadCase{"newer version", Edited("\"version\": 1,", "\"version\": 2, \"Q\": {},"),
                "Il progetto è della versione 2 del formato dei progetti; questo Tarvosel legge la "
                "versione 1 (riga 2, colonna 14)"},
        BadCase{"version as text", Edited("\"version\": 1", "\"version\": \"1\""),
                "La chiave \"version\" deve essere un numero, non un testo (riga 2, colonna 14)"},
        BadCase{"no version", Edited("\"version\": 1,", ""),
                "Nel progetto manca la chiave \"version\""},
        BadCase{"missing box", Edited("\"Ls\": \"1\"", "\"LS\": \"1\""),
                "Chiave sconosciuta \"LS\" dentro \"parallelo\" (riga 7, colonna 5)"},
        BadCase{"missing in a group", Edited(",\n    \"XL\": \"-6.87\"", ""),
                "Nel progetto manca la chiave \"XL\" dentro \"serie\""},
        BadCase{"lone surrogate", Edited("\"470\"", "\"\\udc00\""),
                "Un testo contiene un \\u che non è un carattere (un surrogato da solo) (riga 15, "
                "colonna 8)"},
        BadCase{"long unknown key", Edited("\"f\":", "\"" + std::string(50, 'k') + "\":"),
                "Chiave sconosciuta \"" + std::string(40, 'k') + "…\" (riga 15, colonna 3)"},
        BadCase{"unknown key", Edited("\"f\":", "\"freq\":"),
                "Chiave sconosciuta \"freq\" (riga 15, colonna 3)"},
        BadCase{"invisible characters shown by their code",
                Edited("\"f\":", "\"\xEF\xBB\xBF"
                                 "f\\u0001\":"),
                "Chiave sconosciuta \"U+FEFFf\\x01\" (riga 15, colonna 3)"},
        BadCase{"repeated key", Edited("\"f\": \"470\",", "\"f\": \"470\", \"f\": \"1\","),
                "La chiave \"f\" compare due volte (riga 15, colonna 15)"},
        BadCase{"spread group at the top",
                Edited("\"f\":", "\"yield.spread\": {\"L\": \"5\"}, \"f\":"),
                "Chiave sconosciuta \"yield.spread\" (riga 15, colonna 3)"},
        BadCase{"range after its end",
                Edited("\"C2max\": \"40\"", "\"C2max\": \"40\", \"C1_range\": [1, 2]"),
                "La chiave \"C1_range\" compare due volte: \"C1min\" ne dà già un estremo (riga "
                "25, colonna 18)"},
        BadCase{"end after its range",
                Edited("\"version\": 1,", "\"version\": 1, \"C1_range\": [1, 2],"),
                "La chiave \"C1min\" compare due volte: \"C1_range\" ne dà già il valore (riga "
                "22, colonna 3)"},
        BadCase{"box as object", Edited("\"470\"", "{\"MHz\": 470}"),
                "La chiave \"f\" deve essere un testo o un numero, non un oggetto (riga 15, "
                "colonna 9)"},
        BadCase{"box as list", Edited("\"470\"", "[470]"),
                "La chiave \"f\" deve essere un testo o un numero, non una lista (riga 15, "
                "colonna 9)"},
        BadCase{"box as null", Edited("\"470\"", "null"),
                "La chiave \"f\" deve essere un testo o un numero, non null (riga 15, colonna "
                "12)"},
        BadCase{"group as text", Edited("\"serie\": {", "\"serie\": \"x\", \"y\": {"),
                "La chiave \"serie\" deve essere un oggetto, non un testo (riga 9, colonna 12)"},
        BadCase{"unknown model", Edited("\"model\": \"serie\"", "\"model\": \"Serie\""),
                "La chiave \"model\" deve essere \"parallelo\" o \"serie\", non \"Serie\" (riga "
                "3, colonna 12)"},
        BadCase{"span off the list", Edited("\"span\": \"10\"", "\"span\": 15"),
                "La chiave \"span\" deve essere \"5\", \"10\", \"20\" o \"50\", non \"15\" (riga "
                "20, colonna 11)"},
        BadCase{"analysis flag as text",
                Edited("\"C2max\": \"40\"", "\"C2max\": \"40\", \"analisi\": \"sì\""),
                "La chiave \"analisi\" deve essere true o false, non un testo (riga 25, colonna "
                "29)"},
        BadCase{"box of 10^5 characters", Edited("\"470\"", "\"" + std::string(100000, '4') + "\""),
                "Il testo della chiave \"f\" è di 100000 caratteri; al massimo 1000 (riga 15, "
                "colonna 8)"},
        BadCase{"nesting bomb", "{\"x\": " + std::string(100000, '['),
                NotDesign + "troppi livelli uno dentro l'altro (riga 1, colonna 40)"},
        BadCase{"NUL after the object", WriteDesign(Example()) + '\0' + "{}",
                NotDesign + "il JSON non è valido, carattere nullo (riga 44, colonna 1)"}),
    [](const ::testing::TestParamInfo<BadCase>& param) {
        std::string name = param.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, so "box of 10^5
        // characters" becomes "box_of_10_5_characters". Two case names that differ just in
        // punctuation would collide. The cast is needed because isalnum is undefined for negative
        // char values.
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// Every spelling of version 1 is version 1, in a file and in a line alike, and writes back as
// the writer spells it: a design read is the design written.
TEST(DesignFile, VersionSpellingsReadAsTheVersion) {
    // Each of these equals one: 10e-1 is 10 times 0.1, and 0.1E1 is 0.1 times 10. The version is
    // the exception to keeping numbers as they are written: it always reads as "1" here, while a
    // box given as 4.7e2 keeps that spelling.
    for (const std::string spelling : {"1", "1.0", "1e0", "10e-1", "0.1E1"}) {
        for (const DesignSource source : {DesignSource::File, DesignSource::Line}) {
            const std::string bytes =
                source == DesignSource::File
                    ? Edited("\"version\": 1,", "\"version\": " + spelling + ",")
                    : "{\"version\": " + spelling + "}";
            const DesignReadOutcome quick = ReadDesign(bytes, source);
            const DesignReadOutcome careful = ReadDesignWithMessages(bytes, source);
            ASSERT_TRUE(quick.ok) << spelling << ": " << quick.message;
            ASSERT_TRUE(careful.ok) << spelling << ": " << careful.message;
            EXPECT_EQ(quick.design[DesignKey::Version], "1") << spelling;
            EXPECT_EQ(careful.design[DesignKey::Version], "1") << spelling;
            const DesignReadOutcome back =
                ReadDesign(WriteDesign(quick.design), DesignSource::File);
            ASSERT_TRUE(back.ok) << back.message;
            for (const KeyRow& row : KeyTable()) {
                // Keys that are not written cannot survive a save, so they are left out of the
                // comparison.
                if (row.written) {
                    EXPECT_EQ(back.design[row.key], quick.design[row.key]) << spelling;
                }
            }
        }
    }
}

// A one-line design near a boundary, with either the text that one key must read as or the refusal
// expected. An empty message means the line must be taken.
struct EdgeCase {
    const char* name;
    std::string bytes;
    DesignKey key;
    std::string text;    // what key reads as, when taken
    std::string message; // the refusal, when not
};

void PrintTo(const EdgeCase& c, std::ostream* out) {
    *out << c.name;
}

// The same JSON faults as in a file, but the opening words speak of a line: the wording depends on
// the DesignSource passed in.
const std::string NotALine = "La riga non è un progetto di Tarvosel: il JSON non è valido, ";

// Around where the quick reader hands a line to the other one: both give the same outcome, text
// for text and message for message, and what they take is written back unchanged.
class ReaderEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ReaderEdges, BothReadersAgree) {
    const EdgeCase& c = GetParam();
    const DesignReadOutcome quick = ReadDesign(c.bytes, DesignSource::Line);
    const DesignReadOutcome careful = ReadDesignWithMessages(c.bytes, DesignSource::Line);
    // ASSERT, not EXPECT: if one reader takes the line and the other refuses it, the comparisons
    // below have no meaning.
    ASSERT_EQ(quick.ok, careful.ok) << quick.message << " / " << careful.message;
    EXPECT_EQ(quick.message, careful.message);
    EXPECT_EQ(quick.message, c.message);
    // For a refusal the message is the whole result, so the designs are not looked at.
    if (!quick.ok) {
        return;
    }
    EXPECT_EQ(quick.design[c.key], c.text);
    const DesignReadOutcome back = ReadDesign(WriteDesign(quick.design), DesignSource::File);
    ASSERT_TRUE(back.ok) << back.message;
    // The two readers are compared on every key, including those filled from the table, while the
    // file read back is compared on written keys only.
    for (const KeyRow& row : KeyTable()) {
        EXPECT_EQ(careful.design[row.key], quick.design[row.key]) << row.name;
        if (row.written) {
            EXPECT_EQ(back.design[row.key], quick.design[row.key]) << row.name;
        }
    }
}

// Numbers are kept as text but must fit a double: 1e301 and 1e-400 pass, while 1e309 and a 1 with
// 309 zeros are refused. A leading zero ends the number early, so in -01 the reader takes -0 and
// misses a comma at the 1, column 9. A choice is matched by spelling: span 20 is taken, 2e1 is
// not, though equal in value. A repeated group is refused even when both copies are empty and set
// no key.
INSTANTIATE_TEST_SUITE_P(
    DesignFile, ReaderEdges,
    ::testing::Values(
        EdgeCase{"exponent 300", R"({"f": 1e300})", DesignKey::Frequency, "1e300", ""},
        EdgeCase{"exponent 301", R"({"f": 1e301})", DesignKey::Frequency, "1e301", ""},
        EdgeCase{"exponent 300 in four digits", R"({"f": 1E+0300})", DesignKey::Frequency,
                 "1E+0300", ""},
        EdgeCase{"exponent -400", R"({"f": 1e-400})", DesignKey::Frequency, "1e-400", ""},
        EdgeCase{"exponent 309", R"({"f": 1e309})", DesignKey::Frequency, "",
                 NotALine + "numero scritto male (riga 1, colonna 7)"},
        EdgeCase{"300 integer digits", "{\"f\": 1" + std::string(299, '0') + "}",
                 DesignKey::Frequency, "1" + std::string(299, '0'), ""},
        EdgeCase{"301 integer digits", "{\"f\": 1" + std::string(300, '0') + ".5}",
                 DesignKey::Frequency, "1" + std::string(300, '0') + ".5", ""},
        EdgeCase{"310 integer digits", "{\"f\": 1" + std::string(309, '0') + "}",
                 DesignKey::Frequency, "", NotALine + "numero scritto male (riga 1, colonna 7)"},
        EdgeCase{"minus zero", R"({"f": -0})", DesignKey::Frequency, "-0", ""},
        EdgeCase{"minus zero in full", R"({"f": -0.0e-0})", DesignKey::Frequency, "-0.0e-0", ""},
        EdgeCase{"minus alone", R"({"f": -})", DesignKey::Frequency, "",
                 NotALine + "valore non valido (riga 1, colonna 8)"},
        EdgeCase{"leading zero", R"({"f": -01})", DesignKey::Frequency, "",
                 NotALine + "manca «,» o «}» (riga 1, colonna 9)"},
        EdgeCase{"escaped control characters", R"({"f": "\u0001\u001f\n\t\u007f"})",
                 DesignKey::Frequency, "\x01\x1f\n\t\x7f", ""},
        EdgeCase{"escaped NUL", R"({"f": "a\u0000"})", DesignKey::Frequency, "a"s + '\0', ""},
        EdgeCase{"control character as it is", "{\"f\": \"\x01\"}", DesignKey::Frequency, "",
                 NotALine + "sequenza «\\» non valida o carattere di controllo in un testo (riga "
                            "1, colonna 8)"},
        EdgeCase{"surrogate pair", R"({"f": "\ud83d\ude00"})", DesignKey::Frequency,
                 "\xF0\x9F\x98\x80", ""},
        EdgeCase{"escaped key", R"({"\u0066": 1})", DesignKey::Frequency, "1", ""},
        EdgeCase{"group", R"({"Q": {"L": 100}, "yield": {"spread": {"L": -0}}})",
                 DesignKey::SpreadL, "-0", ""},
        EdgeCase{"repeated group", R"({"serie": {}, "serie": {}})", DesignKey::XL, "",
                 "La chiave \"serie\" compare due volte (riga 1, colonna 15)"},
        EdgeCase{"repeated group inside a group", R"({"yield": {"spread": {}, "spread": {}}})",
                 DesignKey::SpreadL, "",
                 "La chiave \"spread\" dentro \"yield\" compare due volte (riga 1, colonna 26)"},
        EdgeCase{"repeated group after its keys", R"({"Q": {"L": "1"}, "Q": {}})", DesignKey::QL,
                 "", "La chiave \"Q\" compare due volte (riga 1, colonna 19)"},
        EdgeCase{"repeated key in a group", R"({"serie": {"RL": 1, "RL": 2}})", DesignKey::RLSeries,
                 "", "La chiave \"RL\" dentro \"serie\" compare due volte (riga 1, colonna 21)"},
        EdgeCase{"choice as a number", R"({"span": 20})", DesignKey::Span, "20", ""},
        EdgeCase{"choice as another number", R"({"span": 2e1})", DesignKey::Span, "",
                 "La chiave \"span\" deve essere \"5\", \"10\", \"20\" o \"50\", non \"2e1\" "
                 "(riga 1, colonna 10)"},
        EdgeCase{"version minus zero", R"({"version": -0})", DesignKey::Version, "",
                 "Il progetto è della versione -0 del formato dei progetti; questo Tarvosel "
                 "legge la versione 1 (riga 1, colonna 13)"},
        EdgeCase{"pair at the edges", R"({"q1_source": [1e301, -0]})", DesignKey::Q1Source,
                 "[1e301, -0]", ""},
        EdgeCase{"text at its limit", "{\"f\": \"" + std::string(1000, '1') + "\"}",
                 DesignKey::Frequency, std::string(1000, '1'), ""},
        EdgeCase{"text one past its limit", "{\"f\": \"" + std::string(1001, '1') + "\"}",
                 DesignKey::Frequency, "",
                 "Il testo della chiave \"f\" è di 1001 caratteri; al massimo 1000 (riga 1, "
                 "colonna 7)"}),
    [](const ::testing::TestParamInfo<EdgeCase>& param) {
        std::string name = param.param.name;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(DesignFile, LineTakesWhatItLeavesOutFromTheTable) {
    // The same gaps that a line may have make a file fail, as the last check shows. Here Span,
    // Command and Analysis come from the table, while XL, left out of a group that is present,
    // reads as empty.
    const DesignReadOutcome outcome =
        ReadDesign(R"({"model": "serie", "serie": {"RL": 12.70}, "f": 4.7e2})", DesignSource::Line);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(outcome.design[DesignKey::RLSeries], "12.70"); // a number as it is written
    EXPECT_EQ(outcome.design[DesignKey::Frequency], "4.7e2");
    EXPECT_EQ(outcome.design[DesignKey::XL], "");
    EXPECT_EQ(outcome.design[DesignKey::Span], "20");
    EXPECT_EQ(outcome.design[DesignKey::Command], "calcola");
    EXPECT_EQ(outcome.design[DesignKey::Analysis], "false");
    EXPECT_FALSE(ReadDesign(R"({"model": "serie"})", DesignSource::File).ok);
}

// A file is looked at before it is read: a huge sparse one and a FIFO are refused at once.
class DesignFileOnDisk : public ::testing::Test {
protected:
    // Gives each test its own new directory. mkdtemp writes the final name over the X's, so the
    // pattern has to be a writable array and not a pointer to a literal.
    void SetUp() override {
        char pattern[] = "/tmp/tarvosel-designfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // rmdir removes only an empty directory, so each entry a test creates must have its name
        // from path(). Removing a symlink deletes the link and not its target, which matters for
        // the link to /dev/null. Names that were never created fail to be removed, and that is
        // ignored.
        for (const std::string& name : made_) {
            std::remove(name.c_str());
        }
        rmdir(dir_.c_str());
    }
    // Records the name for TearDown but creates nothing. It returns a copy, so the result stays
    // valid when made_ grows and moves its strings.
    std::string path(const std::string& name) {
        made_.push_back(dir_ + "/" + name);
        return made_.back();
    }
    // The example as the window writes it, under name.
    std::string exampleFile(const std::string& name) {
        const std::string at = path(name);
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before its name is returned.
        std::ofstream(at, std::ios::binary) << WriteDesign(Example());
        return at;
    }
    std::string dir_;
    std::vector<std::string> made_;
};

TEST_F(DesignFileOnDisk, RefusesBeforeReading) {
    const std::string big = path("big.tarvosel");
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // The shift is done in off_t because 1 << 40 does not fit an int. The result is 1099511627776,
    // the byte count expected in the message.
    ASSERT_EQ(ftruncate(fd, off_t(1) << 40), 0); // a terabyte of holes: reading it would take hours
    ::close(fd);
    EXPECT_EQ(ReadDesignFile(big).message,
              "Il file è troppo grande per un progetto: 1099511627776 byte (1048576 MiB), al "
              "massimo 67108864 byte (64 MiB)");

    const std::string fifo = path("fifo.tarvosel");
    // Opening a FIFO for reading with no writer blocks, so a reader that opened first and checked
    // later would hang here instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadDesignFile(fifo).message, "Il progetto non si può aprire: non è un file normale");
    EXPECT_EQ(ReadDesignFile(dir_).message, "Il progetto non si può aprire: non è un file normale");
    // Not taken from path(), since nothing of this name is ever created.
    EXPECT_EQ(ReadDesignFile(dir_ + "/none").message,
              "Il progetto non si può aprire: il file non esiste");

    const std::string good = exampleFile("good.tarvosel");
    const DesignReadOutcome read = ReadDesignFile(good);
    ASSERT_TRUE(read.ok) << read.message;
    EXPECT_EQ(read.design[DesignKey::XL], "-6.87");
}

// A writer waiting on a FIFO under the name is neither released nor robbed of its data: the
// reader looks at the name and opens nothing (no open is reported on the FIFO), and the data
// is still there for whoever opens it next.
TEST_F(DesignFileOnDisk, LeavesAFifoAndItsWriterAlone) {
    const std::string fifo = path("fifo.tarvosel");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = path("link.tarvosel");
    ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch is set before the fork and before any reading, so no open can be missed. It sits
    // on the FIFO itself, so an open through the link is reported as well.
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = ::open(fifo.c_str(), O_WRONLY); // blocks until a reader opens
        // _exit skips the exit handlers and stdio buffers the child inherited from the test
        // program, which would otherwise run or be flushed twice. Status 0 means that the byte was
        // really written.
        _exit(fd >= 0 && ::write(fd, "x", 1) == 1 ? 0 : 1);
    }

    for (const std::string& name : {fifo, link}) {
        EXPECT_EQ(ReadDesignFile(name).message,
                  "Il progetto non si può aprire: non è un file normale");
    }
    std::array<char, 4096> events{};
    // The watch is non-blocking, so with no event waiting the read returns -1 at once. This has to
    // come before the open below, which would itself be reported.
    EXPECT_LT(::read(watch, events.data(), events.size()), 0) << "the FIFO was opened";
    ::close(watch);

    const int fd = ::open(fifo.c_str(), O_RDONLY); // the writer's open ends now
    ASSERT_GE(fd, 0);
    pollfd ready{fd, POLLIN, 0};
    // Waits at most 30 seconds for the writer's byte, so that the read below does not block
    // without end if the byte does not come.
    ASSERT_EQ(poll(&ready, 1, 30'000), 1); // a guard against a hang
    char byte = 0;
    EXPECT_EQ(::read(fd, &byte, 1), 1);
    EXPECT_EQ(byte, 'x');
    ::close(fd);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    // Had the reader opened and closed the FIFO, the writer could have been let through early and
    // killed by SIGPIPE on its write. A normal exit with status 0 rules that out; waitpid also
    // reaps the child.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A link is followed to what it names: a design opens through one, a device is refused.
TEST_F(DesignFileOnDisk, FollowsLinksToWhatTheyName) {
    const std::string good = exampleFile("good.tarvosel");
    const std::string link = path("link.tarvosel");
    ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
    const DesignReadOutcome read = ReadDesignFile(link);
    ASSERT_TRUE(read.ok) << read.message;
    EXPECT_EQ(read.design[DesignKey::XL], "-6.87");

    const std::string device = path("device.tarvosel");
    // The link itself is an ordinary entry in the directory; what counts is the type of its
    // target. In the same way the dangling link below is reported as a missing file, not as a bad
    // link.
    ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
    EXPECT_EQ(ReadDesignFile(device).message,
              "Il progetto non si può aprire: non è un file normale");
    const std::string dangling = path("dangling.tarvosel");
    ASSERT_EQ(symlink((dir_ + "/none").c_str(), dangling.c_str()), 0);
    EXPECT_EQ(ReadDesignFile(dangling).message,
              "Il progetto non si può aprire: il file non esiste");
}

// A transistor's copy in a text of "1234" lines, as large as a file may be.
std::string LargestCopy() {
    // The size is 6710862 lines of 5 bytes, exactly 33554310, so the padding after the loop adds
    // nothing; it would keep the length exact if the line or the size were changed.
    std::string copy;
    copy.reserve(33'554'310);
    while (copy.size() + 5 <= 33'554'310) {
        copy += "1234\n";
    }
    copy.append(33'554'310 - copy.size(), '5');
    return copy;
}

// A design is written only when it would open again: two copies of the largest transistor
// files that fit are read back as they were; two whose newlines grow them past the limit are
// refused with the size they would have had.
TEST(DesignFile, WritesOnlyWhatOpensAgain) {
    DesignTexts fits = Example();
    fits[DesignKey::Q1Touchstone] = "/q1.s2p";
    fits[DesignKey::Q2Touchstone] = "/q2.s2p";
    // Two copies of 32 MiB less 1024 bytes leave 2048 bytes under the 64 MiB limit for all the
    // other keys and the punctuation. Digits need no escaping, so the copies do not grow when
    // written.
    fits[DesignKey::Q1TouchstoneData] = std::string((std::size_t(32) << 20) - 1024, '1');
    fits[DesignKey::Q2TouchstoneData] = fits[DesignKey::Q1TouchstoneData];
    EXPECT_EQ(TooLongMessage(fits), "");
    const std::string bytes = WriteDesign(fits);
    ASSERT_FALSE(bytes.empty());
    EXPECT_LE(bytes.size(), DesignFileSizeLimit);
    const DesignReadOutcome read = ReadDesign(bytes, DesignSource::File);
    ASSERT_TRUE(read.ok) << read.message;
    // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would try to print both texts of
    // nearly 32 MiB.
    EXPECT_TRUE(read.design[DesignKey::Q2TouchstoneData] == fits[DesignKey::Q2TouchstoneData]);

    DesignTexts grows = Example();
    grows[DesignKey::Q1Touchstone] = "/q1.s2p";
    grows[DesignKey::Q2Touchstone] = "/q2.s2p";
    // Raw, the two copies are 67108620 bytes, just under the limit. In JSON each newline becomes
    // two characters, so 5 bytes turn into 6: 40265172 per copy, 80530344 together, about 76.8
    // MiB, which the message gives as 76.
    grows[DesignKey::Q1TouchstoneData] = LargestCopy();
    grows[DesignKey::Q2TouchstoneData] = grows[DesignKey::Q1TouchstoneData];
    EXPECT_EQ(TooLongMessage(grows),
              "Il progetto non si può salvare: con le copie dei file dei transistori sarebbe di "
              "76 MiB, oltre il limite di 64 MiB");
    EXPECT_EQ(WriteDesign(grows), "");
}

TEST(DesignFile, RefusesBytesOverTheLimit) {
    // One byte over the limit. Blanks alone are not valid JSON either, so the message also shows
    // that the size is checked before the content.
    const std::string bytes(DesignFileSizeLimit + 1, ' ');
    EXPECT_EQ(ReadDesign(bytes, DesignSource::File).message,
              "Il file è troppo grande per un progetto: 67108865 byte, al massimo 67108864 byte "
              "(64 MiB)");
}

} // namespace
} // namespace tarvosel

namespace tarvosel {
namespace {

// A termination is a text or a list of two numbers, kept as the text "[R, X]" with the numbers
// as they are written; anything else in the list is refused and names the key.
TEST(DesignFile, TerminationsAsTextOrPair) {
    struct Case {
        const char* json;
        bool ok;
        const char* text; // q1_source when ok, a piece of the message otherwise
    };
    // The entries with a nested list or object hold two plain numbers around it, so a reader that
    // skipped the nested value and counted numbers would take them wrongly. A single number is
    // refused too, unlike in a box such as "f".
    for (const Case& c : {Case{R"({"q1_source": [50, -1.5e1]})", true, "[50, -1.5e1]"},
                          Case{R"({"q1_source": "coniugato"})", true, "coniugato"},
                          Case{R"({"q1_source": [50]})", false, "q1_source"},
                          Case{R"({"q1_source": [50, 0, 1]})", false, "due numeri"},
                          Case{R"({"q1_source": [50, "0"]})", false, "due numeri"},
                          Case{R"({"q1_source": [50, [0], 1]})", false, "due numeri"},
                          Case{R"({"q1_source": [50, {}, 1]})", false, "due numeri"},
                          Case{R"({"q1_source": 50})", false, "una lista di due numeri"}}) {
        const DesignReadOutcome r = ReadDesign(c.json, DesignSource::Line);
        EXPECT_EQ(r.ok, c.ok) << c.json << " " << r.message;
        if (r.ok) {
            EXPECT_EQ(r.design[DesignKey::Q1Source], c.text) << c.json;
        } else {
            EXPECT_NE(r.message.find(c.text), std::string::npos) << c.json << " " << r.message;
        }
    }
    // Written where given, as the text; a file without them opens.
    DesignTexts d = ReadDesign(R"({"q2_load": [25, 5]})", DesignSource::Line).design;
    d[DesignKey::Version] = "1";
    const std::string bytes = WriteDesign(d);
    EXPECT_NE(bytes.find("\"q2_load\": \"[25, 5]\""), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("q1_source"), std::string::npos);
    EXPECT_EQ(ReadDesign(bytes, DesignSource::File).design[DesignKey::Q2Load], "[25, 5]");
}

} // namespace
} // namespace tarvosel

namespace tarvosel {
namespace {

// The fuzzers' dictionary names every key and group of the table, so a new key is fuzzed too.
TEST(DesignFile, FuzzDictionaryNamesEveryKey) {
    // TARVOSEL_DESIGN_DICT is a path set by the build, so the test reads the dictionary itself and
    // not a copy.
    std::ifstream in(TARVOSEL_DESIGN_DICT);
    ASSERT_TRUE(in) << TARVOSEL_DESIGN_DICT;
    std::stringstream words;
    words << in.rdbuf();
    const std::string dict = words.str();
    for (const KeyRow& row : KeyTable()) {
        // A dictionary entry is quoted, with its inner quotes escaped, so key f must stand as
        // "\"f\":" with the colon inside. The colon tells keys and groups from the choices below,
        // which are values and have none.
        EXPECT_NE(dict.find("\"\\\"" + std::string(row.name) + "\\\":\""), std::string::npos)
            << row.name;
        // Takes the last part of a dotted group: "yield.spread" gives "spread". With no dot, rfind
        // returns npos, and npos + 1 wraps to 0, so the whole name is kept; a key at the top level
        // has an empty group and is skipped.
        const std::string_view group = row.group.substr(row.group.rfind('.') + 1);
        if (!group.empty()) {
            EXPECT_NE(dict.find("\"\\\"" + std::string(group) + "\\\":\""), std::string::npos)
                << group;
        }
        for (const std::string_view choice : row.choices) {
            EXPECT_NE(dict.find("\"\\\"" + std::string(choice) + "\\\"\""), std::string::npos)
                << choice;
        }
    }
}

} // namespace
} // namespace tarvosel
