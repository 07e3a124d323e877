/*
 * Reads Touchstone files of one or two ports, versions 1 and 2, into S-parameters and noise rows,
 * and interpolates S between the frequencies read. Reader::run cuts the bytes into lines and sends
 * them to the option line, keyword or data handler; the data handler gathers numbers until a
 * record is full, and record then checks, converts and stores it. The first error ends the reading
 * with an Italian message and a line number. The edges of the band are also kept as the decimals
 * the file writes, so that SAtMHz accepts exactly the limits a user sees. Rising frequencies,
 * enforced while reading, are what the interpolation relies on.
 */
#include "touchstone/touchstone.h"

#include "fileread/fileread.h"
#include "quoting/quoting.h"
#include "touchstone/twoport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tarvosel {

namespace {

enum class Param { S, Y, Z, H, G };
enum class Format { DB, MA, RI };
enum class Order { N21N12, N12N21 };
enum class Matrix { Full, Lower, Upper };

// Line feed is not in the set because run has already cut the text at line ends.
constexpr bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Changes ASCII letters alone and ignores the locale, so bytes of UTF-8 text pass through as they
// are.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The option line's words that set one choice each, in any letter case.
template <class T> struct OptionWord {
    std::string_view word;
    T value;
};
// The unit as its power of ten.
constexpr OptionWord<int> UnitWords[] = {{"Hz", 0}, {"kHz", 3}, {"MHz", 6}, {"GHz", 9}};
constexpr OptionWord<Param> ParamWords[] = {
    {"S", Param::S}, {"Y", Param::Y}, {"Z", Param::Z}, {"H", Param::H}, {"G", Param::G}};
constexpr OptionWord<Format> FormatWords[] = {
    {"DB", Format::DB}, {"MA", Format::MA}, {"RI", Format::RI}};

// Sets to the word's value if the table has the word.
template <class T, std::size_t N>
bool SetFromWord(const OptionWord<T> (&table)[N], std::string_view word, T& to) {
    // The target keeps its value when no word matches, so the option line can try one table after
    // another on the same word.
    for (const OptionWord<T>& entry : table) {
        if (SameWord(word, entry.word)) {
            to = entry.value;
            return true;
        }
    }
    return false;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Splits off the next word; empty when none is left.
std::string_view NextWord(std::string_view& s) {
    // The word returned is a view into the caller's text, not a copy, and s is left at the
    // separator after it. This lets the reader hold on to a frequency word for as long as the
    // file's bytes live.
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) {
        ++i;
    }
    std::size_t j = i;
    while (j < s.size() && !IsSpace(s[j])) {
        ++j;
    }
    const std::string_view word = s.substr(i, j - i);
    s.remove_prefix(j);
    return word;
}

// A number word of the file as the exact decimal it writes: digits × 10^exponent.
struct Decimal {
    bool negative = false;
    std::string digits; // no leading or trailing zeros; empty for zero
    long long exponent = 0;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only the forms from_chars reads as a finite number; nothing for any other word.
std::optional<Decimal> DecimalOf(std::string_view word) {
    // Traced on "0.01250e3": the leading zeros are dropped but counted as fraction digits, giving
    // digits 1250, five fraction digits and exponent 3 - 5 = -2. Stripping the final zero leaves
    // 125 and -1, which is 12.5.
    Decimal d;
    std::size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        d.negative = word[i++] == '-';
    }
    long long fractionDigits = 0;
    bool anyDigit = false, point = false;
    for (; i < word.size() && (IsDigit(word[i]) || (word[i] == '.' && !point)); ++i) {
        if (word[i] == '.') {
            point = true;
            continue;
        }
        anyDigit = true;
        fractionDigits += point ? 1 : 0;
        if (!d.digits.empty() || word[i] != '0') {
            d.digits += word[i];
        }
    }
    // A lone sign or point has no digit and is not a number.
    if (!anyDigit) {
        return std::nullopt;
    }
    long long exponent = 0;
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        const bool minus = i < word.size() && word[i] == '-';
        i += (i < word.size() && (word[i] == '-' || word[i] == '+')) ? 1 : 0;
        // An exponent letter needs at least one digit after it: "1e" and "1e+" stop here, while
        // "1ex" fails below on the characters left over.
        if (i == word.size()) {
            return std::nullopt;
        }
        for (; i < word.size() && IsDigit(word[i]); ++i) {
            // Far beyond any double either way; saturating keeps the sign that decides.
            exponent = std::min(exponent * 10 + (word[i] - '0'), 1000000000LL);
        }
        exponent = minus ? -exponent : exponent;
    }
    if (i != word.size()) {
        return std::nullopt;
    }
    d.exponent = exponent - fractionDigits;
    // Removing a zero and raising the exponent leaves the value unchanged and gives equal numbers
    // the same digits. PlainText relies on it to print no useless zeros.
    while (!d.digits.empty() && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
    return d;
}

// The decimal in plain digits where it is short enough to read, else as d.ddde±n.
std::string PlainText(const Decimal& d) {
    if (d.digits.empty()) {
        return "0";
    }
    // The digit count plus the exponent is the number of places before the point. Digits 125 print
    // as 12500 with exponent 2, 12.5 with -1, 0.00125 with -5 and 1.25e22 with 20, where plain
    // digits would need more than 21 places.
    const long long n = static_cast<long long>(d.digits.size());
    std::string text = d.negative ? "-" : "";
    if (d.exponent >= 0 && n + d.exponent <= 21) {
        text += d.digits + std::string(std::size_t(d.exponent), '0');
    } else if (d.exponent < 0 && -d.exponent < n) {
        text += d.digits.substr(0, std::size_t(n + d.exponent)) + "." +
                d.digits.substr(std::size_t(n + d.exponent));
    } else if (d.exponent < 0 && -d.exponent - n <= 6) {
        text += "0." + std::string(std::size_t(-d.exponent - n), '0') + d.digits;
    } else {
        text += d.digits.substr(0, 1) + (n > 1 ? "." + d.digits.substr(1) : "") + "e" +
                std::to_string(d.exponent + n - 1);
    }
    return text;
}

// The decimal rounded once to the nearest double; nothing where that is not finite.
std::optional<double> ValueOf(const Decimal& d) {
    // Zero has no digits, so the text built below would not parse; the exponent is irrelevant for
    // it.
    if (d.digits.empty()) {
        return 0.0;
    }
    // Building one text and parsing it once rounds a single time. Scaling an already rounded
    // double by a power of ten could round twice and miss the nearest value.
    const std::string text = (d.negative ? "-" : "") + d.digits + "e" + std::to_string(d.exponent);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Separates the ways a word can fail, so that the message can tell a word that is no number from
// one that a double cannot hold.
enum class NumberRead { Ok, NotNumber, NotFinite, TooLarge, TooSmall };

NumberRead ParseNumber(std::string_view word, double& value) {
    // from_chars takes no leading plus, so it is removed here. A second sign is left in place, so
    // that "+-5" is still refused.
    if (word.size() > 1 && word[0] == '+' && word[1] != '-' && word[1] != '+') {
        word.remove_prefix(1);
    }
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value);
    // The whole word has to be consumed: "50x" stops before its end and is not a number. A range
    // error passes on, since its form is valid.
    if (ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        return NumberRead::NotNumber;
    }
    if (ec == std::errc::result_out_of_range) {
        // A decimal beyond the doubles either way: which way is its exponent's sign.
        const std::optional<Decimal> d = DecimalOf(word);
        // The exponent plus the digit count shows on which side of 1 the number lies: 1e-400 gives
        // -399 and is too small, 1e400 gives 401 and is too large.
        return d && !d->digits.empty() &&
                       d->exponent + static_cast<long long>(d->digits.size()) <= 0
                   ? NumberRead::TooSmall
                   : NumberRead::TooLarge;
    }
    // from_chars also reads "inf" and "nan", which are refused here as not finite.
    return std::isfinite(value) ? NumberRead::Ok : NumberRead::NotFinite;
}

// A word of the file for a message, in «».
std::string InQuotes(std::string_view word) {
    return "«" + VisibleText(word, 40) + "»";
}

// Nine significant digits are for messages; exact text for the band's edges comes from setEdges.
std::string MHzText(double fHz) {
    char buffer[32];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, fHz / 1e6, std::chars_format::general, 9);
    return std::string(buffer, r.ptr);
}

