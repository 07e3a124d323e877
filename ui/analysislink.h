#pragma once

#include "touchstone/stability.h"
#include "ui/analysisreport.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <optional>

class QEvent;
class QWidget;

namespace tarvosel {

class AnalysisWindow;

// Where a window of `wanted` size opens beside the main window's frame `main`, inside `room`
// (the screen's available area): to its right where at least `least` fits there, else to its
// left, else over it; as large as wanted where room allows, never beyond room.
QRect PlaceBeside(const QRect& main, QSize wanted, QSize least, const QRect& room);
// The frame moved by the least amount that brings it inside room (its top left corner where it is
// larger).
QRect KeptInside(QRect frame, const QRect& room);

// The main window's side of the analysis: its "Analisi…" button and the last match. The
// analysis window itself is built only when first asked for, so start-up does not pay for it.
class AnalysisLink : public QObject {
    Q_OBJECT

public:
    // Adds the button to form, its Tab stop right after tabAfter.
    AnalysisLink(QWidget* form, QWidget* tabAfter);
    ~AnalysisLink() override;

    // The outcome of a click that reached the calculation, matched or not.
    void matchingDone(const MatchingOutcome& outcome);

    void open();         // creates or raises the window
    void inputsEdited(); // a box of the main window changed since the last match

    // The analysis window's inputs for a design file; held until the window is first built.
    AnalysisInputs inputs() const;
    void setInputs(const AnalysisInputs& inputs);
    // The design file last opened or saved, which the report names.
    void setDesignFile(const QString& path);

signals:
    // The analysis window's choice of stabiliser, for the main window's transistors.
    void stabilizerChosen(const std::optional<tarvosel::Stabilizer>& stabilizer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* form_;
    std::optional<MatchingOutcome> last_; // none before the first such click
    QPointer<AnalysisWindow> window_;
    AnalysisInputs inputs_; // while there is no window
    QString designPath_;
};

} // namespace tarvosel
