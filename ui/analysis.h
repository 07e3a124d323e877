#pragma once

#include "calc/response.h"

#include <QString>
#include <QWidget>

#include <functional>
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

    // Where an export asks for its file name; an empty answer means the user gave up. Tests
    // answer in place of the dialog. Returns the previous chooser; empty restores the dialog.
    using SavePathChooser = std::function<QString(QWidget* parent, const QString& caption,
                                                  const QString& suggested, const QString& filter)>;
    static SavePathChooser SetSavePathChooser(SavePathChooser chooser);

private:
    void Refresh();
    void ShowHint(const QString& hint);
    void ApplyRanges();
    void ShowPositions();
    void ShowHover(double fMHz, bool inside);
    void Export(bool netlist);

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace tarvosel
