#include "designfile/designfile.h"

#include "fileread/fileread.h"
#include "quoting/quoting.h"

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace tarvosel {
namespace {

using namespace std::string_view_literals;

// What a box of the window may hold in a file; far beyond any number, far below what would
// make a file slow to open.
constexpr std::size_t BoxLimit = 1000;
// A transistor file's name, and its copy: as large as the reader takes, so that a design opens
// wherever its files would have (two copies stay within the design file's size).
constexpr std::size_t PathLimit = 4096;
// Both limits are compared with CodePoints, so they count characters, not bytes: 32 << 20 is
// 33,554,432 characters. The size of the whole design in bytes is held apart from this, by
// DesignFileSizeLimit.
constexpr std::size_t DataLimit = 32u << 20;

constexpr std::array<std::string_view, 2> Models{"parallelo", "serie"};
// ± %, as the analysis window offers them.
constexpr std::array<std::string_view, 4> Spans{"5", "10", "20", "50"};
constexpr std::array<std::string_view, 7> MapSpans{"0.1", "0.2", "0.5", "5", "10", "20", "50"};
constexpr std::array<std::string_view, 2> Commands{"calcola", "dimensiona"};
constexpr std::array<std::string_view, 2> FiguresChoices{"ideali", "con perdite"};
constexpr std::array<std::string_view, 7> SeriesChoices{"nessuna", "E6",  "E12", "E24",
                                                        "E48",     "E96", "E192"};

constexpr std::string_view Parallel = "parallelo";
constexpr std::string_view Series = "serie";
constexpr std::string_view Quality = "Q";
constexpr std::string_view SelfResonant = "srf";
constexpr std::string_view Yield = "yield";
// A dot in a group's name stands for one object within another: these rows are read and written
// under "spread" inside "yield". ChildGroup, ParentGroup and WriteDesign all depend on this
// spelling.
constexpr std::string_view Spread = "yield.spread";

constexpr ValueType Txt = ValueType::Text;
// In the table below, Text and Pair rows have their length tested against the limit; Choice rows
// carry 0 because their list already bounds them. An Always row must be present in a file and is
// written even when empty, a WhenGiven row is written when its text is not empty, and a Never row
// is read but not written.
constexpr ValueType Chc = ValueType::Choice;

// clang-format off
constexpr std::array<KeyRow, DesignKeyCount> Keys{{
    {DesignKey::Version,    {},       "version",   ValueType::Version, 0,        Always,  "1",         {}},
    {DesignKey::Model,      {},       "model",     Chc,                0,        Always,  "parallelo", Models},
    {DesignKey::RLParallel, Parallel, "RL",        Txt,                BoxLimit, Always,  "",          {}},
    {DesignKey::CL,         Parallel, "CL",        Txt,                BoxLimit, Always,  "",          {}},
    {DesignKey::Ls,         Parallel, "Ls",        Txt,                BoxLimit, Always,  "",          {}},
    {DesignKey::RLSeries,   Series,   "RL",        Txt,                BoxLimit, Always,  "",          {}},
    {DesignKey::XL,         Series,   "XL",        Txt,                BoxLimit, Always,  "",          {}},
    {DesignKey::Rin,        {},       "Rin",       Txt,                BoxLimit, Always,  "",          {}},
    {DesignKey::Xin,        {},       "Xin",       Txt,                BoxLimit, Always,  "",          {}},
    {DesignKey::Frequency,  {},       "f",         Txt,                BoxLimit, Always,  "",          {}},
    {DesignKey::Lpar,       {},       "Lpar",      Txt,                BoxLimit, Always,  "",          {}},
    {DesignKey::Rfc,        {},       "rfc",       Txt,                BoxLimit, Always,  "",          {}},
    {DesignKey::L,          {},       "L",         Txt,                BoxLimit, Always,  "",          {}},
    {DesignKey::C,          {},       "C",         Txt,                BoxLimit, Always,  "",          {}},
    {DesignKey::Span,       {},       "span",      Chc,                0,        Always,  "20",        Spans},
    {DesignKey::MapSpan,    {},       "mapSpan",   Chc,                0,        Always,  "20",        MapSpans},
    {DesignKey::C1Min,      {},       "C1min",     Txt,                BoxLimit, Always,  "",          {}},
    {DesignKey::C1Max,      {},       "C1max",     Txt,                BoxLimit, Always,  "",          {}},
    {DesignKey::C2Min,      {},       "C2min",     Txt,                BoxLimit, Always,  "",          {}},
    {DesignKey::C2Max,      {},       "C2max",     Txt,                BoxLimit, Always,  "",          {}},
    {DesignKey::Q1Touchstone,     {}, "q1_touchstone",      Txt, PathLimit, WhenGiven, "", {}},
    {DesignKey::Q1TouchstoneData, {}, "q1_touchstone_data", Txt, DataLimit, WhenGiven, "", {}},
    {DesignKey::Q1Source,         {}, "q1_source",          ValueType::Pair, BoxLimit, WhenGiven, "", {}},
    {DesignKey::Q1AppliedF,       {}, "q1_applied_f",       Txt, BoxLimit, WhenGiven, "", {}},
    {DesignKey::Q2Touchstone,     {}, "q2_touchstone",      Txt, PathLimit, WhenGiven, "", {}},
    {DesignKey::Q2TouchstoneData, {}, "q2_touchstone_data", Txt, DataLimit, WhenGiven, "", {}},
    {DesignKey::Q2Load,           {}, "q2_load",            ValueType::Pair, BoxLimit, WhenGiven, "", {}},
    {DesignKey::Q2AppliedF,       {}, "q2_applied_f",       Txt, BoxLimit, WhenGiven, "", {}},
    {DesignKey::QRfc,       Quality,  "rfc",       Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::QL,         Quality,  "L",         Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::QC,         Quality,  "C",         Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::QC1,        Quality,  "C1",        Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::QC2,        Quality,  "C2",        Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::QLpar,      Quality,  "Lpar",      Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::Series,     {},       "series",    Chc,                0,        WhenGiven, "nessuna",   SeriesChoices},
    {DesignKey::Figures,    {},       "figures",   Chc,                0,        WhenGiven, "",          FiguresChoices},
    {DesignKey::SrfRfc,     SelfResonant, "rfc",   Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SrfL,       SelfResonant, "L",     Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::Stabilizer, {},       "stabilizer", Txt,               BoxLimit, WhenGiven, "",          {}},
    {DesignKey::C1Range,    {},       "C1_range",  ValueType::Range,   BoxLimit, Never,  "",          {}},
    {DesignKey::C2Range,    {},       "C2_range",  ValueType::Range,   BoxLimit, Never,  "",          {}},
    {DesignKey::YieldBoards, Yield,   "N",         Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::YieldSeed,  Yield,    "seed",      Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::YieldDistribution, Yield, "distribution", Txt,         BoxLimit, WhenGiven, "",          {}},
    {DesignKey::YieldTarget, Yield,   "target_db", Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SpreadRfc,  Spread,   "rfc",       Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SpreadC,    Spread,   "C",         Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SpreadL,    Spread,   "L",         Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SpreadLpar, Spread,   "Lpar",      Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SpreadRL,   Spread,   "RL",        Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SpreadCL,   Spread,   "CL",        Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SpreadLs,   Spread,   "Ls",        Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SpreadXL,   Spread,   "XL",        Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SpreadRin,  Spread,   "Rin",       Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SpreadXin,  Spread,   "Xin",       Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SpreadQRfc, Spread,   "Q_rfc",     Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SpreadQL,   Spread,   "Q_L",       Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SpreadQC,   Spread,   "Q_C",       Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SpreadQC1,  Spread,   "Q_C1",      Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SpreadQC2,  Spread,   "Q_C2",      Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::SpreadQLpar, Spread,  "Q_Lpar",    Txt,                BoxLimit, WhenGiven, "",          {}},
    {DesignKey::C1Set,      {},       "C1_set",    Txt,                BoxLimit, Never, "",          {}},
    {DesignKey::C2Set,      {},       "C2_set",    Txt,                BoxLimit, Never, "",          {}},
    {DesignKey::Command,    {},       "command",   Chc,                0,        Never, "calcola",   Commands},
    {DesignKey::Analysis,   {},       "analisi",   ValueType::Boolean, 0,        Never, "false",     {}},
}};
// clang-format on

// The rows by a hash of group and name, open addressing: the quick reader looks up every key
// it meets, and a walk over the table cost more than the rest of its reading.
constexpr std::size_t KeyHash(std::string_view group, std::string_view name) {
    // Of the group just the length enters the hash, so the same name in "serie" and "yield", both
    // of five letters, starts at the same slot; the lookup has to compare the group too. For "f"
    // with no group: h starts at 1, becomes 1 * 31 + 102 = 133, and 133 % 128 gives slot 5.
    std::size_t h = group.size() * 131 + name.size();
    for (const char c : name) {
        h = h * 31 + static_cast<unsigned char>(c);
    }
    return h;
}

constexpr std::size_t KeySlots = 256;
// At most half the slots may be taken. This keeps the probes short, and it guarantees the empty
// slot at which the search for an unknown key stops; in a full table that search would go round
// for ever. It also keeps the row numbers within a signed char.
static_assert(DesignKeyCount < KeySlots / 2);

// Built at compile time: each slot holds a row's index in Keys, or -1 when empty. A row whose slot
// is taken moves on to the next free one, wrapping from 127 to 0, and FindRow retraces the same
// steps.
constexpr std::array<signed char, KeySlots> KeySlotTable = [] {
    std::array<signed char, KeySlots> slots{};
    slots.fill(-1);
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        std::size_t at = KeyHash(Keys[i].group, Keys[i].name) % KeySlots;
        while (slots[at] >= 0) {
            at = (at + 1) % KeySlots;
        }
        slots[at] = static_cast<signed char>(i);
    }
    return slots;
}();

// Gives the row of a key, or null when the table has none. Reaching an empty slot proves the key
// absent, since the table is built once and no row is ever taken out of it.
const KeyRow* FindRow(std::string_view group, std::string_view name) {
    for (std::size_t at = KeyHash(group, name) % KeySlots; KeySlotTable[at] >= 0;
         at = (at + 1) % KeySlots) {
        const KeyRow& row = Keys[std::size_t(KeySlotTable[at])];
        if (row.name == name && row.group == group) {
            return &row;
        }
    }
    return nullptr;
}

// RowOf uses a key's index directly as the row's index, so a row put out of place would lend its
// type and limits to another key. The check makes that a compile error.
constexpr bool KeysInOrder() {
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        if (IndexOf(Keys[i].key) != i) {
            return false;
        }
    }
    return true;
}

