#pragma once

// A number a user may want to copy: selectable, and said by a screen reader, which in this
// toolkit reads a named label's description rather than its text. Shared by the analysis
// window and its panels.

#include "fieldtext/fieldtext.h" // DisplayedText, CopiedText

#include <QBoxLayout>
#include <QLabel>
#include <QString>
#include <QStringView>
#include <QWidget>

namespace tarvosel {

// The label, its copy ("Copia", Ctrl+C) giving CopiedText of what is selected.
QLabel* CopyableValue(const QString& accessibleName, QWidget* parent);

// The same for lines set again at every step of a drag, placed in `layout`: wrapped at the
// width it is given, whole, and a new text repaints it without laying out the window again
// unless it needs another number of lines.
QLabel* CopyableLines(const QString& accessibleName, QBoxLayout& layout, QWidget* parent);

// Shows DisplayedText(text), and says it to a screen reader.
void SetValueText(QLabel* label, const QString& text);

} // namespace tarvosel
