#pragma once

// A number a user may want to copy: selectable, and said by a screen reader, which in this
// toolkit reads a named label's description rather than its text. Shared by the analysis
// window and its panels.

#include "fieldtext/fieldtext.h" // DisplayedText, CopiedText

#include <QLabel>
#include <QString>
#include <QStringView>
#include <QWidget>

namespace tarvosel {

// The label, its copy ("Copia", Ctrl+C) giving CopiedText of what is selected.
QLabel* CopyableValue(const QString& accessibleName, QWidget* parent);

// The same for lines set again at every step of a drag: unwrapped, as wide as its place, and
// as high as its number of lines, so that a new text repaints it without laying out the
// window again.
QLabel* CopyableLines(const QString& accessibleName, QWidget* parent);

// Shows DisplayedText(text), and says it to a screen reader.
void SetValueText(QLabel* label, const QString& text);

} // namespace tarvosel
