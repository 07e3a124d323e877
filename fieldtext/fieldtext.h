#pragma once

#include "fieldtext/number.h"

#include <QString>
#include <QStringView>

#include <cstddef>

// Everything between a box's text and a number. '.' is the only decimal separator in both
// directions, whatever locale Qt has pushed into the C library.

namespace tarvosel {

// The message a box's text earns: emptyMessage for an empty text, badCharactersMessage for a
// character outside 0-9 . e E - +, none (nullptr) for a text that passes. Characters are
// compared by their UTF-16 code units, so any non-ASCII character (surrogate pairs too) is
// rejected. The pointer is one of the two arguments.
const QString* FieldMessage(QStringView text, const QString& emptyMessage,
                            const QString& badCharactersMessage);

// The longest leading decimal number, as the nearest double; 0 when there is none. Never fails.
// An exponent mark without digits ends the number ("1e+" reads as 1); a second sign ends it
// before it starts ("+-1" reads as 0). Beyond the range of a double the value rounds as IEEE
// does: a signed infinity on overflow, a subnormal or a signed zero on underflow. Any text is
// read this way, also one that CheckField rejects (" 5" reads as 0, "5 " as 5).
double ReadNumber(QStringView text);

// "00.00E+00": sign, two mantissa digits, '.', two decimals, 'E', signed exponent of 2+ digits.
// The mantissa lies in [10, 100) and is rounded to nearest (ties to even) from the exact binary
// value: 470 -> "47.00E+01", 99.996 -> "10.00E+01". Zero, also -0, gives "00.00E+00". Reading
// the text back gives the value rounded to four significant digits; for |value| >= 1.7975e308
// that is "17.98E+307", beyond the largest double, so it reads back as an infinity.
// Only for finite values: a non-finite one asserts in a debug build and otherwise gives
// "inf", "-inf" or "nan", texts that CheckField rejects, so they never pass for a number.
QString ResultText(double value);

// The shortest plain decimal text (no exponent) that reads back exactly; NumberText(0.0001) ==
// "0.0001", NumberText(-0.0) == "-0". Non-finite values give "inf", "-inf" or "nan".
QString NumberText(double value);

// A text as printed: each minus of a number (a '-' before a digit or a point, not after a
// digit or a letter, so not an exponent's) as the minus sign U+2212.
QString DisplayedText(QStringView text);

// What a copy of a shown text gives: the minus signs back to '-', so that a number pasted into
// a box reads as the box reads numbers.
QString CopiedText(QStringView text);

} // namespace tarvosel