// A group's rows stand together, so that the writer can put each group in one object.
constexpr bool GroupsTogether() {
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        for (std::size_t j = i + 2; j < Keys.size(); ++j) {
            // For each row j the row just before it must share its group if an earlier row i did;
            // otherwise the group has been left and entered again, and the writer would open its
            // object twice. Rows without a group may be scattered, as they lie in the outermost
            // object. Whole names are compared, so it is the table's order alone that puts
            // "yield.spread" right after "yield".
            if (!Keys[i].group.empty() && Keys[i].group == Keys[j].group &&
                Keys[j - 1].group != Keys[i].group) {
                return false;
            }
        }
    }
    return true;
}

static_assert(KeysInOrder(), "row i must carry the key DesignKey(i)");
static_assert(GroupsTogether());

// Counts the bytes that are not continuation bytes (10xxxxxx), hence one for each character of
// well-formed UTF-8: "è" takes two bytes and counts as one.
std::size_t CodePoints(std::string_view text) {
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Any spelling of this format's version number ("1", "1.0", "10e-1") is that version; the
// design keeps the writer's spelling, so that a design read is written back as it was read.
const std::string VersionText = std::to_string(DesignFileVersion);

bool IsThisVersion(std::string_view text) {
    double version = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), version);
    return read.ec == std::errc{} && read.ptr == text.data() + text.size() &&
           version == DesignFileVersion;
}

