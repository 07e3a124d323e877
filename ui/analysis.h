#pragma once

#include "calc/response.h"
#include "fieldtext/inputs.h"
#include "plot/figures.h"
#include "ui/analysisreport.h"
#include "ui/chainpanel.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QGridLayout;

namespace tarvosel {

// "Tarvosel — analisi": the last match across a band, on a Smith chart, and how touchy and
// where the trimmers are. Non-modal; it follows the main window's matches as they come.
//
// A panel of its own file joins the window through one line in addExtraPanels():
// `QWidget* BuildXxxPanel(QWidget* parent, AnalysisWindow& window)`, which follows the window
// through its signals.
class AnalysisWindow : public QWidget {
    Q_OBJECT

public:
    explicit AnalysisWindow(QWidget* parent = nullptr);
    ~AnalysisWindow() override;

    // The outcome of the last "Calcola C1 e C2" that got as far as the calculation, matched or
    // not (the second root may still match); none before any such click.
    void showMatching(const std::optional<MatchingOutcome>& outcome);

    // An input of the design changed after the last analysis: every view says it is out of
    // date until the next match (panels hear it through outOfDate).
    void markOutOfDate();
    bool isOutOfDate() const;

    // What the panels take from the window's analysis: the design shown (none before a match),
    // the band its figures cover (MHz) and the files the main window handed over.
    const std::optional<Design>& shownDesign() const;
    const AnalysisReport& report() const; // what the figures and texts show
    // The one evaluation the report renders; none before a design is shown.
    std::shared_ptr<const DesignRecord> evaluation() const;
    // What the panel of real parts asks of every evaluation from now on: the lossy network at f
    // (non-ideal q) and the standard values (a series) of the main window's match, with the
    // chokes' resonances; the evaluation shown takes them at once.
    void setPartsFigures(const PartQ& q, const SelfResonance& srf, std::optional<ESeries> series);
    std::pair<double, double> band() const;
    double mapSpan() const; // the map's excursion around C1 and C2, as a fraction
    // The choices the analysis shown is made with, and whether a root is offered.
    ReportChoices reportChoices() const;
    bool offersRoot(Root root) const;
    ChainInputs chainInputs() const;

    // The losses of the parts every figure takes (all 0: ideal parts, the faint curves beside
    // them otherwise); the panel of real parts sets them.
    void setLosses(const PartQ& losses);
    // The chokes' self-resonances, taken by every figure as the losses are.
    void setSelfResonance(const SelfResonance& srf);
    // The trimmers' ranges as last applied, none where not given.
    std::array<std::optional<TrimmerRange>, 2> trimmerRanges() const;

    // The inputs a design file keeps: the two spans, the four range boxes, the real parts and
    // the yield's boxes. Setting them puts them in force as if typed and applied: the Q, the
    // figures' choice and the travel.
    AnalysisInputs inputs() const;
    void setInputs(const AnalysisInputs& inputs);

    // The design file the inputs were last opened from or saved to, for the report; empty when
    // never saved.
    void setDesignFile(const QString& path);
    // The report as "Esporta rapporto PDF…" writes it.
    QByteArray reportPdf() const;
    // The least size at which the panels show whole across, scrolling only up and down.
    QSize panelsSize() const;

signals:
    void outOfDate();
    // The analysis shown changed: a new design, the other root, another span.
    void analysed();
    // A travel box typed into, applied or not.
    void travelEdited();
    // Every design the window comes to analyse (a new click, the other root), or none; panels
    // built elsewhere follow it.
    void designShown(const std::optional<tarvosel::Design>& design);
    // The trimmers' ranges as last applied from their boxes, none where a pair is empty.
    // The losses every figure now takes, as setLosses gave them.
    void lossesSet(const tarvosel::PartQ& losses);
    void rangesApplied(const std::optional<tarvosel::TrimmerRange>& c1,
                       const std::optional<tarvosel::TrimmerRange>& c2);
    // Texts a panel puts into the main window's boxes, as typing them would (the tuner's
    // "Applica al progetto"); whoever holds the main window writes them.
    void boxTextsApplied(const std::vector<std::pair<tarvosel::Input, QString>>& texts);
    // A resistor to make part of a device (the stability panel's "Applica"), or none ("Togli");
    // whoever holds the transistors takes it and hands the match over again.
    void stabilizerChosen(const std::optional<tarvosel::Stabilizer>& stabilizer);

private:
    // Each builder lays its panel into the content grid from the next free row on.
    using PanelBuilder = void (AnalysisWindow::*)(QGridLayout* grid);
    static const std::array<PanelBuilder, 8> Panels;
    void buildMatchPanel(QGridLayout* grid);
    void buildBandPanel(QGridLayout* grid);
    void buildSmithPanel(QGridLayout* grid);
    void buildReadoutRows(QGridLayout* grid);
    void buildMapPanel(QGridLayout* grid);
    void buildTrimmerPanel(QGridLayout* grid);
    void buildExportPanel(QGridLayout* grid);
    void addExtraPanels(QGridLayout* grid);

    void rebuild();
    void analyseChosenRoot();
    void refresh();
    void refreshViews();
    void showHint(const QString& hint);
    void showUndefined(const QString& message);
    void showFigures(bool shown);
    void showBands();
    void showSmithChart();
    void showMap();
    void applyRanges(bool quiet = false); // quiet: a design being opened, no message
    void showPositions();
    void showHover(double fMHz, bool inside);
    void showSmithHover(const plot::SmithReadout& readout);
    void showMapHover(const plot::MapReadout& readout);
    void pickFrequency(double fMHz);
    void showMarker();
    void exportFile(std::size_t row); // a row of the export table

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace tarvosel
