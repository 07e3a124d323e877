#include "fieldtext.h"
#include "messagebox/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// What the box looked like while it was open.
struct SeenBox {
    bool seen = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::Information;
    Qt::TextFormat format = Qt::AutoText;
    QList<QMessageBox::StandardButton> buttons;
    QWidget* parent = nullptr;
    bool modal = false;
};

TEST(ShowMessage, WaitsOnAModalBoxWithOneOkButton) {
    // An empty presenter brings the real box back, whatever was in force before.
    const tarvosel::MessagePresenter previous = tarvosel::SetMessagePresenter({});

    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Polls for the box from inside its own event loop, notes what it shows and presses OK;
    // gives up after a while so that a box that never closes fails instead of hanging.
    SeenBox box;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (shown == nullptr) {
            if (elapsed.hasExpired(10000) && QApplication::activeModalWidget() != nullptr) {
                QApplication::activeModalWidget()->close();
            }
            return;
        }
        box.seen = true;
        box.text = shown->text();
        box.title = shown->windowTitle();
        box.icon = shown->icon();
        box.format = shown->textFormat();
        for (QAbstractButton* button : shown->buttons()) {
            box.buttons.append(shown->standardButton(button));
        }
        box.parent = shown->parentWidget();
        box.modal = shown->isModal();
        poll.stop();
        shown->button(QMessageBox::Ok)->click();
    });
    poll.start(10);

    const QString message = QStringLiteral("Hai dimenticato di scrivere <RL>");
    tarvosel::ShowMessage(message);
    const bool closedBeforeReturn = box.seen;
    poll.stop();
    tarvosel::SetMessagePresenter(previous);

    ASSERT_TRUE(closedBeforeReturn) << "ShowMessage returned before its box was closed";
    EXPECT_EQ(box.text, message);
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_EQ(box.title, "Tarvosel");
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    EXPECT_EQ(box.parent, &window);
    EXPECT_TRUE(box.modal);
}

} // namespace
