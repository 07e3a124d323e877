#pragma once

#include "calc/response.h"
#include "calc/yield.h"
#include "ui/analysisreport.h"
#include "ui/reportsections.h"

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

namespace tarvosel {

class AnalysisWindow;

// "Resa": the share of boards that the trimmers, within their travel, tune to a target, with
// the parts spread as the boxes say. The boards are drawn and solved off the GUI thread on
// every core; past 0.3 s a progress bar and "Annulla" appear, and cancelling keeps the last
// complete result.
class YieldPanel : public QWidget, public ReportSource {
    Q_OBJECT

public:
    // The boards spread around the window's record (evaluation()), of the design it shows; a
    // run reads the travel as the window's boxes hold it then, applied or not.
    YieldPanel(QWidget* parent, AnalysisWindow& window);
    ~YieldPanel() override; // cancels a run and waits for it

    // The boxes as a design file keeps them, and back into the boxes (nothing is computed).
    using Texts = YieldTexts;
    Texts texts() const;
    void setTexts(const Texts& texts);

    // An input changed after the result shown: it stays, said to be out of date.
    void markOutOfDate();
    bool isOutOfDate() const;

    // The last complete result, if any.
    const std::optional<YieldResult>& result() const;
    bool running() const;

    // The boxes read and checked, then a run; a message for the first bad box.
    void run();
    void cancel();

    // The spreads and settings of the result shown, the result, the histograms.
    ReportPart reportPart() const override;

signals:
    // A run ended: done (the result shown), cancelled or refused.
    void runEnded();

private:
    // A new design shown: a run cancelled, the result cleared, which belonged to the old one.
    void designChanged();
    void poll();
    void finish();
    void showResult();
    void showActive();

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// "97.3 ± 0.16 %": a share and its standard error, to the two significant digits of the error
// and the share to the same place; a share with no error (every board or none) says what the
// boards bound instead (at 95 %, by the rule of three).
QString ShareWithError(double fraction, double standardError, std::int64_t boards);

// The result as the panel states it: the yield, the classes (the tunable ones split into those
// tuned with their match inside the travel and those tuned at an end of it) and the ranking.
struct YieldResultTexts {
    QString fraction, classes, ranking;
};
YieldResultTexts YieldTextsOf(const YieldResult& result, const YieldInput& input);

// The names of the histograms' layers, in BinLayer order.
extern const std::array<QString, BinLayerCount> BinLayerNames;

// The panel as the analysis window adds it: it follows the window's design and ranges.
QWidget* BuildYieldPanel(QWidget* parent, AnalysisWindow& window);

} // namespace tarvosel
