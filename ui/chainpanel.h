#pragma once

#include "calc/response.h"
#include "design/chain.h"
#include "design/chainrecord.h"
#include "touchstone/device.h"
#include "touchstone/stability.h"
#include "touchstone/touchstone.h"

#include <QString>

#include <memory>

class QWidget;

namespace tarvosel {

inline constexpr const char* ChainPanelName = "chainPanel";

class AnalysisWindow;

// "sorgente di 50 Ω", "carico coniugato simultaneo", "sorgente di 25 + j10 Ω".
QString TerminationWords(const Termination& termination, DeviceSide side);

// The analysis window's panel of the chain Q1 – interstage – Q2 and "Esporta Touchstone…". It
// follows the window's analysis: its design, the band it covers and the files the main window
// handed over with the match.
QWidget* BuildChainPanel(QWidget* parent, AnalysisWindow& window);
// What the panel shows of a design over the band it covers (MHz) and of its evaluation's chain
// (none without a file); also for tests.
void UpdateChainPanel(QWidget* panel, const Design& design, double fLowMHz, double fHighMHz,
                      std::shared_ptr<const ChainRecord> chain);

} // namespace tarvosel
