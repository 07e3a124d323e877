#pragma once

// A number a user may want to copy: selectable, and said by a screen reader, which in this
// toolkit reads a named label's description rather than its text. Shared by the analysis
// window and its panels.

#include <QLabel>
#include <QString>
#include <QWidget>

namespace tarvosel {

inline QLabel* CopyableValue(const QString& accessibleName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAccessibleName(accessibleName);
    return label;
}

inline void SetValueText(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleDescription(text);
}

} // namespace tarvosel