// The bytes themselves, so that a file just over the limit does not read as the limit.
std::string TooLarge(std::size_t bytes) {
    // The message obtains MiB by a shift, which is exact only while the limit is a whole number of
    // MiB.
    static_assert(MaxFileBytes % (1u << 20) == 0);
    return "Il file è di " + std::to_string(bytes) + " byte, oltre il limite di " +
           std::to_string(MaxFileBytes) + " byte (" + std::to_string(MaxFileBytes >> 20) + " MiB).";
}

std::string Line(int n) {
    return "Riga " + std::to_string(n) + ": ";
}

// The message for a number word that does not read as a finite double.
std::string NotANumber(NumberRead read, std::string_view word) {
    switch (read) {
    case NumberRead::TooLarge:
        return InQuotes(word) + " supera il più grande numero rappresentabile (circa 1.8e308).";
    case NumberRead::TooSmall:
        return InQuotes(word) + " è più vicino a zero del più piccolo numero rappresentabile " +
               "(circa 4.9e-324): scrivilo come 0.";
    case NumberRead::NotFinite:
        return InQuotes(word) + " non è un valore finito.";
    case NumberRead::NotNumber:
    case NumberRead::Ok:
        break;
    }
    return InQuotes(word) + " non è un numero.";
}

// Values of the file hold a maximum of nine numbers per frequency (f and four complex).
constexpr int MaxRecord = 9;

// State machine for one file, used for a single run. It holds views into bytes, which must outlive
// it, and data_ refers to the member outcome_, so a copy of a Reader would write into the
// original's result. outcome_ has to stay declared before data_.
class Reader {
public:
    Reader(std::string_view bytes, int ports)
        : bytes_(bytes)
        , ports_(ports) {}

    ReadOutcome run();

private:
    bool fail(int line, std::string message) {
        outcome_.ok = false;
        outcome_.line = line;
        outcome_.message = std::move(message);
        return false;
    }

    bool optionLine(std::string_view rest, int line);
    bool keyword(std::string_view text, int line);
    bool dataLine(std::string_view text, int line);
    bool record(int line);
    bool finishRecord();
    bool noiseRecord(int line, double f);
    bool checkPorts(int line);
    int recordSize() const;
    Complex value(double a, double b) const;

    std::string_view bytes_;
    // What the file name says, 0 where it says nothing. A version 2 file may then still declare
    // its ports itself.
    int ports_;
    ReadOutcome outcome_;
    NetworkData& data_ = outcome_.data;

    int version_ = 0; // 0 until the first content decides
    bool optionsSeen_ = false;
    Param param_ = Param::S;
    Format format_ = Format::MA;
    // Kept beside unit_ because setEdges shifts the written decimal by a power of ten, which is
    // exact, whereas multiplying doubles rounds. The two must change together.
    int unitExponent_ = 9;
    double unit_ = 1e9;
    std::array<double, 2> refs_{50, 50};
    int refsGiven_ = 0; // option line's R values

    // Version 2 state.
    int declaredPorts_ = 0;
    bool orderGiven_ = false;
    Order order_ = Order::N21N12;
    Matrix matrix_ = Matrix::Full;
    // -1 means not declared, which differs from a declared count of 0 noise frequencies.
    long long declaredFrequencies_ = -1;
    long long declaredNoise_ = -1;
    int declaredFrequenciesLine_ = 0, declaredNoiseLine_ = 0;
    int referenceWanted_ = 0; // [Reference] values still to come on later lines
    int referenceLine_ = 0;
    bool inInformation_ = false;
    enum class Section { None, Network, Noise, Ended } section_ = Section::None;

    // The record being gathered, possibly over several lines.
    std::array<double, MaxRecord> rec_{};
    int recCount_ = 0;
    int recSize_ = 0;
    int recLine_ = 0;
    std::string_view recFrequency_; // the record's frequency as the file writes it
    bool noise_ = false;
    std::string_view firstFrequency_, lastFrequency_;
    std::string noiseBegins_; // why the record being gathered is the noise block's first
    std::string noiseNote() const;