// Well-formed UTF-8 without surrogates: the reader checks the bytes of the file, but a "\\u"
// escape of a lone low surrogate comes through as its three bytes.
bool ValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char lead = byte(i);
        // The length is taken from the lead byte alone and the continuation bytes are not looked
        // at, so this serves for text whose encoding a reader has already checked, not as a full
        // validation of raw bytes.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > text.size()) {
            return false;
        }
        if (length == 3 && lead == 0xED && byte(i + 1) >= 0xA0) {
            return false;
        }
        i += length;
    }
    return true;
}

// A name or text from the file, in quotation marks, cut to its first 40 characters.
std::string InQuotes(std::string_view text) {
    return "\"" + VisibleText(text, 40) + "\"";
}

// «"RL" dentro "parallelo"», «"f"».
std::string KeyName(std::string_view group, std::string_view name) {
    std::string text = InQuotes(name);
    if (!group.empty()) {
        text += " dentro " + InQuotes(group);
    }
    return text;
}

std::string KeyName(const KeyRow& row) {
    return KeyName(row.group, row.name);
}

// Turns a byte offset into a line and column, both from 1, with the column in characters. For the
// bytes "{\n  x" and offset 4, one line break comes before, so the line is 2, and two spaces
// follow it, so the column is 3. An offset past the end is taken as the end.
std::string Where(std::string_view bytes, std::size_t offset) {
    offset = std::min(offset, bytes.size());
    const std::string_view before = bytes.substr(0, offset);
    const std::size_t line = std::size_t(std::count(before.begin(), before.end(), '\n')) + 1;
    const std::size_t lineStart =
        before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    const std::size_t column = CodePoints(before.substr(lineStart)) + 1;
    return " (riga " + std::to_string(line) + ", colonna " + std::to_string(column) + ")";
}

// Words for RapidJSON's error codes. A stop asked for by Handler also ends as a parse error, but
// it would fall to the default here, so ReadWithMessages looks at Handler's own flags first.
std::string_view SyntaxReason(rapidjson::ParseErrorCode code) {
    switch (code) {
    case rapidjson::kParseErrorDocumentEmpty:
        return "non c'è nulla";
    case rapidjson::kParseErrorDocumentRootNotSingular:
        return "dopo l'oggetto c'è dell'altro";
    case rapidjson::kParseErrorValueInvalid:
        return "valore non valido";
    case rapidjson::kParseErrorObjectMissName:
        return "manca il nome di una chiave";
    case rapidjson::kParseErrorObjectMissColon:
        return "manca «:» dopo una chiave";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
        return "manca «,» o «}»";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
        return "manca «,» o «]»";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
    case rapidjson::kParseErrorStringEscapeInvalid:
        return "sequenza «\\» non valida o carattere di controllo in un testo";
    case rapidjson::kParseErrorStringMissQuotationMark:
        return "un testo non è chiuso dalle virgolette";
    case rapidjson::kParseErrorStringInvalidEncoding:
        return "caratteri non in UTF-8";
    case rapidjson::kParseErrorNumberTooBig:
    case rapidjson::kParseErrorNumberMissFraction:
    case rapidjson::kParseErrorNumberMissExponent:
        return "numero scritto male";
    default:
        return "errore di sintassi";
    }
}

std::string_view ExpectedText(const KeyRow& row) {
    switch (row.type) {
    case ValueType::Version:
        return "un numero";
    case ValueType::Text:
    case ValueType::Choice:
        return "un testo o un numero";
    case ValueType::Boolean:
        return "true o false";
    case ValueType::Range:
        return "una lista di due numeri, [minimo, massimo]";
    case ValueType::Pair:
        return "un testo o una lista di due numeri";
    }
    return {};
}

// The table's groups, each once, in its order (a group's rows stand together).
constexpr std::size_t GroupCount() {
    std::size_t count = 0;
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        count += !Keys[i].group.empty() && (i == 0 || Keys[i - 1].group != Keys[i].group);
    }
    return count;
}

constexpr std::array<std::string_view, GroupCount()> Groups = [] {
    std::array<std::string_view, GroupCount()> groups{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        if (!Keys[i].group.empty() && (i == 0 || Keys[i - 1].group != Keys[i].group)) {
            groups[count++] = Keys[i].group;
        }
    }
    return groups;
}();

// The group called name within parent ("yield" and "spread" give "yield.spread"), as the
// table spells it; none where no row sits in it. Both readers ask it of every name that is no
// key, so it builds no path.
std::optional<std::string_view> ChildGroup(std::string_view parent, std::string_view name) {
    if (name.find('.') != std::string_view::npos) {
        return std::nullopt; // "yield.spread" is the table's path, not a key
    }
    const std::size_t size = parent.empty() ? name.size() : parent.size() + 1 + name.size();
    for (const std::string_view group : Groups) {
        if (group.size() == size && group.substr(size - name.size()) == name &&
            (parent.empty() ||
             (group.substr(0, parent.size()) == parent && group[parent.size()] == '.'))) {
            return group;
        }
    }
    return std::nullopt;
}

// One level up: "yield.spread" gives "yield", and "yield" gives the empty name of the outermost
// object. Repeated, it always comes to the empty name, which ends the loops of the writer.
std::string_view ParentGroup(std::string_view group) {
    const std::size_t dot = group.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : group.substr(0, dot);
}

// Joins the choices with commas and puts " o " before the last: "5", "10", "20" o "50".
std::string ChoicesText(const KeyRow& row) {
    std::string text;
    for (std::size_t i = 0; i < row.choices.size(); ++i) {
        text += i == 0 ? "" : i + 1 == row.choices.size() ? " o " : ", ";
        text += InQuotes(row.choices[i]);
    }
    return text;
}

// The kind of JSON value that was met, as opposed to the ValueType the key wants; the refusals
// name both.
enum class Found { Null, Boolean, Number, Text, Object, List };

