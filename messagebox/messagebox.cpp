#include "messagebox/messagebox.h"

#include "fieldtext/fieldtext.h"

#include "appframe/identity.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

namespace tarvosel {

namespace {

// Empty while the real box is in force. Only the window's thread ever touches it.
MessagePresenter& Presenter() {
    static MessagePresenter presenter;
    return presenter;
}

} // namespace

void CheckField(QStringView text, const QString& emptyMessage, const QString& badCharactersMessage,
                qint16& flag) {
    flag = 0;
    if (const QString* message = FieldMessage(text, emptyMessage, badCharactersMessage)) {
        ShowMessage(*message);
        flag = 1;
    }
}

void ShowMessage(const QString& message) {
    // A copy, so that a presenter may replace itself while it runs.
    if (const MessagePresenter presenter = Presenter()) {
        presenter(message);
        return;
    }
    // Over the active window, so that the box centres on the program's window.
    QMessageBox box(QMessageBox::NoIcon, ApplicationCaption.toString(), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    // The messages are plain sentences; nothing in them is markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

MessagePresenter SetMessagePresenter(MessagePresenter presenter) {
    return std::exchange(Presenter(), std::move(presenter));
}

} // namespace tarvosel
