#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <functional>

// The window's message box and the field check that shows it: the part of the text handling
// that needs Qt Widgets. What a check decides lives in fieldtext/, which needs none.

namespace tarvosel {

// Sets flag to 0, then to 1 after showing the message FieldMessage gives for text. At most one
// message per call.
void CheckField(QStringView text, const QString& emptyMessage, const QString& badCharactersMessage,
                qint16& flag);

// Modal box with the message as plain text, one OK button, no icon, caption "Tarvosel", over
// the active window; returns once closed.
void ShowMessage(const QString& message);

// The seam tests use to watch messages without a nested event loop. Returns the previous
// presenter (empty while the real box was in force); an empty function restores the real box.
using MessagePresenter = std::function<void(const QString& message)>;
MessagePresenter SetMessagePresenter(MessagePresenter presenter);

} // namespace tarvosel