    void setEdges();
};

ReadOutcome Reader::run() {
    if (bytes_.size() > MaxFileBytes) {
        fail(0, TooLarge(bytes_.size()));
        return outcome_;
    }
    // An unknown count of 0 passes here: version 1 refuses it at the first content line, version 2
    // waits for [Number of Ports].
    if (ports_ != 0 && ports_ != 1 && ports_ != 2) {
        fail(0, "Il file descrive un dispositivo a " + std::to_string(ports_) +
                    " porte; qui servono file a una o due porte (.s1p, .s2p).");
        return outcome_;
    }
    // A guess of 64 bytes per frequency that saves reallocations; a wrong guess changes no result.
    data_.fHz.reserve(bytes_.size() / 64 + 1);
    data_.s.reserve(bytes_.size() / 64 + 1);
    data_.rows.reserve(bytes_.size() / 64 + 1);
    // A byte order mark says only that the text is UTF-8.
    std::size_t pos = bytes_.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    int line = 0;
    while (pos < bytes_.size()) {
        ++line;
        // A line ends at LF, CR LF or a bare CR; the search stops past the longest line read,
        // so that a file without line ends costs no more than one pass.
        const char* start = bytes_.data() + pos;
        // One byte more than the longest line allowed, so a line of exactly that length still
        // shows its line end inside the window. If none is found, len equals the window and the
        // length test below refuses the line.
        const std::size_t window = std::min(bytes_.size() - pos, MaxLineLength + 1);
        const void* nl = std::memchr(start, '\n', window);
        const std::size_t upToNl = nl ? std::size_t(static_cast<const char*>(nl) - start) : window;
        // Searched only up to the line feed, so the earlier of the two characters ends the line.
        const void* cr = std::memchr(start, '\r', upToNl);
        const std::size_t len = cr ? std::size_t(static_cast<const char*>(cr) - start) : upToNl;
        // May step past the end of the bytes after a last line without a line end; the loop
        // condition and the test below compare pos before reading.
        pos += len + 1;
        if (cr && pos < bytes_.size() && bytes_[pos] == '\n') {
            ++pos;
        }
        if (len > MaxLineLength) {
            fail(line,
                 Line(line) + "riga più lunga di " + std::to_string(MaxLineLength) + " caratteri.");
            return outcome_;
        }
        std::string_view text(start, len);
        // A comment runs from ! to the end of the line. The length was tested before this cut, so
        // comment text counts towards the limit.
        if (const std::size_t bang = text.find('!'); bang != std::string_view::npos) {
            text = text.substr(0, bang);
        }
        text = Trim(text);
        if (text.empty()) {
            continue;
        }
        // Text after [End] is skipped, apart from the limit on line length.
        if (section_ == Section::Ended) {
            continue;
        }
        // Free text inside an information block must not be taken for options or numbers, so just
        // its closing keyword is looked for.
        if (inInformation_) {
            if (text.front() == '[') {
                const std::string_view name = Trim(text.substr(1, text.find(']') - 1));
                inInformation_ = !SameWord(name, "End Information");
            }
            continue;
        }
        // Reference values may go on over several lines, but not across another keyword. The error
        // names the line of [Reference], where the list began.
        if (referenceWanted_ > 0 && text.front() == '[') {
            fail(referenceLine_, Line(referenceLine_) + "[Reference] ha meno valori che porte.");
            return outcome_;
        }
        // The first line that is neither blank nor comment fixes the version for good: [Version]
        // means 2, anything else means 1.
        if (version_ == 0) {
            version_ = 1;
            if (text.front() == '[') {
                std::string_view name = text.substr(1, text.find(']') - 1);
                if (SameWord(Trim(name), "Version")) {
                    version_ = 2;
                }
            }
            if (version_ == 1 && !checkPorts(0)) {
                return outcome_;
            }
        }
        bool ok = true;
        if (referenceWanted_ > 0 && text.front() != '[' && text.front() != '#') {
            ok = keyword(text, line); // the rest of [Reference]
        } else if (text.front() == '#') {
            ok = optionLine(text.substr(1), line);
        } else if (text.front() == '[') {
            // A keyword cannot interrupt a record. A complete record has already set recCount_ to
            // 0, so a count above 0 here means that numbers are missing.
            if (recCount_ > 0 && !finishRecord()) {
                return outcome_;
            }
            ok = keyword(text, line);
        } else {
            ok = dataLine(text, line);
        }
        if (!ok) {
            return outcome_;
        }
    }
    if (referenceWanted_ > 0) {
        fail(referenceLine_, Line(referenceLine_) + "[Reference] ha meno valori che porte.");
        return outcome_;
    }
    // The same rule at the end of the file: a record still open is too short.
    if (recCount_ > 0 && !finishRecord()) {
        return outcome_;
    }
    if (data_.fHz.empty()) {
        fail(0, "Il file non contiene dati di rete.");
        return outcome_;
    }
    if (version_ == 2) {
        // Counts can be compared only after the last record, as the keywords come before the data.
        // The error points to the declaration, and a count that was not declared is not compared.
        if (declaredFrequencies_ >= 0 && std::size_t(declaredFrequencies_) != data_.fHz.size()) {
            fail(declaredFrequenciesLine_,
                 Line(declaredFrequenciesLine_) + "[Number of Frequencies] dichiara " +
                     std::to_string(declaredFrequencies_) + " frequenze, ma i dati ne hanno " +
                     std::to_string(data_.fHz.size()) + ".");
            return outcome_;
        }
        if (declaredNoise_ >= 0 && std::size_t(declaredNoise_) != data_.noise.size()) {
            fail(declaredNoiseLine_,
                 Line(declaredNoiseLine_) + "[Number of Noise Frequencies] dichiara " +
                     std::to_string(declaredNoise_) + " frequenze di rumore, ma i dati ne hanno " +
                     std::to_string(data_.noise.size()) + ".");
            return outcome_;
        }
    }
    // Needs at least one stored frequency, which the test for empty data above ensures.
    setEdges();
    data_.version = version_;
    outcome_.ok = true;
    outcome_.line = 0;
    return outcome_;
}

