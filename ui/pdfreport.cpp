/*
 * Lays out the analysis report and returns it as PDF bytes held in memory. ReportPdf sets up the
 * writer and painter, then hands a Flow the cover and each section that has content; Place turns a
 * section into a heading, lines, a table and rows of figures. The Flow holds the shared position,
 * the page number and the height already used on that page, and what is drawn in the body asks it
 * for a rectangle first, which is where pages break. Each figure's page and area go into the
 * result as it is drawn.
 */
#include "ui/pdfreport.h"

#include "appframe/identity.h"
#include "plot/figure.h"
#include "ui/controls.h"
#include "ui/valuelabel.h"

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
constexpr double Margin = 15 / 25.4 * PointsPerInch; // 15 mm
constexpr double Gap = 6;
constexpr double FigureGap = 10;
constexpr double ColumnGap = 12;
constexpr double LargestFigureHeight = 300;
// A figure shrinks to this share of its height rather than leave the rest of a page empty; a
// break then leaves less than a third of a page.
constexpr double SmallestFigureShare = 0.55;
// The larger of this and the share above is the least height a row may shrink to: a row 300 high
// may go down to 165, one 200 high only to 140, since 0.55 × 200 is 110.
constexpr double SmallestFigureHeight = 140;
constexpr double FooterHeight = 18;
constexpr double FigureTitleHeight = 16;

