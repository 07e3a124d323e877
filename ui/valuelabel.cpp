#include "ui/valuelabel.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QObject>
#include <QResizeEvent>
#include <QSize>
#include <QSizePolicy>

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

// Holds one wrapped label without a layout of its own: a new text then only tells the holder
// (a posted request, no layout anywhere), which asks its own layout for room only when the text
// needs another number of lines at the width it has. Each step of a drag repaints the label
// alone; a wrapped label in a layout would lay the whole window out again at every text.
class LinesHolder : public QWidget {
public:
    explicit LinesHolder(QWidget* parent)
        : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void hold(QLabel* label) {
        label_ = label;
        label_->installEventFilter(this);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return label_->heightForWidth(width); }
    QSize sizeHint() const override { return {0, heightForWidth(width())}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest && label_ &&
            heightForWidth(width()) != height()) {
            updateGeometry();
        }
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent* event) override {
        label_->setGeometry(rect());
        QWidget::resizeEvent(event);
    }

    // The holder is shown and hidden with its label, so that a hidden line takes no room.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ &&
            (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
            setVisible(!label_->isHidden());
        }
        return false;
    }

private:
    QLabel* label_ = nullptr;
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

QLabel* CopyableLines(const QString& accessibleName, QBoxLayout& layout, QWidget* parent) {
    auto* holder = new LinesHolder(parent);
    QLabel* label = Prepared(new QLabel(holder), accessibleName);
    holder->hold(label);
    layout.addWidget(holder);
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
