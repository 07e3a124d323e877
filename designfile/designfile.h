#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// A design as a file: the window's inputs as the user typed them, as texts in one JSON object
// (`*.tarvosel`). The same object, one per line, is what the command line reads. Plain C++; the
// texts are UTF-8 and are read as numbers only by the commands, never here.

namespace tarvosel {

inline constexpr int DesignFileVersion = 1;
inline constexpr std::uint64_t DesignFileSizeLimit = std::uint64_t(64) << 20; // bytes

// Every key a design may hold, in the order of KeyTable(): the row of each says its JSON name,
// its type and its limit. A new input is a new enumerator here and a row at the same place.
enum class DesignKey {
    Version,
    Model,
    // the parallel model's boxes, in the object "parallelo"
    RLParallel,
    CL,
    Ls,
    // the series model's boxes, in the object "serie"
    RLSeries,
    XL,
    // the boxes both models share
    Rin,
    Xin,
    Frequency,
    Lpar,
    Rfc,
    L,
    C,
    // the analysis window's inputs
    Span,
    MapSpan,
    C1Min,
    C1Max,
    C2Min,
    C2Max,
    // the transistors from their files: each file's name and a copy of its bytes, the
    // termination of its other port ("coniugato" or "[R, X]"; empty: 50 ohm) and the f in MHz
    // "Applica" took its boxes at
    Q1Touchstone,
    Q1TouchstoneData,
    Q1Source,
    Q1AppliedF,
    Q2Touchstone,
    Q2TouchstoneData,
    Q2Load,
    Q2AppliedF,
    // the panel of real parts: each part's unloaded Q, in the object "Q", and the series
    QRfc,
    QL,
    QC,
    QC1,
    QC2,
    QLpar,
    Series,
    Figures, // the analysis window's figures: "ideali", or "con perdite" with the Q above
    // the chokes' self-resonant frequencies in MHz, in the object "srf" (empty: none), and the
    // resistor made part of a device to stabilise it ("q1 serie 12.5")
    SrfRfc,
    SrfL,
    Stabilizer,
    // the same ranges as the command line gives them, [min, max] into the four keys above
    C1Range,
    C2Range,
    // the yield's settings, in the object "yield", its spreads (± %) in "spread" within it
    YieldBoards,
    YieldSeed,
    YieldDistribution,
    YieldTarget,
    SpreadRfc,
    SpreadC,
    SpreadL,
    SpreadLpar,
    SpreadRL,
    SpreadCL,
    SpreadLs,
    SpreadXL,
    SpreadRin,
    SpreadXin,
    SpreadQRfc,
    SpreadQL,
    SpreadQC,
    SpreadQC1,
    SpreadQC2,
    SpreadQLpar,
    // the trimmers held at these values, pF: every figure is computed there instead of at the
    // match (the command line's; the window's tuner holds its own)
    C1Set,
    C2Set,
    // what the command line computes; the window neither writes nor uses them
    Command,
    Analysis,
};

inline constexpr std::size_t DesignKeyCount = std::size_t(DesignKey::Analysis) + 1;

constexpr std::size_t IndexOf(DesignKey key) {
    return static_cast<std::size_t>(key);
}

enum class ValueType {
    Version, // a JSON number, DesignFileVersion
    Text,    // a string, or a number taken as the text it is written with
    Choice,  // a Text that must be one of the row's choices
    Boolean, // true or false, kept as the text "true" or "false"
    Range,   // a list of two numbers, min and max, kept in the two keys RangeEnds gives
    Pair,    // a Text, or a list of two numbers [a, b], kept as the text "[a, b]"
};

// The keys a Range row fills, min then max.
std::array<DesignKey, 2> RangeEnds(DesignKey range);

// Whether a design file holds a key: always (a file without it is refused), only where it has a
// text (the transistors' files, which most designs do without), or never (the command line's
// own keys).
enum Written : unsigned char { Never, Always, WhenGiven };

struct KeyRow {
    DesignKey key;
    std::string_view group; // the object it sits in ("parallelo", "yield.spread" for "spread"
                            // within "yield"); empty: the top level
    std::string_view name;
    ValueType type;
    std::size_t limit;                         // a Text's most characters (code points)
    Written written;                           // Always: the window writes it, a file must hold it
    std::string_view absent;                   // its text where a command-line design leaves it out
    std::span<const std::string_view> choices; // a Choice's texts
};

// Row i has the key DesignKey(i).
std::span<const KeyRow, DesignKeyCount> KeyTable();
const KeyRow& RowOf(DesignKey key);

// Every value as text, indexed by DesignKey. Version's text is its number.
struct DesignTexts {
    std::array<std::string, DesignKeyCount> text;
    const std::string& operator[](DesignKey key) const { return text[IndexOf(key)]; }
    std::string& operator[](DesignKey key) { return text[IndexOf(key)]; }
};

// A design file must hold every written key; a command-line design may leave any out and then
// has the row's absent text (an empty box, the parallel model, the ±20 % span ...).
enum class DesignSource { File, Line };

struct DesignReadOutcome {
    bool ok = false;
    DesignTexts design;  // meaningful when ok
    std::string message; // Italian, when !ok: what is wrong and where (line, column or key)
};

// bytes -> design; reads, never runs anything. Refuses bytes over DesignFileSizeLimit first.
DesignReadOutcome ReadDesign(std::string_view bytes, DesignSource source);

// The reader behind ReadDesign that gives the messages, alone: ReadDesign first tries a quicker
// one that takes only well-formed designs; both must agree on those (the fuzzer holds them to).
DesignReadOutcome ReadDesignWithMessages(std::string_view bytes, DesignSource source);

// The design file of the texts: the written keys, in the table's order, two spaces per level.
// Empty when a text is longer than its limit; TooLongMessage says which.
std::string WriteDesign(const DesignTexts& design);
std::string TooLongMessage(const DesignTexts& design); // empty when every text fits

// text as a JSON string, quotes included, appended to out; text is UTF-8.
void AppendJsonString(std::string& out, std::string_view text);

// A file's bytes through ReadDesign: a path that is not a regular file, or is larger than the
// limit, is refused before any byte is read. path is in the file system's encoding.
DesignReadOutcome ReadDesignFile(const std::string& path);

} // namespace tarvosel
