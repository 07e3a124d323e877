// What a message shows of text from outside: every character that shows as itself, every one
// that would not as its code, and a cut that never splits a character.

#include "quoting/quoting.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvosel {
namespace {

struct QuotingCase {
    const char* name;
    // Held as a std::string with its own length, so that a zero byte can stand inside: the
    // ControlBytes row passes 6 for that reason, as a plain literal would end at its first byte.
    std::string text;
    // Counts characters of the text, neither its bytes nor what is shown: with a limit of 2, three
    // control bytes give two codes, eight characters on screen, and then the ellipsis.
    std::size_t characters;
    std::string shown;
};

class Quoting : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(Quoting, ShowsWhatWouldNotShow) {
    EXPECT_EQ(VisibleText(GetParam().text, GetParam().characters), GetParam().shown);
}

// Repeats a string and not a char, because é takes two bytes in UTF-8 and 𝄞 four.
std::string Times(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += text;
    }
    return out;
}

// The ZeroWidthSpace literal is split because a hex escape would take the b after it as one more
// digit. Names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Texts, Quoting,
    ::testing::Values(QuotingCase{"Plain", "MHz 0,5 Ω", 40, "MHz 0,5 Ω"},
                      QuotingCase{"CutBetweenCharacters", Times("é", 41), 40, Times("é", 40) + "…"},
                      QuotingCase{"CutAfterFourBytes", Times("𝄞", 3), 2, "𝄞𝄞…"},
                      QuotingCase{"ControlBytes", std::string("\x00\x01\x08\tPK", 6), 40,
                                  "\\x00\\x01\\x08\\x09PK"},
                      QuotingCase{"Delete", "a\x7f", 40, "a\\x7F"},
                      QuotingCase{"NotUtf8", "\xff\xc3(", 40, "\\xFF\\xC3("},
                      QuotingCase{"Overlong", "\xc0\xaf", 40, "\\xC0\\xAF"},
                      QuotingCase{"Surrogate", "\xed\xa0\x80", 40, "\\xED\\xA0\\x80"},
                      QuotingCase{"TruncatedAtTheEnd", "x\xe2\x82", 40, "x\\xE2\\x82"},
                      QuotingCase{"ByteOrderMark", "\xef\xbb\xbfmodel", 40, "U+FEFFmodel"},
                      QuotingCase{"ZeroWidthSpace",
                                  "a\xe2\x80\x8b"
                                  "b",
                                  40, "aU+200Bb"},
                      QuotingCase{"C1Control", "\xc2\x85", 40, "\\x85"},
                      QuotingCase{"CodesCountAsOneCharacter", "\x01\x02\x03", 2, "\\x01\\x02…"}),
    [](const ::testing::TestParamInfo<QuotingCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace tarvosel
