// "Esporta rapporto PDF…" as the user meets it: after a match, from the analysis window, into a
// file that the system's PDF tools then read. The texts the window shows are on the pages, and
// each figure is drawn where the report says it put it, as lines and texts rather than a picture.

#include "../touchstone/devices.h"

#include "fieldtext/fieldtext.h"
#include "plot/figure.h"
#include "ui/analysis.h"
#include "ui/controls.h"
#include "ui/filedialogs.h"
#include "ui/form1.h"
#include "ui/pdfreport.h"
#include "ui/reportsections.h"
#include "ui/transistordialog.h"
#include "ui/yieldpanel.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointF>
#include <QProcess>
#include <QPushButton>
#include <QRect>
#include <QRectF>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSizeF>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <tuple>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using tarvosel::AnalysisWindow;
using tarvosel::Control;
using tarvosel::DeviceSide;
using tarvosel::Form1;
using tarvosel::ReadNumber;
using tarvosel::TransistorDialog;
using namespace tarvosel::testing;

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

// The analysis window after a match, its figures drawn: of the example values, or with both
// transistors from files, the parts' losses, a series, the trimmers' travel and a yield.
struct Analysed {
    explicit Analysed(bool full = false) {
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) {
            return;
        }
        if (full) {
            const std::string file =
                TwoPortFile(StableDevice, {1e6, 'S', "RI", 50}, "# MHz S RI R 50");
            // Q2's noise parameters: the noise section joins the report.
            const std::string noise =
                "100 0.6 0.5 -20 0.3\n300 0.8 0.45 -60 0.25\n500 1.1 0.4 -95 0.2\n";
            form.transistors().open();
            TransistorDialog& dialog = *form.transistors().dialog();
            for (const auto& [side, name, text] :
                 {std::tuple{DeviceSide::Q1Output, u"q1.s2p"_s, file},
                  std::tuple{DeviceSide::Q2Input, u"q2.s2p"_s, file + noise}}) {
                const QString path = dir.filePath(name);
                std::ofstream(path.toStdString()) << text;
                if (!dialog.loadFile(side, path)) {
                    return;
                }
            }
            dialog.apply();
            dialog.close();
            QTest::mouseClick(form.findChild<QWidget*>(u"Command1"_s), Qt::LeftButton);
        }
        QTest::mouseClick(form.findChild<QWidget*>(u"Command2"_s), Qt::LeftButton);
        QTest::mouseClick(form.findChild<QWidget*>(u"Command5"_s), Qt::LeftButton);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            window = window ? window : qobject_cast<AnalysisWindow*>(top);
        }
        if (!window || !QTest::qWaitForWindowExposed(window)) {
            window = nullptr;
            return;
        }
        if (full && !complete()) {
            window = nullptr;
        }
    }

    // Travel around the match, typical Q for the figures, E12 and a yield of a few boards.
    bool complete() {
        const auto box = [this](const QString& name) {
            return window->findChild<QLineEdit*>(name);
        };
        const auto c = [this](Control label) {
            return ReadNumber(
                form.findChild<QLabel*>(tarvosel::RowOf(label).name.toString())->text());
        };
        const double c1 = c(Control::C1Result), c2 = c(Control::C2Result);
        if (!(c1 > 0 && c2 > 0)) {
            return false;
        }
        box(u"C1Min"_s)->setText(QString::number(c1 * 0.5));
        box(u"C1Max"_s)->setText(QString::number(c1 * 2));
        box(u"C2Min"_s)->setText(QString::number(c2 * 0.5));
        box(u"C2Max"_s)->setText(QString::number(c2 * 2));
        QTest::mouseClick(window->findChild<QPushButton*>(u"applyRanges"_s), Qt::LeftButton);
        QTest::mouseClick(window->findChild<QPushButton*>(u"typicalQ"_s), Qt::LeftButton);
        auto* model = window->findChild<QComboBox*>(u"figuresModel"_s);
        model->setCurrentIndex(1);
        auto* series = window->findChild<QComboBox*>(u"series"_s);
        series->setCurrentIndex(series->findText(u"E12"_s));
        auto* yield = window->findChild<tarvosel::YieldPanel*>();
        box(u"spread_L"_s)->setText(u"5"_s);
        box(u"spread_C"_s)->setText(u"5"_s);
        box(u"boards"_s)->setText(u"200"_s);
        QSignalSpy ended(yield, &tarvosel::YieldPanel::runEnded);
        QTest::mouseClick(window->findChild<QPushButton*>(u"runYield"_s), Qt::LeftButton);
        return ended.wait(30'000) && yield->result().has_value();
    }

    const tarvosel::plot::Figure* figure(const QString& name) const {
        return window->findChild<tarvosel::plot::Figure*>(name);
    }
    QTemporaryDir dir;
    Form1 form;
    AnalysisWindow* window = nullptr;
};