std::string_view FoundText(Found found) {
    switch (found) {
    case Found::Null:
        return "null";
    case Found::Boolean:
        return "un valore vero o falso";
    case Found::Number:
        return "un numero";
    case Found::Text:
        return "un testo";
    case Found::Object:
        return "un oggetto";
    case Found::List:
        return "una lista";
    }
    return {};
}

constexpr std::string_view InvalidCharacter =
    "Un testo contiene un \\u che non è un carattere (un surrogato da solo)";

// Each rule a value must meet, written once for both readers: the quick one takes a value only
// when it is Taken, the other words the refusal. Checked in this order.
enum class Verdict { Taken, NotUtf8, WrongKind, OtherVersion, NotAChoice, TooLong };

Verdict Judge(const KeyRow& row, Found found, std::string_view text) {
    if (!ValidUtf8(text)) {
        return Verdict::NotUtf8;
    }
    const bool fits = [&] {
        switch (row.type) {
        case ValueType::Version:
            return found == Found::Number;
        case ValueType::Text:
        case ValueType::Choice:
            return found == Found::Text || found == Found::Number;
        case ValueType::Pair:
            return found == Found::Text; // its [R, X] list the reader with the messages takes
        case ValueType::Boolean:
            return found == Found::Boolean;
        case ValueType::Range:
            return false; // a list, likewise
        }
        return false;
    }();
    if (!fits) {
        return Verdict::WrongKind;
    }
    if (row.type == ValueType::Version && !IsThisVersion(text)) {
        return Verdict::OtherVersion;
    }
    if (row.type == ValueType::Choice &&
        std::find(row.choices.begin(), row.choices.end(), text) == row.choices.end()) {
        return Verdict::NotAChoice;
    }
    if ((row.type == ValueType::Text || row.type == ValueType::Pair) &&
        CodePoints(text) > row.limit) {
        return Verdict::TooLong;
    }
    return Verdict::Taken;
}

// The text a taken value leaves in the design: the version in the writer's spelling, so that
// a design read is written back as it was read.
std::string_view TakenText(const KeyRow& row, std::string_view text) {
    return row.type == ValueType::Version ? std::string_view(VersionText) : text;
}

// Each group once in a design.
class SeenGroups {
public:
    // False for a group seen before.
    bool first(std::string_view group) {
        if (std::find(names_.begin(), names_.begin() + count_, group) != names_.begin() + count_) {
            return false;
        }
        names_[count_++] = group;
        return true;
    }
    void clear() { count_ = 0; }

private:
    std::array<std::string_view, GroupCount()> names_{};
    std::size_t count_ = 0;
};

// The reader recurses into what it skips; a design has two levels, so this is plenty.
constexpr int MaxSkippedDepth = 32;

// The reader's events, checked against the table as they come. A refusal of content (an
// unknown key, a wrong type) is kept and the reading goes on to its end, so that a file of
// another version says so rather than stumbling over a key this version does not know.
class Handler {
public:
    // The two arguments are the same text in two places: the stream runs over a copy that the
    // parser overwrites as it decodes strings, while bytes stays untouched. Positions come from
    // the stream, and lines and columns are counted in bytes. Both must outlive the handler.
    Handler(std::string_view bytes, rapidjson::InsituStringStream& stream)
        : bytes_(bytes)
        , stream_(stream) {}

    bool Null() { return value(Found::Null, {}); }
    bool Bool(bool b) { return value(Found::Boolean, b ? "true"sv : "false"sv); }
    // The parser is run with numbers as strings, so numbers arrive through RawNumber with the
    // digits as written. The typed events below are still needed for the reader's template to
    // compile.
    bool Int(int) { return value(Found::Number, {}); }
    bool Uint(unsigned) { return value(Found::Number, {}); }
    bool Int64(std::int64_t) { return value(Found::Number, {}); }
    bool Uint64(std::uint64_t) { return value(Found::Number, {}); }
    bool Double(double) { return value(Found::Number, {}); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        return value(Found::Number, std::string_view(text, length));
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        return value(Found::Text, std::string_view(text, length));
    }

    bool StartObject() {
        if (skip_ > 0 || range_ || (depth_ > 0 && !pendingGroup_)) {
            return startSkipped(Found::Object);
        }
        if (depth_ > 0) {
            group_ = *pendingGroup_;
            pendingGroup_.reset();
        }
        ++depth_;
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        if (skip_ > 0) {
            return true;
        }
        const std::string_view name(text, length);
        const std::string_view group = depth_ >= 2 ? group_ : std::string_view{};
        pending_ = nullptr;
        if (!ValidUtf8(name)) {
            refuse(std::string(InvalidCharacter));
            return true;
        }
        pending_ = FindRow(group, name);
        if (pending_) {
            if (seen_[IndexOf(pending_->key)]) {
                refuse("La chiave " + KeyName(*pending_) + " compare due volte" +
                       RangeOf(pending_->key));
                pending_ = nullptr;
            } else if (const std::string given = GivenEnd(*pending_); !given.empty()) {
                refuse("La chiave " + KeyName(*pending_) + " compare due volte: " + given +
                       " ne dà già un estremo");
                pending_ = nullptr;
            }
            return true;
        }
        if (const std::optional<std::string_view> child = ChildGroup(group, name)) {
            if (!seenGroups_.first(*child)) {
                refuse("La chiave " + KeyName(group, name) + " compare due volte");
                return true;
            }
            pendingGroup_ = child;
            return true;
        }
        refuse("Chiave sconosciuta " + InQuotes(name) +
               (group.empty() ? std::string() : " dentro " + InQuotes(group)));
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        if (skip_ > 0) {
            --skip_;
            return true;
        }
        --depth_;
        group_ = depth_ >= 2 ? ParentGroup(group_) : std::string_view{};
        return true;
    }
    bool StartArray() {
        // A range's list: its two numbers go into the two keys it stands for.
        if (skip_ == 0 && !range_ && pending_ && pending_->type == ValueType::Range) {
            range_ = std::exchange(pending_, nullptr);
            seen_[IndexOf(range_->key)] = true;
            rangeItems_ = 0;
            return true;
        }
        if (skip_ == 0 && depth_ > 0 && pending_ && pending_->type == ValueType::Pair) {
            pair_ = std::exchange(pending_, nullptr);
            pairText_ = "[";
            pairCount_ = 0;
            return true;
        }
        return startSkipped(Found::List);
    }
    bool EndArray(rapidjson::SizeType) {
        if (skip_ == 0 && range_) {
            if (rangeItems_ != 2) {
                refuse("La chiave " + KeyName(*range_) + " deve essere " +
                       std::string(ExpectedText(*range_)));
            }
            range_ = nullptr;
            return true;
        }
        if (pair_ && skip_ == 0) {
            const KeyRow* row = std::exchange(pair_, nullptr);
            seen_[IndexOf(row->key)] = true;
            if (pairCount_ != 2) {
                refuse("La chiave " + KeyName(*row) + " vuole due numeri, [R, X], non " +
                       std::to_string(pairCount_));
                return true;
            }
            design[row->key] = pairText_ + "]";
            return true;
        }
        --skip_;
        return true;
    }

