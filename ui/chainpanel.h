#pragma once

#include "calc/response.h"
#include "touchstone/device.h"
#include "touchstone/touchstone.h"

#include <QString>

#include <functional>

class QWidget;

namespace tarvosel {

// What the chain needs from the transistors' files, as the main window has them now: each file
// only while the boxes still hold what "Applica" wrote from it, and the terminations at f.
struct ChainInputs {
    const NetworkData* q1 = nullptr;
    const NetworkData* q2 = nullptr;
    QString q1Name, q2Name;
    Complex gammaSource{0, 0}, gammaLoad{0, 0}; // at 50 ohm
    Termination q1Source, q2Load;               // as chosen in the transistor window
};
using ChainInputsProvider = std::function<ChainInputs(double fMHz)>;

// The main window's side sets the provider (the last one set is asked); owner identifies it,
// so that only the one who set it clears it.
void SetChainInputsProvider(const void* owner, ChainInputsProvider provider);
void ClearChainInputsProvider(const void* owner);
// What the provider set last gives at fMHz; nothing where none is set.
ChainInputs CurrentChainInputs(double fMHz);

inline constexpr const char* ChainPanelName = "chainPanel";

class AnalysisWindow;

// "sorgente di 50 Ω", "carico coniugato simultaneo", "sorgente di 25 + j10 Ω".
QString TerminationWords(const Termination& termination, DeviceSide side);

// A transistor's file at f as the transistor window states it: S at f, the termination, Γ and
// Z, then K, |Δ|, μ, μ′ and the verdict over the file's band. The stability is judged with a
// plain termination, and the conjugate one is used only where the device allows it.
struct DeviceReport {
    DeviceAtF plain, at; // with the plain termination; with the one in force
    bool conjugateOffered = false;
    QString text;
};
DeviceReport DeviceReportAt(const NetworkData& data, DeviceSide side, double fMHz,
                            const Termination& termination);

// The analysis window's panel of the chain Q1 – interstage – Q2 and "Esporta Touchstone…". It
// follows the window's design and its frequency span.
QWidget* BuildChainPanel(QWidget* parent, AnalysisWindow& window);
// What the panel does for each design over the band it covers (MHz); also for tests.
void UpdateChainPanel(QWidget* panel, const Design& design, double fLowMHz, double fHighMHz);

} // namespace tarvosel
