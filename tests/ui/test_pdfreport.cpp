// "Esporta rapporto PDF…" as the user meets it: after a match, from the analysis window, into a
// file that the system's PDF tools then read. The texts the window shows are on the pages, and
// each figure is drawn where the report says it put it, as lines and texts rather than a picture.

#include "plot/figure.h"
#include "ui/analysis.h"
#include "ui/filedialogs.h"
#include "ui/form1.h"
#include "ui/pdfreport.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRect>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cstddef>
#include <vector>

using namespace Qt::StringLiterals;
using tarvosel::AnalysisWindow;
using tarvosel::Form1;

namespace {

// What a tool printed on its standard output, or why not, for the test's failure message.
struct Run {
    bool ok = false;
    QByteArray out;
    QString why;
};

Run Tool(const QString& name, const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) {
        return {false, {}, name + u" is missing (Debian package poppler-utils)"_s};
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return {
            false, {}, name + u" failed: "_s + QString::fromUtf8(process.readAllStandardError())};
    }
    return {true, process.readAllStandardOutput(), {}};
}

// Texts compared as words: the report wraps its lines where the window did not.
QString Words(const QString& text) {
    return text.simplified();
}

QString LabelNamed(const QWidget* window, const QString& accessibleName) {
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->accessibleName() == accessibleName) {
            return label->text();
        }
    }
    return u"<no label %1>"_s.arg(accessibleName);
}

// The analysis window after a match of the example values, its figures drawn.
struct Analysed {
    Analysed() {
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) {
            return;
        }
        QTest::mouseClick(form.findChild<QWidget*>(u"Command2"_s), Qt::LeftButton);
        QTest::mouseClick(form.findChild<QWidget*>(u"Command5"_s), Qt::LeftButton);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            window = window ? window : qobject_cast<AnalysisWindow*>(top);
        }
        if (window && !QTest::qWaitForWindowExposed(window)) {
            window = nullptr;
        }
    }
    const tarvosel::plot::Figure* figure(const char* name) const {
        return window->findChild<tarvosel::plot::Figure*>(QString::fromLatin1(name));
    }
    Form1 form;
    AnalysisWindow* window = nullptr;
};

const QStringList FigureNames{u"returnLossPlot"_s, u"mismatchLossPlot"_s, u"smithChart"_s,
                              u"trimmerMap"_s};

} // namespace

class TestPdfReport : public QObject {
    Q_OBJECT

private slots:
    void exportedFromTheWindow();
    void figuresDrawnWhereTheyWent();
};

void TestPdfReport::exportedFromTheWindow() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"rapporto.pdf"_s);
    const tarvosel::PathChooser previous = tarvosel::SetSavePathChooser(
        [&](QWidget*, const QString&, const QString& suggested, const QString& filter) {
            return suggested.endsWith(u".pdf"_s) && filter.startsWith(u"PDF"_s) ? path : QString();
        });
    Analysed analysed;
    QVERIFY(analysed.window);
    auto* button = analysed.window->findChild<QPushButton*>(u"exportReport"_s);
    QVERIFY(button);
    QCOMPARE(button->text(), u"Esporta rapporto PDF…"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    tarvosel::SetSavePathChooser(previous);
    QVERIFY(QFile::exists(path));

    const Run info = Tool(u"pdfinfo"_s, {path});
    QVERIFY2(info.ok, qPrintable(info.why));
    const QString infoText = QString::fromUtf8(info.out);
    const QRegularExpressionMatch pageCount =
        QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(infoText);
    QVERIFY2(pageCount.hasMatch(), qPrintable(infoText));
    QVERIFY2(infoText.contains(u"Tarvosel — rapporto di analisi"_s), qPrintable(infoText));
    QVERIFY2(infoText.contains(u"(A4)"_s), qPrintable(infoText));

    const Run text = Tool(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, path, u"-"_s});
    QVERIFY2(text.ok, qPrintable(text.why));
    QStringList pages = QString::fromUtf8(text.out).split(u'\f');
    pages.removeLast(); // after the last page's end
    QCOMPARE(pages.size(), pageCount.captured(1).toInt());
    QVERIFY2(pages.size() >= 2, "the texts, then the figures");

    // The design, the main results, the bands, the tolerances and the positions, as the window
    // states them, on the first page.
    QStringList expected{u"Tarvosel — rapporto di analisi"_s,
                         u"Progetto"_s,
                         u"Ipotesi"_s,
                         u"Bande"_s,
                         u"Tolleranze dei compensatori"_s,
                         u"Posizione dei compensatori"_s,
                         u"pagina 1"_s};
    expected << LabelNamed(analysed.window, u"Progetto analizzato"_s).split(u" · "_s);
    for (const QString& name :
         {u"Banda a 10 dB"_s, u"Banda a 20 dB"_s, u"Tolleranza di C1"_s, u"Tolleranza di C2"_s,
          u"Perdita di ritorno con C1 e C2 come mostrati"_s, u"Posizione di C1"_s,
          u"Posizione di C2"_s}) {
        expected << LabelNamed(analysed.window, name);
    }
    const QString first = Words(pages[0]);
    for (const QString& part : expected) {
        QVERIFY2(first.contains(Words(part)), qPrintable(part + u"\n--- not on:\n"_s + first));
    }

    // Every figure under its title, its axes' captions still text: drawn as vector graphics.
    const QString all = Words(pages.join(u' '));
    for (const QString& name : FigureNames) {
        const tarvosel::plot::Figure* figure = analysed.figure(qPrintable(name));
        QVERIFY2(figure, qPrintable(name));
        const QString title = figure->accessibleName();
        QVERIFY2(all.count(title) == 1, qPrintable(title));
    }
    QVERIFY(all.count(u"f [MHz]"_s) >= 2);
    QVERIFY(all.contains(u"C1 [pF]"_s) && all.contains(u"C2 [pF]"_s));
    // The only picture is the map's grid of computed cells.
    const Run images = Tool(u"pdfimages"_s, {u"-list"_s, path});
    QVERIFY2(images.ok, qPrintable(images.why));
    QVERIFY2(images.out.count('\n') <= 3, images.out.constData()); // two heading lines
}

