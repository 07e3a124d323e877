#pragma once

#include "calc/response.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace tarvosel {

// "Tarvosel — analisi": the last match across a band, on a Smith chart, and how touchy and
// where the trimmers are. Non-modal; it follows the main window's matches as they come.
class AnalysisWindow : public QWidget {
    Q_OBJECT

public:
    explicit AnalysisWindow(QWidget* parent = nullptr);
    ~AnalysisWindow() override;

    // The outcome of the last "Calcola C1 e C2" that got as far as the calculation: a design to
    // analyse, or none (no match, no defined result). clicked is false before any such click.
    void showDesign(const std::optional<Design>& design, bool clicked);

private:
    void Refresh();
    void ShowHint(const QString& hint);
    void ApplyRanges();
    void ShowPositions();
    void ShowHover(double fMHz, bool inside);
    void Export(bool netlist);
    void ExportReport();

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace tarvosel
