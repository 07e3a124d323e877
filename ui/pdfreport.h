#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QPainter;

namespace tarvosel::plot {
class Figure;
}

// The analysis as one A4 report in Qt's own PDF writer: a first page with the design, then one
// section after another, every figure drawn as vector graphics, the pages filled.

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

// Rows of cells under a header row, each column as wide as its widest cell.
struct ReportTable {
    QStringList header;
    std::vector<QStringList> rows;
};

// A heading, its paragraphs, an optional table, then its figures, `columns` of them side by
// side. An empty section (no line, no row, no figure) is left out.
struct ReportSection {
    ReportSection(QString heading, QStringList paragraphs = {})
        : title(std::move(heading))
        , lines(std::move(paragraphs)) {}
    QString title;
    QStringList lines;
    ReportTable table;
    std::vector<ReportFigure> figures;
    int columns = 1;
    bool empty() const;
};

// The first page: the design as a list of lines and its schematic, then its assumptions.
struct ReportCover {
    QStringList design; // the date, the file, the inputs, where Q1 and Q2 come from
    ReportFigure schematic;
    QStringList assumptions;
};

struct PdfReport {
    QByteArray bytes;
    struct Placed {
        int page = 0; // from 0
        QRectF area;  // in points from the page's top left corner
    };
    std::vector<Placed> figures; // where each figure went: the schematic, then the sections'
    int pages = 0;
};

PdfReport ReportPdf(const ReportCover& cover, const std::vector<ReportSection>& sections);

} // namespace tarvosel
