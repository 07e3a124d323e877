#include "ui/valuelabel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QObject>

namespace tarvosel {
namespace {

constexpr char16_t MinusSign = 0x2212;

// Copies of a value label go through CopiedText, by the keyboard and by the context menu.
class CopyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* label = qobject_cast<QLabel*>(watched);
        if (!label) {
            return false;
        }
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Copy) && label->hasSelectedText()) {
                if (event->type() == QEvent::KeyPress) {
                    copy(label);
                }
                event->accept();
                return true;
            }
        }
        if (event->type() == QEvent::ContextMenu) {
            QMenu menu(label);
            QAction* copyAction = menu.addAction(QStringLiteral("Copia"));
            copyAction->setEnabled(label->hasSelectedText());
            QAction* all = menu.addAction(QStringLiteral("Copia tutto"));
            QAction* chosen = menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos());
            if (chosen == copyAction) {
                copy(label);
            } else if (chosen == all) {
                QApplication::clipboard()->setText(CopiedText(label->text()));
            }
            return true;
        }
        return false;
    }

private:
    static void copy(const QLabel* label) {
        QApplication::clipboard()->setText(CopiedText(label->selectedText()));
    }
};

} // namespace

QLabel* CopyableValue(const QString& accessibleName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAccessibleName(accessibleName);
    label->installEventFilter(new CopyFilter(label));
    return label;
}

void SetValueText(QLabel* label, const QString& text) {
    const QString shown = DisplayedText(text);
    label->setText(shown);
    label->setAccessibleDescription(shown);
}

QString DisplayedText(QStringView text) {
    QString out = text.toString();
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] != u'-' || i + 1 >= out.size()) {
            continue;
        }
        const QChar next = out[i + 1];
        if (!next.isDigit() && next != u'.') {
            continue;
        }
        // An exponent's sign stays as the main window writes it ("48.45E-01").
        const QChar before = i > 0 ? out[i - 1] : QChar(u' ');
        if (!before.isLetterOrNumber()) {
            out[i] = QChar(MinusSign);
        }
    }
    return out;
}

QString CopiedText(QStringView text) {
    QString out = text.toString();
    out.replace(QChar(MinusSign), QLatin1Char('-'));
    return out;
}

} // namespace tarvosel