const QStringList FigureNames{u"returnLossPlot"_s, u"mismatchLossPlot"_s, u"smithChart"_s,
                              u"trimmerMap"_s};

// The report's pages as text, and each page as a picture, from the system's PDF tools.
struct ReadPdf {
    explicit ReadPdf(const QString& path) {
        const Run info = Tool(u"pdfinfo"_s, {path});
        if (!info.ok) {
            why = info.why;
            return;
        }
        infoText = QString::fromUtf8(info.out);
        const Run text = Tool(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, path, u"-"_s});
        const Run images = Tool(u"pdfimages"_s, {u"-list"_s, path});
        if (!text.ok || !images.ok) {
            why = text.why + images.why;
            return;
        }
        pages = QString::fromUtf8(text.out).split(u'\f');
        pages.removeLast(); // after the last page's end
        imageList = QString::fromUtf8(images.out);
        all = Words(pages.join(u' '));
        ok = true;
    }
    bool ok = false;
    QString why, infoText, imageList, all;
    QStringList pages;
};

// Each word pdftotext finds on a page, with its box in points.
struct Word {
    int page;
    QRectF box;
    QString text;
};

std::vector<Word> WordsOf(const QString& path, QString& why) {
    const Run run = Tool(u"pdftotext"_s, {u"-bbox"_s, u"-enc"_s, u"UTF-8"_s, path, u"-"_s});
    if (!run.ok) {
        why = run.why;
        return {};
    }
    std::vector<Word> words;
    int page = -1;
    const QRegularExpression tag(
        u"<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
        u"yMax=\"([\\d.]+)\">([^<]*)<"_s);
    for (QRegularExpressionMatchIterator it = tag.globalMatch(QString::fromUtf8(run.out));
         it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured().startsWith(u"<page"_s)) {
            ++page;
            continue;
        }
        words.push_back({page,
                         QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                         m.captured(5)});
    }
    return words;
}

} // namespace

class TestPdfReport : public QObject {
    Q_OBJECT

private slots:
    void exportedFromTheWindow();
    void everySectionOfAFullDesign();
    void pagesFilled();
    void figuresDrawnWhereTheyWent();
    void textKeepsItsSizeOnEveryPage();
};