// The version decides which count holds: the keyword's for version 2, the name's for version 1. On
// success it sets data_.ports, which record sizes and conversions depend on.
bool Reader::checkPorts(int line) {
    const int ports = version_ == 2 ? declaredPorts_ : ports_;
    if (ports == 0) {
        return fail(line, "Il nome del file non dice quante porte ha il dispositivo: servono "
                          "file .s1p o .s2p.");
    }
    if (ports != 1 && ports != 2) {
        return fail(line, (line ? Line(line) + "il" : std::string("Il")) +
                              " file descrive un dispositivo a " + std::to_string(ports) +
                              " porte; qui servono file a una o due porte (.s1p, .s2p).");
    }
    // A name without a port count cannot contradict the declaration, so 0 is let through.
    if (version_ == 2 && ports_ != 0 && ports_ != ports) {
        return fail(line, Line(line) + "il file dichiara " + std::to_string(ports) +
                              " porte, ma il suo nome ne indica " + std::to_string(ports_) + ".");
    }
    data_.ports = ports;
    return true;
}

bool Reader::optionLine(std::string_view rest, int line) {
    if (optionsSeen_) {
        return true; // only the first option line counts
    }
    // Records are converted as they are read, so options that came after the data would not reach
    // the rows already stored.
    if (version_ == 2 && section_ != Section::None) {
        return fail(line, Line(line) + "la riga delle opzioni deve precedere i dati.");
    }
    optionsSeen_ = true;
    // Each choice at most once: a second word of a kind would silently overrule the first.
    constexpr std::array<std::string_view, 4> Kinds{"l'unità", "il parametro", "il formato",
                                                    "la resistenza di riferimento"};
    // Holds the word seen for each kind; a non-empty entry marks the kind as given and lets the
    // message quote both words.
    std::array<std::string_view, Kinds.size()> given{};
    for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
        std::size_t kind = 0;
        if (SetFromWord(UnitWords, word, unitExponent_)) {
            constexpr double Units[] = {1, 1e3, 1e6, 1e9};
            // The exponents 0, 3, 6 and 9 divided by 3 index the table, so unit_ follows
            // unitExponent_.
            unit_ = Units[unitExponent_ / 3];
        } else if (SetFromWord(ParamWords, word, param_)) {
            kind = 1;
        } else if (SetFromWord(FormatWords, word, format_)) {
            kind = 2;
        } else if (SameWord(word, "R")) {
            kind = 3;
        } else {
            return fail(line, Line(line) + InQuotes(word) +
                                  " non è valido nella riga delle opzioni (# unità parametro "
                                  "formato R resistenza).");
        }
        if (!given[kind].empty()) {
            return fail(line, Line(line) + "la riga delle opzioni dà " + std::string(Kinds[kind]) +
                                  " due volte, " + InQuotes(given[kind]) + " e " + InQuotes(word) +
                                  ".");
        }
        given[kind] = word;
        if (kind == 3) {
            // One resistance for every port, or one for each port (a version 2 file may
            // declare its ports later).
            const std::size_t most = version_ == 2 ? 2 : std::size_t(data_.ports);
            refsGiven_ = 0;
            for (;;) {
                // Reads ahead on a copy and moves rest only when the word is a number. In "R 50
                // MA" the loop takes 50 and leaves MA for the outer loop to read as the format.
                std::string_view probe = rest;
                const std::string_view next = NextWord(probe);
                double r = 0;
                if (next.empty() || ParseNumber(next, r) != NumberRead::Ok) {
                    break;
                }
                if (!(r > 0)) {
                    return fail(line, Line(line) + "la resistenza di riferimento " +
                                          InQuotes(next) + " deve essere positiva.");
                }
                // Tested before storing, which also keeps the index within the two places of
                // refs_.
                if (std::size_t(refsGiven_) == most) {
                    return fail(line, Line(line) + "troppe resistenze di riferimento dopo R: " +
                                          "al più una per porta.");
                }
                refs_[std::size_t(refsGiven_++)] = r;
                rest = probe;
            }
            if (refsGiven_ == 0) {
                return fail(line, Line(line) + "manca il valore della resistenza dopo R.");
            }
            // A single resistance holds for both ports, and equal entries tell record that no
            // renormalisation is needed.
            if (refsGiven_ == 1) {
                refs_[1] = refs_[0];
            }
        }
    }
    return true;
}

// Accepts a whole number of at least 0 and nothing after it, so "3.0" and "-1" are refused.
bool ParseCount(std::string_view text, long long& n) {
    text = Trim(text);
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && ptr == text.data() + text.size() && n >= 0;
}