QFont ReportFont(double points, bool bold = false) {
    QFont font = FaceFont(Face::Default);
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// Paragraphs and figures flowed down the pages, a new page wherever the next does not fit.
class Flow {
public:
    // Also draws the first page's footer, so the writer's page layout must be set and the painter
    // active before a Flow is made. footer() reads page_ and pageNumber_, which are initialised
    // before the constructor's body runs.
    Flow(QPdfWriter& writer, QPainter& painter, PdfReport& out)
        : writer_(writer)
        , painter_(painter)
        , out_(out)
        , page_(QPointF(0, 0), writer.pageLayout().paintRect(QPageLayout::Point).size() -
                                   QSizeF(0, FooterHeight)) {
        footer();
    }

    double width() const { return page_.width(); }
    double height() const { return page_.height(); }
    double room() const { return page_.height() - y_; }

    double measure(const QString& text, const QFont& font) {
        painter_.setFont(font);
        return painter_
            .boundingRect(QRectF(0, 0, width(), 1e6), Qt::TextWordWrap | Qt::AlignLeft, text)
            .height();
    }

    void text(const QString& plain, const QFont& font, double spaceAfter = Gap) {
        const QString text = DisplayedText(plain);
        const QRectF area = take(measure(text, font));
        painter_.setFont(font);
        painter_.drawText(area, Qt::TextWordWrap | Qt::AlignLeft, text);
        advance(spaceAfter);
    }

    void table(const ReportTable& table) {
        const QFont font = ReportFont(9.5), bold = ReportFont(9.5, true);
        // Metrics are taken for the painter's device, since the same font measured for the screen
        // could give widths in another resolution than the page's points.
        const QFontMetricsF fm(font, painter_.device()), fmBold(bold, painter_.device());
        const std::size_t columns = std::size_t(table.header.size());
        std::vector<double> widths(columns, 0);
        for (std::size_t c = 0; c < columns; ++c) {
            widths[c] = fmBold.horizontalAdvance(table.header[qsizetype(c)]);
            for (const QStringList& row : table.rows) {
                if (qsizetype(c) < row.size()) {
                    widths[c] = std::max(widths[c], fm.horizontalAdvance(row[qsizetype(c)]));
                }
            }
            // The 14 points are the space between columns, taken off again where cells and the
            // rule are drawn: texts 40 and 30 wide give columns of 54 and 44, the second starts at
            // 54 and the rule ends at 84.
            widths[c] += 14;
        }
        const double height = fm.height() + 3;
        const auto line = [&](const QStringList& cells, const QFont& f) {
            const QRectF area = take(height);
            painter_.setFont(f);
            double x = area.left();
            for (std::size_t c = 0; c < columns && qsizetype(c) < cells.size(); ++c) {
                // Numbers line up on the right, the first column's names on the left.
                const Qt::Alignment align = (c == 0 ? Qt::AlignLeft : Qt::AlignRight);
                painter_.drawText(QRectF(x, area.top(), widths[c] - 14, height),
                                  align | Qt::AlignVCenter, DisplayedText(cells[qsizetype(c)]));
                x += widths[c];
            }
            return area;
        };
        // Room for the header and two rows, so the header does not stand alone at the foot of a
        // page. It is drawn once; the rows after it break one by one.
        keep(3 * height);
        const QRectF head = line(table.header, bold);
        double total = 0;
        for (const double w : widths) {
            total += w;
        }
        painter_.drawLine(QPointF(head.left(), head.bottom()),
                          QPointF(head.left() + total - 14, head.bottom()));
        for (const QStringList& row : table.rows) {
            line(row, font);
        }
        advance(Gap);
    }

    // A row of figures side by side, each under its title, shrunk to the rest of the page
    // rather than leave much of it empty.
    void figures(const std::vector<const ReportFigure*>& row, int columns) {
        // Divided by the column count asked for, not by the figures present, so a last, shorter
        // row keeps the widths of those above it.
        const double column = (width() - ColumnGap * (columns - 1)) / columns;
        // A long title wraps inside its column rather than run into the next one's.
        double titles = FigureTitleHeight;
        painter_.setFont(ReportFont(10, true));
        for (const ReportFigure* figure : row) {
            titles = std::max(titles,
                              painter_.boundingRect(QRectF(0, 0, column, 1e6),
                                                    Qt::TextWordWrap | Qt::AlignLeft, figure->title)
                                      .height() +
                                  2);
        }
        std::vector<QSizeF> sizes;
        double tallest = 0;
        for (const ReportFigure* figure : row) {
            const QSizeF natural = figure->size.isEmpty() ? QSizeF(4, 3) : figure->size;
            // Fits the column's width or the height limit, whichever binds first: a 4 by 3 figure
            // in a column 510 wide would be 382.5 high, so it becomes 400 by 300.
            sizes.push_back(natural.scaled(column, LargestFigureHeight, Qt::KeepAspectRatio));
            tallest = std::max(tallest, sizes.back().height());
        }
        const double least = std::max(SmallestFigureHeight, SmallestFigureShare * tallest);
        const double left = room() - FigureGap - titles;
        if (y_ > 0 && left < tallest) {
            // The figures shrink by one factor, keeping their relative sizes. Taking the smaller
            // of the two limits means a row already below the least height is moved, not shrunk:
            // at a height of 100 the limit is 100, and the room is known to be less.
            if (left >= std::min(least, tallest)) {
                for (QSizeF& size : sizes) {
                    size *= left / tallest;
                }
                tallest = left;
            } else {
                newPage();
            }
        }
        advance(FigureGap);
        const QRectF band = take(titles + tallest);
        for (std::size_t i = 0; i < row.size(); ++i) {
            const double x = band.left() + double(i) * (column + ColumnGap);
            painter_.setFont(ReportFont(10, true));
            painter_.drawText(QRectF(x, band.top(), column, titles),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, row[i]->title);
            const QRectF area(x + (column - sizes[i].width()) / 2, band.top() + titles,
                              sizes[i].width(), sizes[i].height());
            row[i]->paint(painter_, area);
            // Recorded after take(), so the page number is that of the page drawn on. The painter
            // counts from the margins' corner, hence the shift to the page's own corner.
            out_.figures.push_back({pageNumber_, area.translated(origin())});
        }
    }

    // The rectangle for the next height of the page, on a fresh page when it does not fit.
    QRectF take(double height) {
        keep(height);
        const QRectF area(page_.left(), page_.top() + y_, width(), height);
        y_ += height;
        return area;
    }

    // Keeps what follows with what comes next on the same page when both fit on one.
    void keep(double height) {
        // Without the y_ > 0 test, something taller than a page would leave a blank page before it
        // and still not fit.
        if (y_ > 0 && y_ + height > page_.height()) {
            newPage();
        }
    }

    // Stops at the page's end: spacing alone does not open a page, and after an overlong item
    // room() comes back to 0 instead of staying negative.
    void advance(double space) { y_ = std::min(y_ + space, page_.height()); }

    int pages() const { return pageNumber_ + 1; }

private:
    // Where the painter's origin sits on the page.
    QPointF origin() const { return writer_.pageLayout().paintRect(QPageLayout::Point).topLeft(); }

    void newPage() {
        writer_.newPage();
        ++pageNumber_;
        y_ = 0;
        footer();
    }

    void footer() {
        // The font is put back because a break can come in the middle of another method's drawing.
        const QFont font = painter_.font();
        painter_.setFont(ReportFont(8));
        const QRectF line(page_.left(), page_.bottom() + FooterHeight - 10, width(), 10);
        painter_.drawText(line, Qt::AlignLeft | Qt::AlignBottom, Title);
        painter_.drawText(line, Qt::AlignRight | Qt::AlignBottom,
                          u"pagina %1"_s.arg(pageNumber_ + 1));
        painter_.setFont(font);
    }

    QPdfWriter& writer_;
    QPainter& painter_;
    PdfReport& out_;
    QRectF page_; // the printable area above the footer, in the painter's points
    int pageNumber_ = 0;
    double y_ = 0;
};

// Empty strings stand for nothing to say. They are dropped here, the same way for drawing,
// measuring and the test for an empty section.
QStringList Present(const QStringList& lines) {
    QStringList present;
    for (const QString& line : lines) {
        if (!line.isEmpty()) {
            present << line;
        }
    }
    return present;
}

void Heading(Flow& flow, const QString& title) {
    flow.keep(60); // a heading never ends a page
    flow.advance(Gap);
    flow.text(title, ReportFont(12, true), 3);
}

void Lines(Flow& flow, const QStringList& lines) {
    for (const QString& line : Present(lines)) {
        flow.text(line, ReportFont(10), 3);
    }
}

void Place(Flow& flow, const ReportSection& section) {
    // A few lines stay with the first figure they introduce, unless moving them would leave more
    // than a third of this page empty: then they start here and the figure follows.
    if (!section.figures.empty() && flow.room() <= flow.height() / 3) {
        double lines = 0;
        for (const QString& line : Present(section.lines)) {
            lines += flow.measure(line, ReportFont(10)) + 3;
        }
        if (lines < 3 * SmallestFigureHeight) {
            // Adds up the same heights and gaps that Heading, Lines and figures will use, with the
            // figure at its smallest, so a change to their spacing belongs here too. With a
            // heading of 15 and lines of 30 it asks for 220 points: 6 + 15 + 3 + 30 + 10 + 16 +
            // 140.
            flow.keep(Gap + flow.measure(section.title, ReportFont(12, true)) + 3 + lines +
                      FigureGap + FigureTitleHeight + SmallestFigureHeight);
        }
    }
    Heading(flow, section.title);
    Lines(flow, section.lines);
    if (!section.table.rows.empty()) {
        flow.advance(Gap);
        flow.table(section.table);
    }
    // At least one, as a step of zero would never end the loop. Five figures in two columns make
    // rows of two, two and one.
    const std::size_t columns = std::size_t(std::max(1, section.columns));
    for (std::size_t first = 0; first < section.figures.size(); first += columns) {
        std::vector<const ReportFigure*> row;
        for (std::size_t i = first; i < std::min(first + columns, section.figures.size()); ++i) {
            row.push_back(&section.figures[i]);
        }
        flow.figures(row, int(columns));
    }
}

} // namespace