static QString Export(AnalysisWindow* window, const QString& path) {
    const tarvosel::PathChooser previous = tarvosel::SetSavePathChooser(
        [&](QWidget*, const QString&, const QString& suggested, const QString& filter) {
            return suggested.endsWith(u".pdf"_s) && filter.startsWith(u"PDF"_s) ? path : QString();
        });
    auto* button = window->findChild<QPushButton*>(u"exportReport"_s);
    if (!button || button->text() != u"Esporta rapporto PDF…"_s) {
        return u"no button"_s;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    tarvosel::SetSavePathChooser(previous);
    return QFile::exists(path) ? QString() : u"not written"_s;
}

void TestPdfReport::exportedFromTheWindow() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"rapporto.pdf"_s);
    Analysed analysed;
    QVERIFY(analysed.window);
    const QString exported = Export(analysed.window, path);
    QVERIFY2(exported.isEmpty(), qPrintable(exported));
    const ReadPdf pdf(path);
    QVERIFY2(pdf.ok, qPrintable(pdf.why));
    const QRegularExpressionMatch pageCount =
        QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(pdf.infoText);
    QVERIFY2(pageCount.hasMatch(), qPrintable(pdf.infoText));
    QVERIFY2(pdf.infoText.contains(u"Tarvosel — rapporto di analisi"_s), qPrintable(pdf.infoText));
    QVERIFY2(pdf.infoText.contains(u"(A4)"_s), qPrintable(pdf.infoText));
    QCOMPARE(pdf.pages.size(), pageCount.captured(1).toInt());
    QVERIFY2(pdf.pages.size() >= 2, "the design, then the analysis");

    // The first page: the design as the window states it, the date, that it is not saved, the
    // schematic's values and the assumptions.
    QStringList first{u"Tarvosel — rapporto di analisi"_s,
                      u"Progetto"_s,
                      u"Ipotesi"_s,
                      u"pagina 1"_s,
                      tarvosel::ReportDateText(QDate::currentDate()),
                      u"progetto non salvato"_s,
                      u"Schema dell'interstadio con i valori"_s,
                      u"Q1: scritto nei riquadri"_s,
                      u"Q2: scritto nei riquadri"_s};
    first << LabelNamed(analysed.window, u"Progetto analizzato"_s).split(u" · "_s)
          << LabelNamed(analysed.window, u"Ipotesi"_s);
    const QString page1 = Words(pdf.pages[0]);
    for (const QString& part : first) {
        QVERIFY2(page1.contains(Words(part)), qPrintable(part + u"\n--- not on:\n"_s + page1));
    }
    // The main results, the bands, the tolerances and the positions, as the window states them.
    QStringList expected{u"Bande"_s, u"Le due radici dell'adattamento"_s,
                         u"Compensatori: tolleranze, corsa e posizione"_s,
                         u"Corsa di C1: non indicata."_s};
    for (const QString& name :
         {u"Primo adattamento"_s, u"Banda a 10 dB"_s, u"Banda a 20 dB"_s, u"Tolleranza di C1"_s,
          u"Tolleranza di C2"_s, u"Perdita di ritorno con C1 e C2 come mostrati"_s,
          u"Posizione di C1"_s, u"Posizione di C2"_s}) {
        expected << LabelNamed(analysed.window, name);
    }
    for (const QString& part : expected) {
        QVERIFY2(pdf.all.contains(Words(part)), qPrintable(part + u"\n--- not in:\n"_s + pdf.all));
    }

    // Every figure under its title, its axes' captions still text: drawn as vector graphics.
    for (const QString& name : FigureNames) {
        const tarvosel::plot::Figure* figure = analysed.figure(name);
        QVERIFY2(figure, qPrintable(name));
        QVERIFY2(pdf.all.count(figure->accessibleName()) == 1, qPrintable(name));
    }
    QVERIFY(pdf.all.count(u"f [MHz]"_s) >= 2);
    QVERIFY(pdf.all.contains(u"C1 [pF]"_s) && pdf.all.contains(u"C2 [pF]"_s));
    // The only picture is the map's grid of computed cells, kept exact.
    const QStringList images = pdf.imageList.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(images.size() == 3, qPrintable(pdf.imageList)); // two heading lines
    QVERIFY2(images[2].split(u' ', Qt::SkipEmptyParts).value(8) == u"image"_s,
             qPrintable(pdf.imageList)); // Flate, not JPEG ("jpeg")
}

