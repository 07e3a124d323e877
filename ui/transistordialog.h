#pragma once

#include "calc/response.h"
#include "designfile/designfile.h"
#include "touchstone/device.h"
#include "touchstone/stability.h"
#include "touchstone/touchstone.h"
#include "ui/chainpanel.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string>

class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tarvosel {

class Form1;

// A transistor read from its file: the name, the bytes as read (for the design file) and the
// data.
struct TransistorFile {
    QString path;
    std::string bytes;
    NetworkData data;
};

// A file as "Applica" put it in force: the file, its termination, the texts it wrote into the
// boxes (RL then XL or CL; Rin then Xin) and the f box's text it took them at.
struct AppliedFile {
    TransistorFile file;
    Termination termination;
    std::array<QString, 2> boxes;
    std::optional<Q1Model> model; // Q1's: the model whose boxes it wrote
    QString fMHz;
};

// What the main window keeps of the transistors' files between openings of the dialog: the
// files the dialog shows (loaded, not yet in force) and those "Applica" put in force.
struct TransistorState {
    std::optional<TransistorFile> q1, q2;
    Termination q1Source, q2Load;
    std::optional<AppliedFile> q1Applied, q2Applied;
    // A resistor made part of the device in force at its side (the design's "stabilizer").
    std::optional<Stabilizer> stabilizer;
    // The last match's network, for the source impedance the interstage gives Q2's noise.
    std::optional<Design> matched;
};

// Reads a file for one side; the message is Italian and names the file.
struct LoadOutcome {
    bool ok = false;
    QString message;
};
LoadOutcome LoadTransistorFile(const QString& path, std::optional<TransistorFile>& into);

// "Transistori da file…": picks a file for Q1, Q2 or both, shows each at the main window's f
// with its termination and its stability, and "Applica" fills the boxes.
class TransistorDialog : public QDialog {
    Q_OBJECT

public:
    TransistorDialog(Form1& form, TransistorState& state, QWidget* parent = nullptr);

    // What the file buttons do once a name is chosen; false after the message was shown.
    bool loadFile(DeviceSide side, const QString& path);
    void setConjugate(DeviceSide side, bool conjugate);
    // A termination of R + jX ohm typed in the boxes beside the choice; false after the message.
    bool setImpedance(DeviceSide side, const QString& R, const QString& X);
    void apply();
    void refresh(); // after f, the model or Ls changed in the main window

    QString reportText(DeviceSide side) const;
    bool conjugateOffered(DeviceSide side) const;

protected:
    bool event(QEvent* event) override; // back in front: f, the model or Ls may have changed

private:
    struct Side {
        QLabel* file = nullptr;
        QComboBox* termination = nullptr;
        QWidget* typed = nullptr; // R + jX, shown for a typed termination
        QLineEdit* r = nullptr;   // its R and X, in ohm
        QLineEdit* x = nullptr;
        QLabel* notice = nullptr; // the conjugate asked for where it does not exist
        QLabel* report = nullptr;
        std::optional<DeviceAtF> at;
        bool conjugateWanted = false;
        bool typedWanted = false; // R + jX chosen, 50 ohm typed included
    };
    Side& side(DeviceSide s) { return s == DeviceSide::Q1Output ? q1_ : q2_; }
    const Side& side(DeviceSide s) const { return s == DeviceSide::Q1Output ? q1_ : q2_; }
    void pickFile(DeviceSide side);
    QWidget* buildSide(DeviceSide side);
    void fitTexts();
    // The source impedance the design gives the device's noise: Q1's termination, or what the
    // last match's interstage presents to Q2 at this f; none where there is none.
    std::optional<Complex> noiseSource(DeviceSide side) const;

    Form1& form_;
    TransistorState& state_;
    QLabel* frequency_ = nullptr;
    Side q1_, q2_;
    std::optional<double> fMHz_;
    bool updating_ = false;
};

// The main window's side: its button and the state the dialog edits.
class TransistorLink : public QObject {
    Q_OBJECT

public:
    TransistorLink(Form1& form, QWidget* tabAfter);
    ~TransistorLink() override;
    const TransistorState& state() const { return state_; }
    TransistorState& state() { return state_; }
    void open();
    TransistorDialog* dialog() const { return dialog_; }
    // What the chain takes from the files in force at fMHz.
    ChainInputs chainInputs(double fMHz) const;

private:
    Form1& form_;
    TransistorState state_;
    QPointer<TransistorDialog> dialog_;
};

// The design file's side: the files in use (their names, a copy of their bytes, the
// terminations) into a design's texts, and back. ReadTransistors checks a design's copies
// before anything changes: an Italian message, or empty; TakeTransistors then puts them in
// force, the boxes already holding the design's texts.
void PutTransistors(const Form1& form, const TransistorState& state, DesignTexts& design);
QString ReadTransistors(const DesignTexts& design, TransistorState& into);
void TakeTransistors(const Form1& form, const DesignTexts& design, TransistorState& read,
                     TransistorState& state);

// Q1's (Q2's) file in force: the one applied while the boxes still hold what "Applica" wrote
// from it; none otherwise.
const AppliedFile* Q1FromFile(const Form1& form, const TransistorState& state);
const AppliedFile* Q2FromFile(const Form1& form, const TransistorState& state);
// Whether the f box still holds the frequency the file was applied at.
bool AppliedAtF(const Form1& form, const AppliedFile& applied);

// The design with Q1's output and Q2's input at every frequency from their files, each only
// while the boxes still hold what "Applica" wrote from it at the f in the box, the terminations
// at design.f.
Design WithFileImpedances(Design design, const Form1& form, const TransistorState& state);
// Why a file in force is not used across the band: f changed since "Applica" (empty: none).
// The network a match hands the analysis: the files' impedances across the band, with the
// stabiliser in its device and C1, C2 matched again to it there (the main window's own results
// stay as they are).
Design AsBuiltNetwork(const Design& matched, const Form1& form, const TransistorState& state);

QStringList FileNotes(const Form1& form, const TransistorState& state);

} // namespace tarvosel
