/*
 * Turns the analysis, the design and the trimmers' travel into the Italian text lines, sections
 * and schematic that the PDF report prints. AnalysisSections builds the window's sections and
 * moves the figures it is given into them; CoverLines makes the first page's lines. Texts are
 * formed when these functions are called, so the results hold no reference to the analysis or
 * design they came from.
 */
#include "ui/reportsections.h"

#include "fieldtext/fieldtext.h"
#include "ui/artwork.h"

#include <QLocale>
#include <QPainter>

#include <utility>

namespace tarvosel {
namespace {

using namespace Qt::StringLiterals;

QString Plain(double value) {
    return QString::number(value, 'g', 6);
}

// Moves each figure present out of its optional and skips the missing ones, so an optional can
// serve one section only. The order of the list is the order on the page.
ReportSection Figured(ReportSection section,
                      std::initializer_list<std::optional<ReportFigure>*> figures) {
    for (std::optional<ReportFigure>* figure : figures) {
        if (*figure) {
            section.figures.push_back(std::move(**figure));
        }
    }
    return section;
}

// The travel as typed, every digit: an input, not a figure rounded for reading.
QString TravelText(const QString& trimmer, const std::optional<TrimmerRange>& range) {
    return range ? u"Corsa di %1: %2–%3 pF."_s.arg(trimmer, NumberText(range->min),
                                                   NumberText(range->max))
                 : u"Corsa di %1: non indicata."_s.arg(trimmer);
}

} // namespace

QString ReportDateText(QDate date) {
    return u"Data: "_s + QLocale(QLocale::Italian, QLocale::Italy).toString(date, u"d MMMM yyyy"_s);
}

QString DesignFileText(const QString& path) {
    if (path.isEmpty()) {
        return u"File di progetto: nessuno, progetto non salvato."_s;
    }
    return u"File di progetto: «%1»."_s.arg(path);
}

ReportFigure SchematicFigure(const Design& d) {
    // Only these finished texts go into the painter below, so the figure can be drawn after the
    // design has changed or gone.
    SchematicValues values;
    const auto nH = [](double v) -> QString { return Plain(v) + u" nH"_s; };
    const auto pF = [](double v) -> QString { return Plain(v) + u" pF"_s; };
    values.rfc = nH(d.rfc);
    values.C1 = pF(d.C1);
    values.C2 = pF(d.C2);
    values.L = nH(d.L);
    // An exact comparison, as ZeroCReplacement stands in the design for a C that is absent.
    values.C = d.C == ZeroCReplacement ? u"assente"_s : pF(d.C);
    // A file takes precedence over the typed load, which is otherwise shown in whichever of its
    // two forms the model names.
    if (d.q1Output) {
        values.q1 = u"Q1: dal file «%1»"_s.arg(QString::fromStdString(d.q1Output->source));
    } else if (d.q1.model == Q1Model::Parallel) {
        values.q1 = u"Q1: RL %1 Ω ∥ CL %2 pF, Ls %3 nH"_s.arg(Plain(d.q1.RL), Plain(d.q1.CL),
                                                              Plain(d.q1.Ls));
    } else {
        values.q1 = u"Q1: RL %1 Ω, XL %2 Ω"_s.arg(Plain(d.q1.RL), Plain(d.q1.XL));
    }
    values.q2 = d.q2Input ? u"Q2: dal file «%1»"_s.arg(QString::fromStdString(d.q2Input->source))
                          : u"Q2: Rin %1 Ω, Xin %2 Ω"_s.arg(Plain(d.Rin), Plain(d.Xin));
    if (d.Lpar > 0) {
        values.C1 += u" (Lpar %1)"_s.arg(nH(d.Lpar));
    }
    const QSizeF size(LabelledSchematicSize);
    return {u"Schema dell'interstadio con i valori"_s, size,
            [values, size](QPainter& painter, const QRectF& area) {
                painter.save();
                painter.translate(area.topLeft());
                painter.scale(area.width() / size.width(), area.height() / size.height());
                PaintSchematic(painter, values);
                painter.restore();
            }};
}

std::vector<ReportSection>
AnalysisSections(const AnalysisReport& report,
                 const std::array<std::optional<TrimmerRange>, 2>& ranges,
                 const QStringList& positions, WindowFigures figures) {
    if (!report.defined) {
        // Without a defined analysis the hint is all the window has to say, and the figures are
        // left out; an empty hint prints nothing at all, since ReportPdf skips empty sections.
        return {{u"Analisi"_s, {report.hint}}};
    }
    QStringList bands{u"Intervallo mostrato: %1–%2 MHz."_s.arg(Plain(report.record.fLow),
                                                               Plain(report.record.fHigh))};
    for (std::size_t row = 0; row < BandRows.size(); ++row) {
        // Captions and texts are matched by index, so bandTexts must follow the order of BandRows.
        bands << BandRows[row].caption.toString() + u' ' + report.bandTexts[row];
    }
    bands << report.undefinedText;
    QStringList trimmers{report.c1ToleranceText, report.c2ToleranceText, report.shownDigitsText,
                         TravelText(u"C1"_s, ranges[0]), TravelText(u"C2"_s, ranges[1])};
    trimmers << positions;
    return {
        {u"Le due radici dell'adattamento"_s, {report.summaries[0], report.summaries[1]}},
        Figured({u"Bande"_s, bands}, {&figures.returnLoss, &figures.mismatchLoss}),
        Figured({u"Carta di Smith"_s, {report.smithCaption}}, {&figures.smith}),
        Figured({u"Compensatori: tolleranze, corsa e posizione"_s, trimmers}, {&figures.map}),
    };
}

QStringList CoverLines(QDate date, const QString& designPath, const AnalysisReport& report) {
    QStringList lines{ReportDateText(date), DesignFileText(designPath)};
    // Splitting an empty string would give one empty line. A header of "a · b · c" adds three
    // lines.
    if (!report.header.isEmpty()) {
        lines << report.header.split(u" · "_s);
    }
    return lines;
}

} // namespace tarvosel