// Has two uses: a line starting with [ is a keyword, while other text is taken as reference values
// as long as some are owed. Keywords of version 2 set state that later data lines read.
bool Reader::keyword(std::string_view text, int line) {
    if (referenceWanted_ > 0 && text.front() != '[') {
        for (std::string_view word = NextWord(text); !word.empty(); word = NextWord(text)) {
            double r = 0;
            // Checked before the word is read, so a surplus value fails instead of being written
            // beyond the declared ports.
            if (referenceWanted_ == 0) {
                return fail(line, Line(line) + "[Reference] ha più valori che porte.");
            }
            if (ParseNumber(word, r) != NumberRead::Ok || !(r > 0)) {
                return fail(line, Line(line) + InQuotes(word) +
                                      " non è una resistenza di riferimento positiva.");
            }
            // Counts upwards as the number owed falls: with two ports the first value goes to 2 -
            // 2 = 0 and the second to 2 - 1 = 1.
            refs_[std::size_t(declaredPorts_ - referenceWanted_)] = r;
            --referenceWanted_;
        }
        return true;
    }
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) {
        return fail(line, Line(line) + "manca la ] della parola chiave.");
    }
    const std::string_view name = Trim(text.substr(1, close - 1));
    const std::string_view value = Trim(text.substr(close + 1));
    if (version_ == 1) {
        return fail(line, Line(line) + "la parola chiave " + InQuotes(name) +
                              " appartiene ai file di versione 2, che iniziano con [Version].");
    }
    if (SameWord(name, "Version")) {
        if (value != "2.0" && value != "2.1") {
            return fail(line, Line(line) + "versione " + InQuotes(value) +
                                  " non letta (si leggono 2.0 e 2.1).");
        }
    } else if (SameWord(name, "Number of Ports")) {
        long long n = 0;
        // The upper limit makes the conversion to int below lossless; checkPorts then refuses
        // counts other than 1 and 2 with a clearer message.
        if (!ParseCount(value, n) || n == 0 || n > 1000000) {
            return fail(line, Line(line) + InQuotes(value) + " non è un numero di porte.");
        }
        declaredPorts_ = int(n);
        if (!checkPorts(line)) {
            return false;
        }
    } else if (SameWord(name, "Two-Port Data Order")) {
        if (value == "21_12") {
            order_ = Order::N21N12;
        } else if (value == "12_21") {
            order_ = Order::N12N21;
        } else {
            return fail(line, Line(line) + InQuotes(value) +
                                  " non è un ordine dei dati (21_12 o 12_21).");
        }
        orderGiven_ = true;
    } else if (SameWord(name, "Number of Frequencies")) {
        if (!ParseCount(value, declaredFrequencies_) || declaredFrequencies_ == 0) {
            return fail(line, Line(line) + InQuotes(value) + " non è un numero di frequenze.");
        }
        declaredFrequenciesLine_ = line;
    } else if (SameWord(name, "Number of Noise Frequencies")) {
        if (!ParseCount(value, declaredNoise_)) {
            return fail(line, Line(line) + InQuotes(value) + " non è un numero di frequenze.");
        }
        declaredNoiseLine_ = line;
    } else if (SameWord(name, "Mixed-Mode Order")) {
        return fail(line, Line(line) + "[Mixed-Mode Order] dà parametri in modo misto "
                                       "(differenziale e comune), che qui non si leggono: "
                                       "servono parametri a terminazione singola.");
    } else if (SameWord(name, "Reference")) {
        if (declaredPorts_ == 0) {
            return fail(line, Line(line) + "[Reference] deve seguire [Number of Ports].");
        }
        // Set before the values are read, because it is what makes the call below treat its text
        // as values. Where too few follow on this line, run passes on the next ones.
        referenceWanted_ = declaredPorts_;
        referenceLine_ = line;
        std::string_view rest = value;
        if (!rest.empty()) {
            // Another keyword on the same line would change the ports while values are owed.
            if (rest.front() == '[') {
                return fail(line, Line(line) + "[Reference] ha meno valori che porte.");
            }
            return keyword(rest, line);
        }
    } else if (SameWord(name, "Matrix Format")) {
        if (SameWord(value, "Full")) {
            matrix_ = Matrix::Full;
        } else if (SameWord(value, "Lower")) {
            matrix_ = Matrix::Lower;
        } else if (SameWord(value, "Upper")) {
            matrix_ = Matrix::Upper;
        } else {
            return fail(line, Line(line) + InQuotes(value) +
                                  " non è un formato di matrice (Full, Lower, Upper).");
        }
    } else if (SameWord(name, "Network Data")) {
        // What is checked from here on decides how numbers are read, so it has to be known before
        // the first record: the ports, the count, the order of S21 and S12 for two ports, and the
        // options.
        if (declaredPorts_ == 0) {
            return fail(line, Line(line) + "manca [Number of Ports] prima di [Network Data].");
        }
        if (declaredFrequencies_ < 0) {
            return fail(line,
                        Line(line) + "manca [Number of Frequencies] prima di [Network Data].");
        }
        if (declaredPorts_ == 2 && !orderGiven_) {
            return fail(line, Line(line) + "manca [Two-Port Data Order] prima di [Network Data].");
        }
        if (!optionsSeen_) {
            return fail(line, Line(line) + "manca la riga delle opzioni (#) prima dei dati.");
        }
        section_ = Section::Network;
    } else if (SameWord(name, "Noise Data")) {
        // Noise parameters describe a two-port and follow its network data; the section change
        // makes dataLine expect records of five numbers.
        if (section_ != Section::Network || declaredPorts_ != 2) {
            return fail(line,
                        Line(line) +
                            "[Noise Data] segue i dati di rete di un dispositivo a due porte.");
        }
        if (declaredNoise_ < 0) {
            return fail(line,
                        Line(line) + "manca [Number of Noise Frequencies] prima di [Noise Data].");
        }
        section_ = Section::Noise;
    } else if (SameWord(name, "End")) {
        section_ = Section::Ended;
    } else if (SameWord(name, "Begin Information")) {
        inInformation_ = true;
    }
    // Other keywords carry nothing this program uses.
    return true;
}

// The frequency plus its values: four noise numbers, one complex pair for a one-port, four pairs
// for a full two-port matrix, or three for a triangle. Reads noise_, so that flag must be settled
// first.
int Reader::recordSize() const {
    if (noise_) {
        return 5;
    }
    if (data_.ports == 1) {
        return 3;
    }
    return matrix_ == Matrix::Full ? 9 : 7;
}

