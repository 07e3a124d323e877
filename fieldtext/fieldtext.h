#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <functional>

// Everything between a box's text and a number. '.' is the only decimal separator in both
// directions, whatever locale Qt has pushed into the C library.

namespace tarvosel {

// Sets flag to 0, then to 1 after showing emptyMessage (empty text) or badCharactersMessage
// (a character outside 0-9 . e E - +). At most one message per call.
void CheckField(QStringView text, const QString& emptyMessage, const QString& badCharactersMessage,
                qint16& flag);

// The longest leading decimal number, as the nearest double; 0 when there is none. Never fails.
double ReadNumber(QStringView text);

// "00.00E+00": sign, two mantissa digits, '.', two decimals, 'E', signed exponent of 2+ digits.
// Only for finite values.
QString ResultText(double value);

// Plain decimal text that reads back exactly; NumberText(0.0001) == "0.0001".
QString NumberText(double value);

// Modal box with the message, one OK button, no icon, caption "Tarvosel"; returns once closed.
void ShowMessage(const QString& message);

// The seam tests use to watch messages without a nested event loop. Returns the previous
// presenter; an empty function restores the real message box.
using MessagePresenter = std::function<void(const QString& message)>;
MessagePresenter SetMessagePresenter(MessagePresenter presenter);

} // namespace tarvosel
