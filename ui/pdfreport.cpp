/*
 * Builds the analysis report as a PDF in memory: AnalysisPdf opens a writer on a buffer, writes
 * the text sections through Section, places the figures, and returns the bytes with the page and
 * rectangle of each figure. Flow holds the vertical position that sections and figures share, so
 * they come out in the order they are added. PlotFigure wraps an on-screen figure as a title, a
 * size and a paint callback, which AnalysisPdf calls later with the rectangle it has chosen.
 */
#include "ui/pdfreport.h"

#include "appframe/identity.h"
#include "plot/figure.h"
#include "ui/controls.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstddef>

namespace tarvosel {
namespace {

using namespace Qt::StringLiterals;

const QString Title = ApplicationCaption.toString() + u" — rapporto di analisi"_s;

// Laid out in points: the writer's resolution is one dot a point.
constexpr int PointsPerInch = 72;
// 15 / 25.4 * 72 is about 42.5 points, which leaves an A4 page, 595 points wide, about 510 for the
// content.
constexpr double Margin = 15 / 25.4 * PointsPerInch; // 15 mm
constexpr double Gap = 6;
constexpr double FigureGap = 14;
constexpr double LargestFigureHeight = 320;
constexpr double FooterHeight = 18;

QFont ReportFont(double points, bool bold = false) {
    QFont font = FaceFont(Face::Default);
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// Paragraphs and figures flowed down the pages, a new page wherever the next does not fit.
class Flow {
public:
    // Draws the first page's footer at once, so the painter must already be active on the writer.
    // With the footer strip taken off, an A4 page keeps about 842 - 85 - 18 = 739 points of
    // height.
    Flow(QPdfWriter& writer, QPainter& painter)
        : writer_(writer)
        , painter_(painter)
        , page_(QPointF(0, 0), writer.pageLayout().paintRect(QPageLayout::Point).size() -
                                   QSizeF(0, FooterHeight)) {
        footer();
    }

    int page() const { return pageNumber_; }
    double width() const { return page_.width(); }
    // Where the painter's origin sits on the page.
    QPointF origin() const { return writer_.pageLayout().paintRect(QPageLayout::Point).topLeft(); }

    void text(const QString& text, const QFont& font, double spaceAfter = Gap) {
        painter_.setFont(font);
        // The height of 1e6 leaves the width as the only limit, so the bounds give the full height
        // of the wrapped text. A paragraph is taken as one block and is not split across pages.
        const QRectF bounds = painter_.boundingRect(QRectF(0, 0, width(), 1e6),
                                                    Qt::TextWordWrap | Qt::AlignLeft, text);
        const QRectF area = take(bounds.height());
        painter_.drawText(area, Qt::TextWordWrap | Qt::AlignLeft, text);
        advance(spaceAfter);
    }

    // The rectangle for the next height of the page, on a fresh page when it does not fit.
    QRectF take(double height) {
        // At y_ = 0 the page is already fresh, and another would give no more room. At y_ = 700 of
        // 739, a height of 50 goes to the next page.
        if (y_ > 0 && y_ + height > page_.height()) {
            newPage();
        }
        const QRectF area(page_.left(), page_.top() + y_, width(), height);
        y_ += height;
        return area;
    }

    // Keeps what follows with what comes next on the same page when both fit on one.
    void keep(double height) {
        if (y_ > 0 && y_ + height > page_.height()) {
            newPage();
        }
    }

    void advance(double space) { y_ += space; }

private:
    void newPage() {
        writer_.newPage();
        // The footer prints this number, so it goes up before footer() is called.
        ++pageNumber_;
        y_ = 0;
        footer();
    }

    void footer() {
        painter_.setFont(ReportFont(8));
        // page_ ends FooterHeight above the printable bottom, so this strip of 10 points starts 8
        // points below the content.
        const QRectF line(page_.left(), page_.bottom() + FooterHeight - 10, width(), 10);
        painter_.drawText(line, Qt::AlignLeft | Qt::AlignBottom, Title);
        painter_.drawText(line, Qt::AlignRight | Qt::AlignBottom,
                          u"pagina %1"_s.arg(pageNumber_ + 1));
    }

    QPdfWriter& writer_;
    QPainter& painter_;
    QRectF page_; // the printable area above the footer, in the painter's points
    int pageNumber_ = 0;
    double y_ = 0;
};

// Drops empty lines first, so callers can pass texts that may be empty; with none left there is no
// heading either.
void Section(Flow& flow, const QString& title, const QStringList& lines) {
    QStringList present;
    for (const QString& line : lines) {
        if (!line.isEmpty()) {
            present << line;
        }
    }
    if (present.isEmpty()) {
        return;
    }
    flow.keep(40); // a heading never ends a page
    flow.advance(Gap);
    flow.text(title, ReportFont(12, true));
    for (const QString& line : present) {
        flow.text(line, ReportFont(10), 3);
    }
}

} // namespace

// The callback holds a reference to the figure and a copy of its size: the figure must outlive it,
// while a later resize does not change the proportions.
ReportFigure PlotFigure(const plot::Figure& figure) {
    const QSizeF size(figure.size());
    return {figure.accessibleName(), size, [&figure, size](QPainter& painter, const QRectF& area) {
                if (size.isEmpty()) {
                    return;
                }
                painter.save();
                painter.translate(area.topLeft());
                // Maps the figure's own coordinates to the area: 600 by 450 drawn into 427 by 320
                // shrinks by about 0.71 on both axes. The return above keeps a zero size out of
                // the division.
                painter.scale(area.width() / size.width(), area.height() / size.height());
                figure.paint(painter, QRectF(QPointF(0, 0), size));
                painter.restore();
            }};
}

PdfReport AnalysisPdf(const AnalysisReport& report, const ReportNotes& notes,
                      const std::vector<ReportFigure>& figures) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PdfReport out;
    {
        // The block ends the painter and then the writer, which completes the PDF in the buffer;
        // the bytes are read only after that.
        QPdfWriter writer(&buffer);
        writer.setTitle(Title);
        writer.setCreator(ApplicationName.toString());
        writer.setResolution(PointsPerInch);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(Margin, Margin, Margin, Margin),
                                         QPageLayout::Point));
        QPainter painter(&writer);
        Flow flow(writer, painter);