    DesignTexts design;
    // The rows that got a value. Complete reads it afterwards to tell an absent key from one given
    // as an empty text, which the design alone cannot show.
    std::array<bool, DesignKeyCount> seen_{};
    std::string refusal;        // the first refusal of content
    // Kept apart from refusal so that it wins over it, even when an unknown key was met before the
    // version.
    std::string versionRefusal; // a version this program does not read
    bool rootNotObject = false;
    bool tooDeep = false;

private:
    // A range after one of its ends: the end's name.
    std::string GivenEnd(const KeyRow& row) const {
        if (row.type == ValueType::Range) {
            for (const DesignKey end : RangeEnds(row.key)) {
                if (seen_[IndexOf(end)]) {
                    return KeyName(RowOf(end));
                }
            }
        }
        return {};
    }

    // An end given by its range before: ", dentro "C1_range"".
    std::string RangeOf(DesignKey end) const {
        for (const DesignKey range : {DesignKey::C1Range, DesignKey::C2Range}) {
            const std::array<DesignKey, 2> ends = RangeEnds(range);
            if (seen_[IndexOf(range)] && (ends[0] == end || ends[1] == end)) {
                return ": " + KeyName(RowOf(range)) + " ne dà già il valore";
            }
        }
        return {};
    }

    // Keeps the first message and drops the later ones, which are often consequences of it. Where
    // is called at once, because the position is that of the stream at this moment.
    void refuse(std::string message) {
        if (refusal.empty()) {
            refusal = std::move(message) + Where(bytes_, stream_.Tell());
        }
    }

    // Enters an object or list that no key expects here. The message is made at the outermost one;
    // the nested ones just deepen skip_, which the closing events bring back to 0.
    bool startSkipped(Found found) {
        // With 32 skipped levels open, the 33rd stops the parser. The limit bounds the parser's
        // recursion, so it has to end the reading at once rather than be noted for later.
        if (skip_ >= MaxSkippedDepth) {
            tooDeep = true;
            return false;
        }
        if (skip_ == 0) {
            if (depth_ == 0) {
                rootNotObject = true;
                return false;
            }
            if (pair_) {
                refuse("La chiave " + KeyName(*pair_) + " vuole due numeri, [R, X], non " +
                       std::string(FoundText(found)));
                // Refused items count too; the message of the first one stands, whatever the count
                // comes to at the list's end.
                ++pairCount_;
            }
            mismatch(found);
        }
        ++skip_;
        return true;
    }

    // A value where a key expects another kind; a group that gets no object.
    void mismatch(Found found) {
        // The group is tested first because Key sets either pendingGroup_ or pending_, not both.
        // What was pending is cleared in either case, so that it cannot attach itself to a later
        // value.
        if (pendingGroup_) {
            refuse("La chiave " + KeyName({}, *pendingGroup_) + " deve essere un oggetto, non " +
                   std::string(FoundText(found)));
            pendingGroup_.reset();
        } else if (pending_) {
            refuse("La chiave " + KeyName(*pending_) + " deve essere " +
                   std::string(ExpectedText(*pending_)) + ", non " + std::string(FoundText(found)));
        }
        pending_ = nullptr;
    }

    bool value(Found found, std::string_view text) {
        if (skip_ > 0) {
            return true;
        }
        if (pair_) {
            // Inside a pair's list: numbers only, as the text they are written with.
            if (found != Found::Number || pairCount_ >= 2 || !ValidUtf8(text)) {
                refuse("La chiave " + KeyName(*pair_) + " vuole due numeri, [R, X], non " +
                       std::string(FoundText(found)));
                ++pairCount_;
                return true;
            }
            pairText_ += pairCount_++ == 0 ? "" : ", ";
            pairText_ += text;
            return true;
        }
        if (depth_ == 0) {
            rootNotObject = true;
            return false;
        }
        if (range_) {
            if (found != Found::Number || !ValidUtf8(text) || rangeItems_ >= 2) {
                rangeItems_ = 3; // refused at the list's end
            } else {
                const DesignKey end = RangeEnds(range_->key)[rangeItems_++];
                design[end].assign(text);
                seen_[IndexOf(end)] = true;
            }
            return true;
        }
        const KeyRow* row = std::exchange(pending_, nullptr);
        if (!row) {
            if (pendingGroup_) {
                pending_ = nullptr;
                mismatch(found);
            }
            return true; // an unknown or repeated key, already refused
        }
        seen_[IndexOf(row->key)] = true;
        switch (Judge(*row, found, text)) {
        case Verdict::Taken:
            break;
        case Verdict::NotUtf8:
            refuse(std::string(InvalidCharacter));
            return true;
        case Verdict::WrongKind:
            pending_ = row;
            mismatch(found);
            return true;
        case Verdict::OtherVersion:
            versionRefusal = "Il progetto è della versione " + std::string(text) +
                             " del formato dei progetti; questo Tarvosel legge la versione " +
                             VersionText + Where(bytes_, stream_.Tell());
            break;
        case Verdict::NotAChoice:
            refuse("La chiave " + KeyName(*row) + " deve essere " + ChoicesText(*row) + ", non " +
                   InQuotes(text));
            break;
        case Verdict::TooLong:
            refuse("Il testo della chiave " + KeyName(*row) + " è di " +
                   std::to_string(CodePoints(text)) + " caratteri; al massimo " +
                   std::to_string(row->limit));
            break;
        }
        design[row->key].assign(TakenText(*row, text));
        return true;
    }