// Each figure's area of its page has ink; an area whose figure draws nothing stays white, so
// the check sees a figure that failed to draw.
void TestPdfReport::figuresDrawnWhereTheyWent() {
    Analysed analysed;
    QVERIFY(analysed.window);
    std::vector<tarvosel::ReportFigure> figures;
    for (const QString& name : FigureNames) {
        const tarvosel::plot::Figure* figure = analysed.figure(qPrintable(name));
        QVERIFY2(figure, qPrintable(name));
        figures.push_back(tarvosel::PlotFigure(*figure));
    }
    figures.push_back({u"Nulla"_s, QSizeF(400, 300), [](QPainter&, const QRectF&) {}});
    tarvosel::AnalysisReport report;
    report.defined = true;
    report.header = u"Q1 parallelo · Q2 · f 100 MHz"_s;
    const tarvosel::PdfReport pdf =
        tarvosel::AnalysisPdf(report, {u"Ipotesi."_s, {u"C1 al 50 % della corsa"_s}}, figures);
    QCOMPARE(pdf.figures.size(), figures.size());
    QTemporaryDir dir;
    const QString path = dir.filePath(u"figure.pdf"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pdf.bytes) == pdf.bytes.size());
    file.close();

    constexpr int Dpi = 36;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const tarvosel::PdfReport::Placed& placed = pdf.figures[i];
        const QString page = QString::number(placed.page + 1);
        const QString prefix = dir.filePath(u"page"_s + QString::number(i));
        const Run render =
            Tool(u"pdftoppm"_s, {u"-r"_s, QString::number(Dpi), u"-png"_s, u"-singlefile"_s,
                                 u"-f"_s, page, u"-l"_s, page, path, prefix});
        QVERIFY2(render.ok, qPrintable(render.why));
        const QImage image(prefix + u".png"_s);
        QVERIFY(!image.isNull());
        const QRect area = QRectF(placed.area.topLeft() * Dpi / 72, placed.area.size() * Dpi / 72)
                               .toAlignedRect()
                               .intersected(image.rect());
        QVERIFY(area.width() > 50 && area.height() > 50);
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                ink += QColor(image.pixel(x, y)).lightness() < 200;
            }
        }
        const double share = double(ink) / (area.width() * area.height());
        const bool blank = figures[i].title == u"Nulla"_s;
        QVERIFY2(blank ? share == 0 : share > 0.01,
                 qPrintable(u"%1: %2 of the area inked"_s.arg(figures[i].title).arg(share)));
    }
}

QTEST_MAIN(TestPdfReport)
#include "test_pdfreport.moc"