// The design with files, losses, a series, a travel and a yield: each section the window shows
// is in the report with what it says, each figure under its title.
void TestPdfReport::everySectionOfAFullDesign() {
    Analysed analysed(true);
    QVERIFY(analysed.window);
    const QString path = analysed.dir.filePath(u"completo.pdf"_s);
    const QString exported = Export(analysed.window, path);
    QVERIFY2(exported.isEmpty(), qPrintable(exported));
    const ReadPdf pdf(path);
    QVERIFY2(pdf.ok, qPrintable(pdf.why));
    const QString page1 = Words(pdf.pages[0]);
    for (const QString& part :
         {u"Q1: dal file «q1.s2p», terminazione all'ingresso (sorgente di 50 Ω)."_s,
          u"Q2: dal file «q2.s2p», terminazione all'uscita (carico di 50 Ω)."_s,
          u"Ipotesi sulle perdite"_s, u"Ipotesi (transistori dai file)"_s}) {
        QVERIFY2(page1.contains(part), qPrintable(part + u"\n--- not on:\n"_s + page1));
    }
    QStringList expected{
        u"Componenti reali: perdite"_s,
        u"Q a vuoto: rfc 100, L 100, C 1000, C1 400, C2 400, Lpar 100"_s,
        u"Perdita di trasduzione"_s,
        u"Componente"_s,
        u"Potenza persa, % della disponibile"_s,
        u"Valori normalizzati E12"_s,
        u"C1 e C2 con i valori normalizzati e le perdite"_s,
        u"Transistori dai file"_s,
        u"Q1 dal file «q1.s2p», 100–500 MHz, sorgente di 50 Ω:"_s,
        u"S21 = "_s,
        u"K = "_s,
        u"|Δ| = "_s,
        u"μ′ = "_s,
        u"Incondizionatamente stabile in tutta la banda del file."_s,
        u"Catena Q1 – interstadio – Q2"_s,
        u"GT della catena = "_s,
        u"GA di Q1 con la sua sorgente"_s,
        u"GT di Q2 alimentato da Q1"_s,
        u"Resa"_s,
        u"Dispersioni: C ±5 %, L ±5 %; distribuzione uniforme"_s,
        u"Resa: "_s,
        u"Resa persa per la dispersione di ciascun componente"_s,
        u"Rumore della catena"_s,
        u"Q2 a f = 470 MHz: NFmin = "_s,
        u"Bilancio del rumore"_s,
        u"Stabilità della catena"_s,
        u"Catena come costruita, verificata da 100 a 500 MHz"_s,
        u"Non valutato sotto 100 MHz né sopra 500 MHz."_s,
    };
    for (const QString& name :
         {u"Risultati con le perdite"_s, u"Risultati con i valori normalizzati"_s,
          u"Classi delle schede"_s, u"Posizione di C1"_s, u"Posizione di C2"_s}) {
        for (const QString& line : LabelNamed(analysed.window, name).split(u'\n')) {
            if (!line.startsWith(u"Potenza persa nei componenti"_s)) { // a table in the report
                expected << line;
            }
        }
    }
    for (const QString& part : expected) {
        QVERIFY2(pdf.all.contains(Words(part)), qPrintable(part + u"\n--- not in:\n"_s + pdf.all));
    }
    for (const QString& name :
         FigureNames + QStringList{u"chainPlot"_s, u"chainReturnLoss"_s, u"histogramC1"_s,
                                   u"histogramC2"_s, u"noiseFigure"_s, u"noiseReturnLoss"_s,
                                   u"noiseSmith"_s, u"noiseMap"_s, u"stabilitySmith"_s,
                                   u"stabilityMap"_s}) {
        const tarvosel::plot::Figure* figure = analysed.figure(name);
        QVERIFY2(figure && !figure->accessibleName().isEmpty(), qPrintable(name));
        QVERIFY2(pdf.all.count(figure->accessibleName()) == 1,
                 qPrintable(figure->accessibleName()));
    }
    // The trimmers re-solved with the losses match the board the report describes, its chokes'
    // resonances included, as the parts' section solves them.
    const QRegularExpressionMatch shown =
        QRegularExpression(u"come mostrati: ([0-9.]+) dB"_s).match(pdf.all);
    QVERIFY2(shown.hasMatch() && shown.captured(1).toDouble() >= 20, qPrintable(shown.captured()));
    // One minus sign on every page, the figures' texts included; an exponent's sign as the main
    // window writes it.
    QVERIFY(pdf.all.contains(u"\u2212"_s));
    const QRegularExpressionMatch hyphen =
        QRegularExpression(u".{0,40}(^|\\W)-[0-9.].{0,20}"_s).match(pdf.all);
    QVERIFY2(!hyphen.hasMatch(), qPrintable(hyphen.captured()));
    // The maps are the only pictures, none of them compressed with loss.
    const QStringList images = pdf.imageList.split(u'\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY2(images.size() == 3, qPrintable(pdf.imageList));
    for (const QString& image : images) {
        QVERIFY2(image.split(u' ', Qt::SkipEmptyParts).value(8) == u"image"_s, qPrintable(image));
    }
    // No text runs into another, a figure's title into its neighbour's least of all.
    QString why;
    const std::vector<Word> words = WordsOf(path, why);
    QVERIFY2(!words.empty(), qPrintable(why));
    for (std::size_t i = 0; i < words.size(); ++i) {
        for (std::size_t j = i + 1; j < words.size() && words[j].page == words[i].page; ++j) {
            const QRectF both = words[i].box.intersected(words[j].box);
            QVERIFY2(both.width() < 0.5 || both.height() < 0.5 * std::min(words[i].box.height(),
                                                                          words[j].box.height()),
                     qPrintable(u"page %1: «%2» runs into «%3»"_s.arg(words[i].page + 1)
                                    .arg(words[i].text, words[j].text)));
        }
    }
}

// No page but the last is more than a third empty: the lowest ink of each page lies in the
// lower third of the area above the footer.
void TestPdfReport::pagesFilled() {
    Analysed analysed(true);
    QVERIFY(analysed.window);
    const QString path = analysed.dir.filePath(u"pagine.pdf"_s);
    QVERIFY(Export(analysed.window, path).isEmpty());
    const ReadPdf pdf(path);
    QVERIFY2(pdf.ok, qPrintable(pdf.why));
    constexpr int Dpi = 24;
    const Run render = Tool(u"pdftoppm"_s, {u"-r"_s, QString::number(Dpi), u"-png"_s, path,
                                            analysed.dir.filePath(u"p"_s)});
    QVERIFY2(render.ok, qPrintable(render.why));
    const int pages = int(pdf.pages.size());
    QVERIFY(pages >= 3);
    for (int page = 1; page < pages; ++page) {
        const QString digits =
            QString::number(page).rightJustified(QString::number(pages).size(), u'0');
        const QImage image(analysed.dir.filePath(u"p-%1.png"_s.arg(digits)));
        QVERIFY(!image.isNull());
        // Above the footer's line, 15 mm and 18 points from the bottom.
        const int bottom = image.height() - int((15 / 25.4 * 72 + 18) * Dpi / 72) - 1;
        int lowest = 0;
        for (int y = 0; y <= bottom; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (QColor(image.pixel(x, y)).lightness() < 200) {
                    lowest = y;
                    break;
                }
            }
        }
        const int top = int(15 / 25.4 * Dpi);
        QVERIFY2(lowest - top >= (bottom - top) * 2 / 3,
                 qPrintable(u"page %1: ink ends at %2 of %3"_s.arg(page).arg(lowest).arg(bottom)));
    }
}