    std::string_view bytes_;
    rapidjson::InsituStringStream& stream_;
    int depth_ = 0;                // 1 in the design's object, 2 in a group, 3 within it
    int skip_ = 0;                 // levels of a refused object or list still open
    const KeyRow* pair_ = nullptr; // the Pair whose list is open
    std::string pairText_;
    int pairCount_ = 0;
    std::string_view group_;
    const KeyRow* pending_ = nullptr;
    const KeyRow* range_ = nullptr; // the range whose list is open
    int rangeItems_ = 0;            // its numbers so far; 3 once one was refused
    std::optional<std::string_view> pendingGroup_;
    SeenGroups seenGroups_;
};

std::string NotADesign(DesignSource source) {
    return source == DesignSource::File ? "Il file non è un progetto di Tarvosel: "
                                        : "La riga non è un progetto di Tarvosel: ";
}

// Builds a failed outcome; ok is left as the type sets it, and just Complete turns it to true.
DesignReadOutcome Refused(std::string message) {
    DesignReadOutcome outcome;
    outcome.message = std::move(message);
    return outcome;
}

// The bytes themselves, so that a size just over a limit never reads as the limit; a whole
// number of MiB also as such.
std::string SizeText(std::uint64_t bytes) {
    std::string text = std::to_string(bytes) + " byte";
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) {
        text += " (" + std::to_string(bytes >> 20) + " MiB)";
    }
    return text;
}

// The missing keys: an error in a file, their absent texts in a line. Fills outcome in place,
// as moving a design's texts about costs as much as reading them.
void Complete(DesignReadOutcome& outcome, const std::array<bool, DesignKeyCount>& seen,
              DesignSource source) {
    for (const KeyRow& row : Keys) {
        if (seen[IndexOf(row.key)]) {
            continue;
        }
        // An error for Always rows of a file. In a line the same rows take their default, such as
        // "parallelo" for model, and in both cases the other rows take theirs, such as "nessuna"
        // for series.
        if (source == DesignSource::File && row.written == Always) {
            outcome.message = "Nel progetto manca la chiave " + KeyName(row);
            return;
        }
        // Most absent texts are empty, and so is every text not read yet.
        if (!row.absent.empty()) {
            outcome.design[row.key].assign(row.absent);
        }
    }
    outcome.ok = true;
}

// JSON's number grammar, which simdjson leaves to the getters of the value; and within the
// bounds where RapidJSON never finds a number too big (over 300 digits before the point, or an
// exponent over 300), so that the two readers take the same numbers.
bool IsQuickNumber(std::string_view t) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            ++i;
        }
        return i - start;
    };
    if (i < t.size() && t[i] == '-') {
        ++i;
    }
    if (i < t.size() && t[i] == '0') {
        // A leading zero must stand alone: in "01" the digit after it is neither a point nor an
        // exponent, so the scan stops at index 1 of 2 and the last test fails. A "-" with no
        // digits is refused by the count of 0.
        ++i;
    } else if (const std::size_t integer = digits(); integer == 0 || integer > 300) {
        return false;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (digits() == 0) {
            return false;
        }
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool positive = !(i < t.size() && t[i] == '-');
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            ++i;
        }
        int exponent = 0;
        const std::size_t start = i;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
            // Capped at 1000 so that a long run of digits cannot overflow the int; the cap is
            // above 300, so the test below gives the same answer. "1e301" is refused and "1e-400"
            // passes, since a small number is not too big.
            exponent = std::min(exponent * 10 + (t[i] - '0'), 1000);
        }
        if (i == start || (positive && exponent > 300)) {
            return false;
        }
    }
    return i == t.size();
}

// A raw token of simdjson reaches up to the next token, so white space after the value comes with
// it: the last value before a "}" on its own line carries a line break and the indent.
std::string_view TrimmedToken(std::string_view token) {
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' ||
                              token.back() == '\r')) {
        token.remove_suffix(1);
    }
    return token;
}

// The quick way for a well-formed design with known keys of the right types, which is nearly
// every line of a batch: simdjson's on-demand reader. Anything else (a refusal, a form it has
// doubts about) gives none, and the reader with the messages reads the bytes again.
class QuickReader {
public:
    // Into design; false for anything it leaves to the other reader (design is then anything).
    bool read(std::string_view bytes, DesignTexts& design) {
        design_ = &design;
        padded_.assign(bytes);
        padded_.append(simdjson::SIMDJSON_PADDING, ' ');
        simdjson::ondemand::document doc;
        if (parser_.iterate(padded_.data(), bytes.size(), padded_.size()).get(doc)) {
            return false;
        }
        simdjson::ondemand::object root;
        if (doc.get_object().get(root)) {
            return false;
        }
        seen_.fill(false);
        seenGroups_.clear();
        if (!members(root, {})) {
            return false;
        }
        // Anything after the object is for the other reader to name.
        if (!doc.current_location().error()) {
            return false;
        }
        return true;
    }
    const std::array<bool, DesignKeyCount>& seen() const { return seen_; }

private:
    bool members(simdjson::ondemand::object& object, std::string_view group) {
        for (auto field : object) {
            std::string_view name;
            simdjson::ondemand::value value;
            if (field.unescaped_key().get(name) || field.value().get(value) || !ValidUtf8(name)) {
                return false;
            }
            simdjson::ondemand::json_type type{};
            if (value.type().get(type)) {
                return false;
            }
            if (const KeyRow* const row = FindRow(group, name)) {
                if (seen_[IndexOf(row->key)] || !take(*row, value, type)) {
                    return false;
                }
                seen_[IndexOf(row->key)] = true;
                continue;
            }
            const std::optional<std::string_view> child = ChildGroup(group, name);
            simdjson::ondemand::object inner;
            if (!child || !seenGroups_.first(*child) ||
                type != simdjson::ondemand::json_type::object || value.get_object().get(inner) ||
                !members(inner, *child)) {
                return false;
            }
        }
        return true;
    }

