#pragma once

#include "calc/circuit.h"
#include "calc/response.h"
#include "ui/analysisreport.h"
#include "ui/controls.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace tarvosel {

// The program's only window. Its controls are built from one table (controls.cpp), keyed by
// Control; each widget's object name is its row's name (Text9, Label31, Command2 ...).
class AnalysisLink;
class DesignFileLink;
struct MatchingOutcome;
class TransistorLink;

class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // What the two commands may do to the window.
    QString boxText(Control box) const;                     // any of the 12 text boxes
    void setBoxText(Control box, const QString& text);      // replaces the whole text
    void setCaption(Control label, const QString& caption); // the six results
    std::optional<Q1Model> q1Model() const; // from the option group; empty if neither is set
    void setQ1Model(Q1Model model);         // as a click on its option would
    // Opens a design file as "Apri progetto…" would, without asking; false when refused.
    bool openDesignFile(const QString& path);
    qint16& fieldRejected() { return fieldRejected_; }
    // The matching command's outcome once it has reached the calculation, for the analysis.
    void matchingDone(const MatchingOutcome& outcome);
    // The transistors' files behind "Transistori da file…".
    TransistorLink& transistors() const { return *transistors_; }

private:
    void startUp();
    void applyModel(Q1Model model);
    void runSizing();
    void runMatching();
    void clearAll();
    void exitProgram();

    QWidget* control(Control key) const;

    qint16 fieldRejected_ = 0; // FieldRejected: set by the field check of either command
    struct Widgets;
    std::unique_ptr<Widgets> widgets_;
    AnalysisLink* analysis_ = nullptr;
    TransistorLink* transistors_ = nullptr;
    DesignFileLink* designFiles_ = nullptr;
    std::optional<MatchingOutcome> lastMatch_; // as the command gave it, for a new stabiliser
};

} // namespace tarvosel
