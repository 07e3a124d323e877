#pragma once

#include "circuit.h"
#include "response.h"

#include <QString>
#include <QStringView>
#include <QWidget>

#include <memory>
#include <optional>

namespace tarvosel {

// The program's only window. Its controls are built from one table (controls.cpp) and are
// found by their names: Text1..Text15, Label1..Label67, Command1..4, Option1/2, Shape1/2, Image1.
class AnalysisLink;

class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // What the two commands may do to the window, by control name.
    QString boxText(QStringView box) const;                     // any of the 12 text boxes
    void setBoxText(QStringView box, const QString& text);      // replaces the whole text
    void setCaption(QStringView label, const QString& caption); // Label31..Label36
    std::optional<Q1Model> q1Model() const; // from Option1/Option2; empty if neither is set
    qint16& fieldRejected() { return FieldRejected; }
    // The matching command's outcome once it has reached the calculation, for the analysis.
    void matchingDone(std::optional<Design> design);

private:
    void Form1Load();
    void Option1Click();
    void Option2Click();
    void Command1Click();
    void Command2Click();
    void Command3Click();
    void Command4Click();

    void ApplyModel(Q1Model model);
    QWidget* control(QStringView name) const;

    qint16 FieldRejected = 0;
    struct Controls;
    std::unique_ptr<Controls> controls_;
    AnalysisLink* analysis_ = nullptr;
};

} // namespace tarvosel
