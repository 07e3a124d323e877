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
#include <QSize>
#include <QSizePolicy>

#include <map>

namespace tarvosel {
namespace {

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

// Its height the toolkit's for as many lines, measured once per count; no width of its own.
class LineLabel : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override { return {0, height(text().count(u'\n') + 1)}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            heights_.clear();
        }
        QLabel::changeEvent(event);
    }

private:
    int height(qsizetype lines) const {
        const auto known = heights_.find(lines);
        if (known != heights_.end()) {
            return known->second;
        }
        const int measured = QLabel::sizeHint().height();
        heights_.emplace(lines, measured);
        return measured;
    }

    mutable std::map<qsizetype, int> heights_;
};

QLabel* Prepared(QLabel* label, const QString& accessibleName) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAccessibleName(accessibleName);
    label->installEventFilter(new CopyFilter(label));
    return label;
}

} // namespace

QLabel* CopyableValue(const QString& accessibleName, QWidget* parent) {
    return Prepared(new QLabel(parent), accessibleName);
}

QLabel* CopyableLines(const QString& accessibleName, QWidget* parent) {
    QLabel* label = Prepared(new LineLabel(parent), accessibleName);
    label->setWordWrap(false);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

void SetValueText(QLabel* label, const QString& text) {
    const QString shown = DisplayedText(text);
    if (shown == label->text()) {
        return; // a new text lays the window out again: the tuner sets these at every step
    }
    label->setText(shown);
    label->setAccessibleDescription(shown);
}

} // namespace tarvosel