        flow.text(Title, ReportFont(16, true), 2 * Gap);
        Section(flow, u"Progetto"_s, report.header.split(u" · "_s) << notes.assumptions);
        // Without a defined analysis the hint stands in for the results, and out.figures stays
        // empty.
        if (!report.defined) {
            Section(flow, u"Analisi"_s, {report.hint});
        } else {
            QStringList bands{u"Intervallo mostrato: da %1 a %2 MHz"_s.arg(
                QString::number(report.record.fLow, 'g', 7),
                QString::number(report.record.fHigh, 'g', 7))};
            // bandTexts runs parallel to BandRows: the same index picks the caption and its value.
            for (std::size_t row = 0; row < BandRows.size(); ++row) {
                bands << BandRows[row].caption.toString() + u' ' + report.bandTexts[row];
            }
            Section(flow, u"Bande"_s, bands << report.undefinedText);
            Section(flow, u"Le due radici dell'adattamento"_s,
                    {report.summaries[0], report.summaries[1]});
            Section(flow, u"Tolleranze dei compensatori"_s,
                    {report.c1ToleranceText, report.c2ToleranceText, report.shownDigitsText});
            Section(flow, u"Posizione dei compensatori"_s, notes.positions);

            for (const ReportFigure& figure : figures) {
                // A figure without a size still gets a 4 by 3 slot, about 427 by 320 points.
                const QSizeF natural = figure.size.isEmpty() ? QSizeF(4, 3) : figure.size;
                // As wide as the page allows, never so tall that two cannot share a page.
                QSizeF size =
                    natural.scaled(flow.width(), LargestFigureHeight, Qt::KeepAspectRatio);
                flow.keep(size.height() + 30);
                flow.advance(FigureGap);
                flow.text(figure.title, ReportFont(10.5, true), 4);
                const QRectF band = flow.take(size.height());
                const QRectF area(band.left() + (band.width() - size.width()) / 2, band.top(),
                                  size.width(), size.height());
                figure.paint(painter, area);
                // Flow measures from the corner of the printable area and Placed from the corner
                // of the paper, so the shift adds the margins. page() is read after take(), which
                // may have started a new page.
                out.figures.push_back({flow.page(), area.translated(flow.origin())});
            }
        }
    }
    buffer.close();
    out.bytes = buffer.data();
    return out;
}

} // namespace tarvosel