// Adds one line of numbers to the open record, or opens a new one, and hands the record on once it
// is full. Numbers are gathered locally first, so a line refused for its length leaves rec_
// untouched.
bool Reader::dataLine(std::string_view text, int line) {
    if (version_ == 2 && section_ != Section::Network && section_ != Section::Noise) {
        return fail(line, Line(line) + "numeri fuori da [Network Data] e [Noise Data].");
    }
    std::array<double, MaxRecord + 1> values{};
    int count = 0;
    for (std::string_view word = NextWord(text); !word.empty(); word = NextWord(text)) {
        double v = 0;
        if (const NumberRead read = ParseNumber(word, v); read != NumberRead::Ok) {
            return fail(line, Line(line) + NotANumber(read, word));
        }
        // Keeps the frequency's spelling for setEdges; the first word of a continuation line is
        // not a frequency.
        if (count == 0 && recCount_ == 0) {
            recFrequency_ = word;
        }
        // Numbers beyond the array are counted but not stored, so the message can give the line's
        // true count.
        if (count < int(values.size())) {
            values[std::size_t(count)] = v;
        }
        ++count;
    }
    if (recCount_ == 0) {
        recLine_ = line;
        const double f = values[0] * unit_;
        // Version 1 has no keyword for noise: in a two-port file the first record whose frequency
        // is equal to or below the previous one opens the block. After 1, 2 and 3 GHz, a line
        // starting with 1 is noise.
        const bool noiseBegins = version_ == 1 && !noise_ && data_.ports == 2 &&
                                 !data_.fHz.empty() && f <= data_.fHz.back();
        // In version 1 the flag stays set once noise has begun; in version 2 the section decides.
        noise_ = version_ == 2 ? section_ == Section::Noise : noise_ || noiseBegins;
        recSize_ = recordSize();
        // The one sign of the noise block is a frequency that does not rise: a record that
        // breaks there says both.
        noiseBegins_.clear();
        if (noiseBegins) {
            noiseBegins_ = "la frequenza " + MHzText(f) + " MHz non supera la precedente (" +
                           MHzText(data_.fHz.back()) +
                           " MHz), quindi qui cominciano i dati di rumore, che hanno " +
                           std::to_string(recSize_) + " numeri per riga";
        }
        if (noiseBegins && count > recSize_) {
            return fail(line, Line(line) + noiseBegins_ + "; questa riga ne ha " +
                                  std::to_string(count) + ".");
        }
        if (count > recSize_) {
            return fail(line, Line(line) + std::to_string(count) + " numeri, ma " +
                                  (noise_ ? "una riga di rumore" : "ogni frequenza") + " ne ha " +
                                  std::to_string(recSize_) + ".");
        }
    } else if (recCount_ + count > recSize_) {
        return fail(recLine_, Line(recLine_) + std::to_string(recCount_) + " numeri invece di " +
                                  std::to_string(recSize_) + ", e la riga " + std::to_string(line) +
                                  " non li completa" + noiseNote());
    }
    for (int i = 0; i < count; ++i) {
        rec_[std::size_t(recCount_++)] = values[std::size_t(i)];
    }
    if (recCount_ == recSize_) {
        return record(recLine_);
    }
    return true;
}

// Reports a record that ended too early and returns false in every case; callers ask for it only
// while a record is open.
bool Reader::finishRecord() {
    return fail(recLine_, Line(recLine_) + std::to_string(recCount_) + " numeri invece di " +
                              std::to_string(recSize_) + noiseNote());
}

// Explains an unexpected record length: a mistyped frequency in version 1 would be taken for the
// start of noise, and the message then says why five numbers were expected.
std::string Reader::noiseNote() const {
    return noiseBegins_.empty() ? "." : "; " + noiseBegins_ + ".";
}

// Turns one pair of the file into a complex number, with angles in degrees. Decibels here are of
// magnitude, hence the 20: -20 dB at 90° is 0.1 at 90°, that is j0.1.
Complex Reader::value(double a, double b) const {
    switch (format_) {
    case Format::RI:
        return {a, b};
    case Format::MA:
        return std::polar(a, b * (Pi / 180));
    case Format::DB:
        break;
    }
    return std::polar(std::pow(10.0, a / 20), b * (Pi / 180));
}

