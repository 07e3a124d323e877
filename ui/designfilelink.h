#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace tarvosel {

class AnalysisLink;
class Form1;

// The main window's design files: "Apri progetto…" and "Salva progetto…", Ctrl+O, Ctrl+S and
// Ctrl+Maiusc+S. A file holds what the boxes and the analysis window's inputs hold, as typed;
// opening one puts that back, empties the results and computes nothing.
class DesignFileLink : public QObject {
    Q_OBJECT

public:
    // Adds the two buttons to form, their Tab stops right after tabAfter.
    DesignFileLink(Form1& form, AnalysisLink& analysis, QWidget* tabAfter);

    // The names come from ui/filedialogs' AskOpenPath and AskSavePath (their choosers in tests).
    void open();   // asks for a file and opens it
    void save();   // into the file last opened or saved, else as saveAs()
    void saveAs(); // asks for a new name

    // Opens path; a file that cannot be read or is no design gets a message and changes
    // nothing. Returns whether it was opened.
    bool openPath(const QString& path);
    // Writes the design to path; an error gets a message. Returns whether it was written.
    bool savePath(const QString& path);

private:
    Form1& form_;
    AnalysisLink& analysis_;
    QString path_; // the file last opened or saved; empty before any
};

} // namespace tarvosel