// Each figure's area of its page has ink; an area whose figure draws nothing stays white, so
// the check sees a figure that failed to draw.
void TestPdfReport::figuresDrawnWhereTheyWent() {
    Analysed analysed;
    QVERIFY(analysed.window);
    tarvosel::ReportSection section(u"Figure"_s);
    for (const QString& name : FigureNames) {
        const tarvosel::plot::Figure* figure = analysed.figure(name);
        QVERIFY2(figure, qPrintable(name));
        section.figures.push_back(tarvosel::PlotFigure(*figure));
    }
    section.figures.push_back({u"Nulla"_s, QSizeF(400, 300), [](QPainter&, const QRectF&) {}});
    tarvosel::ReportCover cover{{u"Q1 parallelo"_s, u"f 100 MHz"_s}, {}, {u"Ipotesi."_s}};
    tarvosel::Design design;
    design.f = 100;
    cover.schematic = tarvosel::SchematicFigure(design);
    std::vector<tarvosel::ReportFigure> figures{cover.schematic};
    figures.insert(figures.end(), section.figures.begin(), section.figures.end());
    const tarvosel::PdfReport pdf = tarvosel::ReportPdf(cover, {section});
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

// Paragraphs that run onto further pages: each line at the size it was measured with, also the
// first of a page, drawn after that page's footer.
void TestPdfReport::textKeepsItsSizeOnEveryPage() {
    tarvosel::ReportSection section(u"Righe"_s);
    for (int i = 0; i < 120; ++i) {
        section.lines << u"Riga %1 di un paragrafo lungo."_s.arg(i + 1);
    }
    const tarvosel::PdfReport pdf = tarvosel::ReportPdf({{u"Progetto"_s}, {}, {}}, {section});
    QVERIFY(pdf.pages >= 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"righe.pdf"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pdf.bytes) == pdf.bytes.size());
    file.close();
    QString why;
    const std::vector<Word> words = WordsOf(path, why);
    QVERIFY2(!words.empty(), qPrintable(why));
    double height = 0;
    for (const Word& word : words) {
        if (word.text == u"Riga"_s) {
            height = height > 0 ? height : word.box.height();
            QVERIFY2(qAbs(word.box.height() - height) < 0.1,
                     qPrintable(u"page %1 at %2: %3 points, not %4"_s.arg(word.page + 1)
                                    .arg(word.box.top())
                                    .arg(word.box.height())
                                    .arg(height)));
        }
    }
    QVERIFY(height > 0);
}

QTEST_MAIN(TestPdfReport)
#include "test_pdfreport.moc"
