#pragma once

#include "calc/response.h"
#include "ui/analysisreport.h"
#include "ui/pdfreport.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// What the PDF report says, made from what the analysis window shows: its own sections from
// the analysis, and a panel's from the panel. No widgets here but the figures' painters.

namespace tarvosel {

// A panel's share of the report: lines for the first page (where Q1 and Q2 come from, an
// assumption) and its sections, in the order they follow the window's own.
struct ReportPart {
    QStringList cover, assumptions;
    std::vector<ReportSection> sections;
};

// A panel of the analysis window that puts what it shows into the report. The window asks its
// panels in the order it lays them out; a new panel adds its sections by implementing this.
class ReportSource {
public:
    virtual ReportPart reportPart() const = 0;

protected:
    ~ReportSource() = default;
};

// "Data: 2 gennaio 2027".
QString ReportDateText(QDate date);
// "File di progetto: «filtro.tarvosel»", or that the design was never saved (empty path).
QString DesignFileText(const QString& path);

// The schematic with every part's value, from the design as matched.
ReportFigure SchematicFigure(const Design& design);

// The window's own figures, as the report draws them; a missing one is left out.
struct WindowFigures {
    std::optional<ReportFigure> returnLoss, mismatchLoss, smith, map;
};

// The window's sections: the two roots, the bands and their curves, the Smith chart, the
// trimmers' tolerances and map, their travel and positions.
std::vector<ReportSection>
AnalysisSections(const AnalysisReport& report,
                 const std::array<std::optional<TrimmerRange>, 2>& ranges,
                 const QStringList& positions, WindowFigures figures);

// The first page's lines: the date, the file, the design (header) as one line per part.
QStringList CoverLines(QDate date, const QString& designPath, const AnalysisReport& report);

} // namespace tarvosel
