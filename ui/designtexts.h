#pragma once

#include "designfile/designfile.h"
#include "ui/analysisreport.h"

#include <QString>

#include <string>

// The analysis window's texts into a design's keys and back, for the design file and for the
// checks the window shares with the command line.

namespace tarvosel {

QString FromUtf8(const std::string& utf8);
std::string ToUtf8(const QString& text);

void PutYieldTexts(const YieldTexts& texts, DesignTexts& design);
void PutAnalysisInputs(const AnalysisInputs& inputs, DesignTexts& design);
// The keys a design file gives; a file from before the yield keeps the panel's defaults.
AnalysisInputs AnalysisInputsOf(const DesignTexts& design);

} // namespace tarvosel