// The shortest text that reads back to v.
std::string NumberText(double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// One noise frequency: NFmin in dB, |Γopt| and its angle, Rn normalised to port 1's reference,
// which the block's values are then read against.
bool Reader::noiseRecord(int line, double f) {
    const double nfMin = rec_[1], mag = rec_[2], rn = rec_[4];
    if (!(nfMin >= 0)) {
        return fail(line, Line(line) + "NFmin " + InQuotes(NumberText(nfMin)) +
                              " dB è negativo: nessun dispositivo ha un fattore di rumore "
                              "minimo sotto 1 (0 dB).");
    }
    // A magnitude of 1 would leave no finite source resistance that could reach the minimum noise,
    // so the bound is strict.
    if (!(mag >= 0 && mag < 1)) {
        return fail(line, Line(line) + "|Γopt| " + InQuotes(NumberText(mag)) +
                              " deve essere almeno 0 e minore di 1.");
    }
    if (!(rn >= 0)) {
        return fail(line, Line(line) + "Rn " + InQuotes(NumberText(rn)) +
                              " è negativa: la resistenza equivalente di rumore non può esserlo.");
    }
    data_.noise.push_back({f, nfMin, mag, rec_[3], rn});
    data_.noiseReferenceOhm = refs_[0];
    return true;
}

// Works on a full record: checks the frequency, converts the parameters to S at one reference and
// appends to the parallel lists. Nothing is stored before the checks have passed.
bool Reader::record(int line) {
    // Reopens the gathering for the next line; the numbers in rec_ stay valid until then.
    recCount_ = 0;
    const double f = rec_[0] * unit_;
    // The product with the unit can overflow even though the word itself was finite.
    if (!(f >= 0) || !std::isfinite(f)) {
        return fail(line, Line(line) + "la frequenza deve essere positiva o nulla e finita.");
    }
    if (noise_) {
        // Strictly rising noise frequencies are what NoiseAt needs for its search and to divide by
        // the distance between two rows.
        if (!data_.noise.empty() && !(f > data_.noise.back().fHz)) {
            return fail(line, Line(line) + "la frequenza di rumore " + MHzText(f) +
                                  " MHz non supera la precedente (" +
                                  MHzText(data_.noise.back().fHz) + " MHz).");
        }
        return noiseRecord(line, f);
    }
    // Reached for one-port and version 2 files, since in a version 1 two-port such a frequency has
    // already switched to noise. Equal frequencies are refused too, as SAt divides by their
    // difference.
    if (!data_.fHz.empty() && !(f > data_.fHz.back())) {
        return fail(line, Line(line) + "la frequenza " + MHzText(f) +
                              " MHz non supera la precedente (" + MHzText(data_.fHz.back()) +
                              " MHz).");
    }
    TwoPortN n{};
    if (data_.ports == 1) {
        n.n11 = value(rec_[1], rec_[2]);
    } else if (matrix_ != Matrix::Full) {
        // One triangle: the other off-diagonal term equals the given one.
        n.n11 = value(rec_[1], rec_[2]);
        n.n21 = value(rec_[3], rec_[4]);
        n.n12 = n.n21;
        n.n22 = value(rec_[5], rec_[6]);
    } else {
        n.n11 = value(rec_[1], rec_[2]);
        n.n21 = value(rec_[3], rec_[4]);
        n.n12 = value(rec_[5], rec_[6]);
        n.n22 = value(rec_[7], rec_[8]);
        // Version 2 may list S12 before S21; swapping here lets the conversions below assume one
        // order.
        if (order_ == Order::N12N21) {
            std::swap(n.n21, n.n12);
        }
    }
    if (data_.ports == 1 && (param_ == Param::H || param_ == Param::G)) {
        return fail(line, Line(line) + "i parametri H e G valgono solo per due porte.");
    }
    // Version 1 gives Y, Z, H and G normalised to R; version 2 in ohm and siemens.
    const bool normalised = version_ == 1;
    TwoPortS s{};
    switch (param_) {
    case Param::S:
        s = {n.n11, n.n21, n.n12, n.n22};
        break;
    case Param::Z:
        // A one-port value already divided by R is converted against 1, a value in ohm against the
        // file's reference.
        s = data_.ports == 1 ? OnePortSFromZ(n.n11, normalised ? 1 : refs_[0])
                             : SFromZ(n, refs_[0], refs_[1], normalised);
        break;
    case Param::Y:
        s = data_.ports == 1 ? OnePortSFromY(n.n11, normalised ? 1 : refs_[0])
                             : SFromY(n, refs_[0], refs_[1], normalised);
        break;
    case Param::H:
        s = SFromH(n, refs_[0], refs_[1], normalised);
        break;
    case Param::G:
        s = SFromG(n, refs_[0], refs_[1], normalised);
        break;
    }
    // The stored data carry a single reference, so ports with different ones are brought to a
    // common 50 ohm; equal references stay as the file has them.
    if (data_.ports == 2 && refs_[0] != refs_[1]) {
        s = Renormalise(s, refs_[0], refs_[1], 50);
    }
    const auto finite = [](Complex c) {
        return std::isfinite(c.real()) && std::isfinite(c.imag());
    };
    // Finite input can still give infinite or undefined S, for example where a conversion's
    // denominator is zero.
    if (!finite(s.s11) || !finite(s.s21) || !finite(s.s12) || !finite(s.s22)) {
        return fail(line, Line(line) + "questi valori non hanno parametri S finiti.");
    }
    if (data_.ports == 1) {
        s.s21 = s.s12 = s.s22 = 0;
    }
    data_.referenceOhm = (data_.ports == 2 && refs_[0] != refs_[1]) ? 50 : refs_[0];
    // The first word is kept once and the last is overwritten with each network record, so after
    // the reading they are the band's two edges.
    if (data_.fHz.empty()) {
        firstFrequency_ = recFrequency_;
    }
    lastFrequency_ = recFrequency_;
    data_.fHz.push_back(f);
    data_.s.push_back(s);
    // Decided at the first frequency alone, so rows has either no entry or one for each frequency.
    // SAt and SAtMHz index it like fHz on that condition.
    if (data_.fHz.size() == 1 && param_ == Param::S && data_.referenceOhm == refs_[0]) {
        data_.rowFormat = format_ == Format::MA   ? NetworkData::PairFormat::MA
                          : format_ == Format::DB ? NetworkData::PairFormat::DB
                                                  : NetworkData::PairFormat::RI;
    }
    if (data_.rowFormat != NetworkData::PairFormat::None) {
        std::array<double, 8> row{rec_[1], rec_[2]};
        if (data_.ports == 2) {
            const bool full = matrix_ == Matrix::Full;
            // Positions within the record of the pairs as the file writes them. A triangle gives
            // one off-diagonal pair at 3, used for both S21 and S12, and S22 then follows at 5
            // instead of 7. The row is stored in the order S11, S21, S12, S22.
            std::size_t s21 = 3, s12 = full ? 5 : 3;
            if (full && order_ == Order::N12N21) {
                std::swap(s21, s12);
            }
            const std::size_t s22 = full ? 7 : 5;
            row = {rec_[1],   rec_[2],       rec_[s21], rec_[s21 + 1],
                   rec_[s12], rec_[s12 + 1], rec_[s22], rec_[s22 + 1]};
        }
        data_.rows.push_back(row);
    }
    return true;
}

// Takes the band's edges from the words of the file instead of from the doubles in Hz, which may
// have been rounded by the unit.
void Reader::setEdges() {
    const auto edge = [this](std::string_view word, double fHz, double& mhz, std::string& text) {
        std::optional<Decimal> d = DecimalOf(word);
        std::optional<double> value;
        if (d) {
            // Moves the decimal point from the file's unit to MHz: "2.4" in GHz is 24 with
            // exponent -1, and adding 9 - 6 = 3 gives 24 with exponent 2, exactly 2400.
            d->exponent += unitExponent_ - 6;
            value = ValueOf(*d);
        }
        // A value below the doubles in MHz is as near the band as its Hz allow.
        mhz = value ? *value : fHz / 1e6;
        text = value ? PlainText(*d) : MHzText(fHz);
    };
    edge(firstFrequency_, data_.fHz.front(), data_.firstMHz, data_.firstMHzText);
    edge(lastFrequency_, data_.fHz.back(), data_.lastMHz, data_.lastMHzText);
}

} // namespace

// Reads the count between s and p of the extension, in either letter case: "amp.s2p" gives 2 and
// "amp.S10P" gives 10. Names that do not fit give 0, which the reader takes as unknown.
int PortsFromName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return 0;
    }
    const std::string_view ext = name.substr(dot + 1);
    if (ext.size() < 3 || Lower(ext.front()) != 's' || Lower(ext.back()) != 'p') {
        return 0;
    }
    int n = 0;
    const auto [ptr, ec] = std::from_chars(ext.data() + 1, ext.data() + ext.size() - 1, n);
    if (ec != std::errc() || ptr != ext.data() + ext.size() - 1 || n <= 0) {
        return 0;
    }
    return n;
}

