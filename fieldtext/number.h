#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// A box's text and the number it writes, in plain C++ for the readers that link no Qt: the
// same rule on UTF-8 and on UTF-16 text, so that a text refused or read by the window is
// refused or read alike by the command line. '.' is the only decimal separator.

namespace tarvosel {

// Whether every code unit is one of 0-9 . e E - + (an empty text has none to refuse). Any
// other character, non-ASCII ones in either encoding too, refuses the text.
bool HasOnlyNumberCharacters(std::string_view text);
bool HasOnlyNumberCharacters(std::u16string_view text);

// The longest leading decimal number, as the nearest double; 0 when there is none (the main
// window's ReadNumber). Beyond the doubles' range the value rounds as IEEE does.
double ReadLeadingNumber(std::string_view text);
double ReadLeadingNumber(std::u16string_view text);

// The number the whole text writes (an optional sign, digits with at most one '.', an optional
// exponent), or none where only a part of it reads as one ("5-3", "1.2.3", "e", "+-1"). Too
// large for a double reads as an infinity, too small as a zero.
std::optional<double> ReadWholeNumber(std::string_view text);
std::optional<double> ReadWholeNumber(std::u16string_view text);

// The main window's four-digit result text (ResultText's characters), all ASCII, into text (room
// for ResultTextCapacity); returns how many. For a program that writes them out without a QString.
inline constexpr std::size_t ResultTextCapacity = 16;
std::size_t WriteResultText(double value, char* text);

// Both texts of a result from one conversion, for a program that writes both: into shortest
// (room for ShortestTextCapacity) std::to_chars's shortest plain text, the one that reads back
// to the same double; into text WriteResultText's. WriteResultText is this function, so the
// window's texts come from the same digits.
inline constexpr std::size_t ShortestTextCapacity = 32;
struct NumberTextSizes {
    std::size_t shortest = 0;
    std::size_t result = 0;
};
NumberTextSizes WriteNumberTexts(double value, char* shortest, char* text);

// What a value shown as its four-digit result text reads back to: the trimmer a designer sets
// from the main window's box.
double FourDigitsValue(double value);

} // namespace tarvosel
