#pragma once

#include "calc/response.h"
#include "design/chain.h"
#include "touchstone/device.h"
#include "touchstone/stability.h"
#include "touchstone/touchstone.h"

#include <QString>

class QWidget;

namespace tarvosel {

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
// follows the window's analysis: its design, the band it covers and the files the main window
// handed over with the match.
QWidget* BuildChainPanel(QWidget* parent, AnalysisWindow& window);
// What the panel does for each design over the band it covers (MHz); also for tests.
void UpdateChainPanel(QWidget* panel, const Design& design, double fLowMHz, double fHighMHz,
                      const ChainInputs& inputs);

} // namespace tarvosel