bool ReportSection::empty() const {
    return Present(lines).isEmpty() && table.rows.empty() && figures.empty();
}

// Keeps a reference to the figure, which must outlive the result and still look as wanted when the
// page is painted; the size and title are fixed now.
ReportFigure PlotFigure(const plot::Figure& figure) {
    const QSizeF size(figure.size());
    return {figure.accessibleName(), size, [&figure, size](QPainter& painter, const QRectF& area) {
                // Avoids dividing by zero below. Flow still gives such a figure a 4 by 3 area,
                // which stays blank under its title.
                if (size.isEmpty()) {
                    return;
                }
                painter.save();
                painter.translate(area.topLeft());
                painter.scale(area.width() / size.width(), area.height() / size.height());
                figure.paint(painter, QRectF(QPointF(0, 0), size));
                painter.restore();
            }};
}

PdfReport ReportPdf(const ReportCover& cover, const std::vector<ReportSection>& sections) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PdfReport out;
    {
        // The block ends the painter before the writer, and both before the buffer is read: the
        // document is complete only once painting has ended. Resolution and layout are set before
        // the painter starts the first page.
        QPdfWriter writer(&buffer);
        writer.setTitle(Title);
        writer.setCreator(ApplicationName.toString());
        writer.setResolution(PointsPerInch);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(Margin, Margin, Margin, Margin),
                                         QPageLayout::Point));
        QPainter painter(&writer);
        // The map's cells stay exact when zoomed: no lossy compression of its picture.
        painter.setRenderHint(QPainter::LosslessImageRendering);
        Flow flow(writer, painter, out);

        flow.text(Title, ReportFont(16, true), 2 * Gap);
        Heading(flow, u"Progetto"_s);
        Lines(flow, cover.design);
        if (cover.schematic.paint) {
            flow.figures({&cover.schematic}, 1);
        }
        if (!Present(cover.assumptions).isEmpty()) {
            Heading(flow, u"Ipotesi"_s);
            Lines(flow, cover.assumptions);
        }
        for (const ReportSection& section : sections) {
            if (!section.empty()) {
                Place(flow, section);
            }
        }
        out.pages = flow.pages();
    }
    buffer.close();
    out.bytes = buffer.data();
    return out;
}

} // namespace tarvosel