    // The value's kind and text as the other reader's events give them, under the same rules;
    // what JSON's grammar or RapidJSON's bounds might refuse goes to that reader.
    bool take(const KeyRow& row, simdjson::ondemand::value& value,
              simdjson::ondemand::json_type type) {
        using simdjson::ondemand::json_type;
        std::string_view text;
        Found found{};
        if (type == json_type::number) {
            found = Found::Number;
            text = TrimmedToken(value.raw_json_token());
            if (!IsQuickNumber(text)) {
                return false;
            }
        } else if (type == json_type::string) {
            found = Found::Text;
            const std::string_view raw = value.raw_json_token();
            if (value.get_string().get(text)) {
                return false;
            }
            // Control characters stand in a JSON text only escaped.
            const std::string_view token = TrimmedToken(raw);
            if (token.size() < 2 || std::any_of(token.begin(), token.end(), [](char c) {
                    return static_cast<unsigned char>(c) < 0x20;
                })) {
                return false;
            }
        } else if (type == json_type::boolean) {
            found = Found::Boolean;
            bool flag = false;
            if (value.get_bool().get(flag)) {
                return false;
            }
            text = flag ? "true" : "false";
        } else {
            return false; // a list or null: its refusal, or a range's or a pair's list
        }
        if (Judge(row, found, text) != Verdict::Taken) {
            return false;
        }
        (*design_)[row.key].assign(TakenText(row, text));
        return true;
    }

    simdjson::ondemand::parser parser_;
    std::string padded_;
    DesignTexts* design_ = nullptr;
    std::array<bool, DesignKeyCount> seen_{};
    SeenGroups seenGroups_;
};

DesignReadOutcome ReadWithMessages(std::string_view bytes, DesignSource source) {
    // Parsed in place in a copy, recursively: RapidJSON then needs no stack of its own, whose
    // first growth does pointer arithmetic on null. The copy ends in the NUL the in-place
    // stream stops at, so a NUL of the bytes would end them early: none is JSON anyway.
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
        return Refused(NotADesign(source) + "il JSON non è valido, carattere nullo" +
                       Where(bytes, nul));
    }
    // The validation of a multi-byte character cut short by the end reads on past the NUL, up
    // to three bytes; these are NULs too, so it stays inside the copy and fails.
    std::string copy(bytes);
    copy.append(4, '\0');
    rapidjson::InsituStringStream stream(copy.data());
    Handler handler(bytes, stream);
    rapidjson::Reader reader;
    constexpr unsigned flags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag |
                               rapidjson::kParseValidateEncodingFlag;
    const rapidjson::ParseResult parsed = reader.Parse<flags>(stream, handler);
    // Handler stops the parser for these two cases, so the result is a parse error as well. They
    // have to come before the test of IsError, which would report a bare syntax error instead.
    if (handler.tooDeep) {
        return Refused(NotADesign(source) + "troppi livelli uno dentro l'altro" +
                       Where(bytes, stream.Tell()));
    }
    if (handler.rootNotObject) {
        return Refused(NotADesign(source) + "non contiene un oggetto JSON" +
                       Where(bytes, stream.Tell()));
    }
    // A syntax error goes before the version and the content: after it the rest was not read, so
    // what Handler noted is incomplete.
    if (parsed.IsError()) {
        return Refused(NotADesign(source) + "il JSON non è valido, " +
                       std::string(SyntaxReason(parsed.Code())) + Where(bytes, parsed.Offset()));
    }
    if (!handler.versionRefusal.empty()) {
        return Refused(handler.versionRefusal);
    }
    if (!handler.refusal.empty()) {
        return Refused(handler.refusal);
    }
    DesignReadOutcome outcome;
    // The texts are strings of their own, so they outlive the copy that was parsed.
    outcome.design = std::move(handler.design);
    Complete(outcome, handler.seen_, source);
    return outcome;
}

} // namespace

std::span<const KeyRow, DesignKeyCount> KeyTable() {
    return Keys;
}

// The lower end comes first, as Handler fills them in the order of the list. Every key but C2Range
// gives the ends of C1, so a new range needs its own case here.
std::array<DesignKey, 2> RangeEnds(DesignKey range) {
    return range == DesignKey::C2Range ? std::array{DesignKey::C2Min, DesignKey::C2Max}
                                       : std::array{DesignKey::C1Min, DesignKey::C1Max};
}

const KeyRow& RowOf(DesignKey key) {
    return Keys[IndexOf(key)];
}

DesignReadOutcome ReadDesign(std::string_view bytes, DesignSource source) {
    // One object returned on every path, so that it is built in the caller's place: moving a
    // design's texts costs as much as its quick reading.
    DesignReadOutcome outcome;
    // Tested before either reader, since both make a copy of the bytes.
    if (bytes.size() > DesignFileSizeLimit) {
        outcome = Refused("Il file è troppo grande per un progetto: " + SizeText(bytes.size()) +
                          ", al massimo " + SizeText(DesignFileSizeLimit));
        return outcome;
    }
    // One reader a thread, so that its buffers serve every line of a batch.
    thread_local QuickReader quick;
    // The outcome of Complete is final even when it refuses: a missing key is not a reason to read
    // the bytes again.
    if (quick.read(bytes, outcome.design)) {
        Complete(outcome, quick.seen(), source);
        return outcome;
    }
    // Replaces the whole outcome, as the quick reader may have filled part of the design before
    // giving up.
    outcome = ReadWithMessages(bytes, source);
    return outcome;
}

// Skips the quick reader. For a text within the size limit, which is not tested here, the two ways
// are meant to agree.
DesignReadOutcome ReadDesignWithMessages(std::string_view bytes, DesignSource source) {
    return ReadWithMessages(bytes, source);
}

