/*
 * Adds the analysis button to the main form and keeps what its window needs: the last match, the
 * inputs and the design path. The window is built on the first click; until then these are only
 * stored, and from then on they are also passed to it as they arrive. Texts the window sends back
 * go into the form's line edits. The free functions at the end choose where a new window opens.
 */
#include "ui/analysislink.h"

#include "ui/analysis.h"
#include "ui/commands.h"
#include "ui/controls.h"

#include <QEvent>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace tarvosel {

AnalysisLink::AnalysisLink(QWidget* form, QWidget* tabAfter)
    : QObject(form)
    , form_(form) {
    // In the style of the commands beside it.
    auto* button = new QPushButton(AnalysisButtonText.toString(), form);
    button->setObjectName(AnalysisButtonName.toString());
    button->setGeometry(InPixels(AnalysisButtonFrame));
    button->setFont(FaceFont(Face::Bold));
    // In a dialog, an auto-default button could be pressed by Enter typed in a box.
    button->setAutoDefault(false);
    button->setDefault(false);
    QWidget::setTabOrder(tabAfter, button);
    connect(button, &QPushButton::clicked, this, &AnalysisLink::open);
    // The program ends with its main window; an analysis window left open must not keep it.
    form->installEventFilter(this);
}

AnalysisLink::~AnalysisLink() {
    // The window has no parent to delete it. The QPointer is null if it has already gone, and
    // deleting null does nothing.
    delete window_;
}

void AnalysisLink::matchingDone(const MatchingOutcome& outcome) {
    // Kept even without a window, since open() shows it in a new one.
    last_ = outcome;
    if (window_) {
        window_->showMatching(last_);
    }
}

void AnalysisLink::inputsEdited() {
    if (window_) {
        window_->markOutOfDate();
    }
}

void AnalysisLink::open() {
    if (!window_) {
        window_ = new AnalysisWindow;
        window_->setAttribute(Qt::WA_QuitOnClose, false);
        window_->setInputs(inputs_);
        connect(window_, &AnalysisWindow::boxTextsApplied, this,
                [this](const std::vector<std::pair<Input, QString>>& texts) {
                    for (const auto& [input, text] : texts) {
                        const QString name = RowOf(BoxOf(input)).name.toString();
                        // Boxes are found by object name; a text whose box is not in the form is
                        // skipped.
                        if (auto* box = form_->findChild<QLineEdit*>(name)) {
                            box->setText(text);
                        }
                    }
                });
        connect(window_, &AnalysisWindow::stabilizerChosen, this, &AnalysisLink::stabilizerChosen);
        window_->setDesignFile(designPath_);
        window_->showMatching(last_);
        // Beside the main window where the panels fit whole across, over it where they do not
        // (a narrow strip beside it would scroll every figure sideways); never beyond the screen.
        if (const QScreen* screen = form_->screen()) {
            // Runs only for a newly built window, so later clicks leave it where the user moved
            // it.
            const QSize panels = window_->panelsSize();
            const QRect place =
                PlaceBeside(form_->frameGeometry(), window_->size().expandedTo(panels), panels,
                            screen->availableGeometry());
            window_->resize(place.size());
            window_->move(place.topLeft());
        }
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

QRect PlaceBeside(const QRect& main, QSize wanted, QSize least, const QRect& room) {
    constexpr int Gap = 8;
    const QSize size = wanted.boundedTo(room.size());
    // QRect::right() is the last column inside. With room ending at 1919 and main at 899, 1012
    // columns remain after the gap; a window wanting 1200 with least 900 gets 1012, from 908 to
    // 1919.
    const int rightRoom = room.right() - main.right() - Gap;
    const int leftRoom = main.left() - room.left() - Gap;
    QRect place(QPoint(0, std::max(room.top(), main.top())), size);
    if (rightRoom >= least.width()) {
        place.setWidth(std::min(size.width(), rightRoom));
        place.moveLeft(main.right() + 1 + Gap);
    } else if (leftRoom >= least.width()) {
        place.setWidth(std::min(size.width(), leftRoom));
        place.moveRight(main.left() - 1 - Gap);
    } else {
        place.moveLeft(main.left() + 40); // over it, a little aside so that both show
        place.moveTop(main.top() + 40);
    }
    return KeptInside(place, room);
}

QRect KeptInside(QRect frame, const QRect& room) {
    frame.moveRight(std::min(frame.right(), room.right()));
    frame.moveBottom(std::min(frame.bottom(), room.bottom()));
    // Done last so that left and top win: a frame 1000 wide in a room from 0 to 799 is first moved
    // to -200, then back to 0, overhanging on the right.
    frame.moveTopLeft(
        QPoint(std::max(frame.left(), room.left()), std::max(frame.top(), room.top())));
    return frame;
}

AnalysisInputs AnalysisLink::inputs() const {
    // Once built, the window holds the current values; inputs_ may be older.
    return window_ ? window_->inputs() : inputs_;
}

void AnalysisLink::setInputs(const AnalysisInputs& inputs) {
    inputs_ = inputs;
    if (window_) {
        window_->setInputs(inputs);
    }
}

void AnalysisLink::setDesignFile(const QString& path) {
    designPath_ = path;
    if (window_) {
        window_->setDesignFile(path);
    }
}

bool AnalysisLink::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_ && event->type() == QEvent::Close && window_) {
        window_->close();
    }
    // The event is not consumed here, so the form still handles its own close.
    return QObject::eventFilter(watched, event);
}

} // namespace tarvosel