// The bytes are used in place during the call, so they must stay unchanged until it returns.
ReadOutcome ReadTouchstone(std::string_view bytes, int ports) {
    return Reader(bytes, ports).run();
}

// An empty return means success, and only then is bytes replaced; otherwise the return is the
// message to show.
std::string ReadTouchstoneBytes(const std::string& path, std::string& bytes) {
    // Each a sentence of its own, after the one that names the file.
    FileBytes file = ReadFileBounded(path, MaxFileBytes);
    switch (file.failure) {
    case FileFailure::None:
        bytes = std::move(file.bytes);
        return {};
    case FileFailure::NotRegular:
        return "Non è un file normale.";
    case FileFailure::TooLarge:
        return TooLarge(std::size_t(file.size));
    // Failures to open or read leave the switch and are described from the system's error below.
    case FileFailure::Open:
    case FileFailure::Read:
        break;
    }
    return ErrorSentence(file.error);
}

ReadOutcome ReadTouchstoneFile(const std::string& path) {
    std::string bytes;
    std::string message = ReadTouchstoneBytes(path, bytes);
    if (!message.empty()) {
        ReadOutcome outcome;
        outcome.message = std::move(message);
        return outcome;
    }
    return ReadTouchstone(bytes, PortsFromName(path));
}

namespace {

// Builds the refusal for both lookups. The band is quoted as the file writes it where those texts
// exist, otherwise from the stored Hz.
InterpolationOutcome OutsideTheBand(const NetworkData& data, double fMHz) {
    InterpolationOutcome outcome;
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, fMHz);
    outcome.message = "f = " + std::string(buffer, r.ptr) + " MHz è fuori dalla banda del file";
    if (!data.fHz.empty()) {
        const bool read = !data.firstMHzText.empty();
        outcome.message += ", da " + (read ? data.firstMHzText : MHzText(data.fHz.front())) +
                           " a " + (read ? data.lastMHzText : MHzText(data.fHz.back())) + " MHz";
    }
    outcome.message += ": il programma non estrapola.";
    return outcome;
}

} // namespace

double FrequencyMHz(const NetworkData& data, std::size_t i) {
    const std::vector<double>& f = data.fHz;
    const double mhz = f[i] / 1e6;
    // Inner rows, and data without the written edges, use the plain quotient; the rest concerns
    // the first and last row.
    if (data.firstMHzText.empty() || (i != 0 && i + 1 != f.size())) {
        return mhz;
    }
    // The edge as written, unless rows a few ulps apart would then no longer rise.
    const double edge = i == 0 ? data.firstMHz : data.lastMHz;
    // The edge is compared with the neighbour as this function would return it: an inner row's
    // quotient, or the other written edge when there are just two rows. This keeps the frequencies
    // returned strictly rising.
    const bool rises =
        f.size() == 1 || (i == 0 ? edge < f[1] / 1e6 && (f.size() > 2 || edge < data.lastMHz)
                                 : edge > f[i - 1] / 1e6 && (f.size() > 2 || edge > data.firstMHz));
    return rises ? edge : mhz;
}

// Looks up S by a frequency in MHz, judging the band by the edges as written. A limit typed
// exactly as the message shows it is therefore accepted, even where its product with 1e6 would
// fall just outside the stored Hz.
InterpolationOutcome SAtMHz(const NetworkData& data, double fMHz) {
    const std::vector<double>& f = data.fHz;
    // Data without written edges can be judged only by their Hz.
    if (f.empty() || data.firstMHzText.empty()) {
        return SAt(data, fMHz * 1e6);
    }
    if (!(fMHz >= data.firstMHz && fMHz <= data.lastMHz)) {
        return OutsideTheBand(data, fMHz);
    }
    InterpolationOutcome outcome;
    outcome.ok = true;
    // An edge returns its row directly, without passing through Hz, so it matches exactly and also
    // yields the file's own numbers.
    if (fMHz == data.firstMHz || fMHz == data.lastMHz) {
        const std::size_t i = fMHz == data.firstMHz ? 0 : f.size() - 1;
        outcome.s = data.s[i];
        outcome.row = data.rows.empty() ? nullptr : &data.rows[i];
        return outcome;
    }
    // Inside by the file's own decimals, so inside the rows it read, whatever Hz rounds to.
    return SAt(data, std::clamp(fMHz * 1e6, f.front(), f.back()));
}

InterpolationOutcome SAt(const NetworkData& data, double fHz) {
    InterpolationOutcome outcome;
    const std::vector<double>& f = data.fHz;
    // The negated test refuses NaN too and guarantees that the search below finds a row.
    if (f.empty() || !(fHz >= f.front() && fHz <= f.back())) {
        return OutsideTheBand(data, fHz / 1e6);
    }
    const std::size_t hi = std::size_t(std::lower_bound(f.begin(), f.end(), fHz) - f.begin());
    outcome.ok = true;
    if (f[hi] == fHz) {
        outcome.s = data.s[hi];
        // Points into data, so it holds only while data lives and its rows are not changed. An
        // interpolated result does not set it.
        outcome.row = data.rows.empty() ? nullptr : &data.rows[hi];
        return outcome;
    }
    // Valid because fHz lies above the first row when it is not an exact hit, so hi is at least 1.
    const std::size_t lo = hi - 1;
    const double t = (fHz - f[lo]) / (f[hi] - f[lo]);
    const auto line = [t](double a, double b) {
        const double v = a + (b - a) * t;
        // b - a overflows for values of opposite signs near the largest double; this form does not.
        return std::isfinite(v) ? v : a * (1 - t) + b * t;
    };
    // Real and imaginary parts are interpolated separately, so no jump of the angle at ±180° can
    // disturb the result. Between 0.2 + j0 and 0.4 + j0.4 a quarter of the way gives 0.25 + j0.1.
    const auto mix = [&line](Complex a, Complex b) {
        return Complex(line(a.real(), b.real()), line(a.imag(), b.imag()));
    };
    const TwoPortS& a = data.s[lo];
    const TwoPortS& b = data.s[hi];
    outcome.s = {mix(a.s11, b.s11), mix(a.s21, b.s21), mix(a.s12, b.s12), mix(a.s22, b.s22)};
    return outcome;
}

} // namespace tarvosel
