#pragma once

#include "ui/analysisreport.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPainter;

namespace tarvosel::plot {
class Figure;
}

// The analysis as one A4 report in Qt's own PDF writer: the design, the main results, the
// bands, the trimmers' tolerances and positions, and every figure drawn as vector graphics.

namespace tarvosel {

// One figure: a title above it, and a painter that draws it into any rectangle of the page in
// the page's own units, with the figure's natural size for its proportions.
struct ReportFigure {
    QString title;
    QSizeF size;
    std::function<void(QPainter&, const QRectF&)> paint;
};

// A figure as it paints itself on screen, at its current size and titled by its accessible
// name: its own painting goes onto the page, so lines and texts stay lines and texts.
ReportFigure PlotFigure(const plot::Figure& figure);

// What the window adds to the report's data: the assumptions it states and where the trimmers
// sit in their travel.
struct ReportNotes {
    QString assumptions;
    QStringList positions;
};

struct PdfReport {
    QByteArray bytes;
    struct Placed {
        int page = 0; // from 0
        QRectF area;  // in points from the page's top left corner
    };
    std::vector<Placed> figures; // where each figure went, in the order given
};

PdfReport AnalysisPdf(const AnalysisReport& report, const ReportNotes& notes,
                      const std::vector<ReportFigure>& figures);

} // namespace tarvosel