namespace {

// The bytes a character takes in a JSON text as AppendJsonString writes it.
constexpr std::size_t EscapedBytes(char c) {
    switch (c) {
    case '"':
    case '\\':
    case '\n':
    case '\t':
    case '\r':
        return 2;
    default:
        return static_cast<unsigned char>(c) < 0x20 ? 6 : 1;
    }
}

std::string WriteTexts(const DesignTexts& design);

// The size of the file WriteDesign would write: its layout with each long text as one
// character, plus what the texts add. The transistors' copies may escape to far more than
// their own size.
std::uint64_t WrittenSize(const DesignTexts& design) {
    constexpr std::size_t Short = 64;
    DesignTexts layout;
    std::uint64_t extra = 0;
    for (std::size_t i = 0; i < DesignKeyCount; ++i) {
        const std::string& text = design.text[i];
        if (text.size() <= Short) {
            layout.text[i] = text;
            continue;
        }
        layout.text[i] = "x";
        for (const char c : text) {
            extra += EscapedBytes(c);
        }
        --extra;
    }
    return WriteTexts(layout).size() + extra;
}

} // namespace

std::string TooLongMessage(const DesignTexts& design) {
    for (const KeyRow& row : Keys) {
        if ((row.type == ValueType::Text || row.type == ValueType::Pair) &&
            CodePoints(design[row.key]) > row.limit) {
            return "Il progetto non si può salvare: il testo della chiave " + KeyName(row) +
                   " è di " + std::to_string(CodePoints(design[row.key])) +
                   " caratteri; al massimo " + std::to_string(row.limit);
        }
    }
    // A design the program writes must open again.
    if (const std::uint64_t size = WrittenSize(design); size > DesignFileSizeLimit) {
        const bool copies = !design[DesignKey::Q1TouchstoneData].empty() ||
                            !design[DesignKey::Q2TouchstoneData].empty();
        // In whole MiB, rounded down; in bytes where that would read as the limit itself.
        const std::string sizeText = (size >> 20) > (DesignFileSizeLimit >> 20)
                                         ? std::to_string(size >> 20) + " MiB"
                                         : SizeText(size);
        return std::string("Il progetto non si può salvare: ") +
               (copies ? "con le copie dei file dei transistori " : "") + "sarebbe di " + sizeText +
               ", oltre il limite di " + std::to_string(DesignFileSizeLimit >> 20) + " MiB";
    }
    return {};
}

void AppendJsonString(std::string& out, std::string_view text) {
    constexpr std::string_view Hex = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += Hex[static_cast<unsigned char>(c) >> 4];
                out += Hex[static_cast<unsigned char>(c) & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

std::string WriteDesign(const DesignTexts& design) {
    if (!TooLongMessage(design).empty()) {
        return {};
    }
    return WriteTexts(design);
}

namespace {

std::string WriteTexts(const DesignTexts& design) {
    // Written by hand: the layout is fixed, and the library's writer keeps a stack whose first
    // growth does pointer arithmetic on null. A group within a group ("yield.spread") is an
    // object within the other's; each level indents two spaces more.
    std::string bytes = "{";
    auto levels = [](std::string_view group) {
        return group.empty() ? std::size_t(0)
                             : std::size_t(std::count(group.begin(), group.end(), '.')) + 1;
    };
    auto indent = [&](std::size_t level) { bytes.append(2 * level, ' '); };
    std::string_view openGroup;
    bool first = true;
    for (const KeyRow& row : Keys) {
        if (row.written == Never || (row.written == WhenGiven && design[row.key].empty())) {
            continue;
        }
        if (row.group != openGroup) {
            // Close the open levels that the row's group does not share, then open its own.
            std::string_view shared = openGroup;
            while (!shared.empty() &&
                   !(row.group == shared || (row.group.size() > shared.size() &&
                                             row.group.substr(0, shared.size()) == shared &&
                                             row.group[shared.size()] == '.'))) {
                bytes += "\n";
                indent(levels(shared));
                bytes += "}";
                first = false;
                shared = ParentGroup(shared);
            }
            for (std::size_t level = levels(shared); level < levels(row.group); ++level) {
                std::string_view name = row.group;
                for (std::size_t cut = levels(row.group); cut > level + 1; --cut) {
                    name = ParentGroup(name);
                }
                name = name.substr(name.rfind('.') == std::string_view::npos ? 0
                                                                             : name.rfind('.') + 1);
                bytes += first ? "\n" : ",\n";
                indent(level + 1);
                AppendJsonString(bytes, name);
                bytes += ": {";
                first = true;
            }
            openGroup = row.group;
        }
        bytes += first ? "\n" : ",\n";
        indent(levels(openGroup) + 1);
        first = false;
        AppendJsonString(bytes, row.name);
        bytes += ": ";
        const std::string& text = design[row.key];
        if (row.type == ValueType::Version) {
            bytes += VersionText;
        } else if (row.type == ValueType::Boolean) {
            bytes += text == "true" ? "true" : "false";
        } else {
            AppendJsonString(bytes, text);
        }
    }
    for (std::string_view group = openGroup; !group.empty(); group = ParentGroup(group)) {
        bytes += "\n";
        indent(levels(group));
        bytes += "}";
    }
    bytes += "\n}\n";
    return bytes;
}

} // namespace

DesignReadOutcome ReadDesignFile(const std::string& path) {
    const FileBytes file = ReadFileBounded(path, DesignFileSizeLimit);
    switch (file.failure) {
    case FileFailure::None:
        break;
    case FileFailure::Open:
        return Refused("Il progetto non si può aprire: " + ErrorReason(file.error));
    case FileFailure::NotRegular:
        return Refused("Il progetto non si può aprire: non è un file normale");
    case FileFailure::TooLarge:
        return Refused("Il file è troppo grande per un progetto: " + SizeText(file.size) +
                       ", al massimo " + SizeText(DesignFileSizeLimit));
    case FileFailure::Read:
        return Refused("Il progetto non si può leggere: " + ErrorReason(file.error));
    }
    return ReadDesign(file.bytes, DesignSource::File);
}

} // namespace tarvosel
