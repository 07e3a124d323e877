// A figure out of the window: the SVG is vector and says the figure's texts, the PNG is twice
// the logical size and the screen's drawing, the context menu offers its three actions, and a
// save goes through the chooser and the writer the caller gives, or through filewrite.
#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "plot/figures.h"

#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QXmlStreamReader>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace tarvosel;
using namespace tarvosel::plot;

namespace {

// The kinds 0 to 3 are the numbers the data tables use, and a number outside 0 to 2 gives the
// histogram. Two calls with the same kind build equal figures, which the comparison of a hovered
// figure with an untouched one relies on.
std::unique_ptr<Figure> Make(int kind) {
    switch (kind) {
    case 0: {
        auto plot = std::make_unique<XYPlot>();
        plot->setLabels(QStringLiteral("f [MHz]"), QStringLiteral("dB"));
        plot->setCurves({{{{1, 1}, {2, 3}, {3, 2}}, Qt::red, QStringLiteral("perdita")}});
        plot->setMarker(2, QStringLiteral("f"));
        return plot;
    }
    case 1: {
        auto chart = std::make_unique<SmithChart>();
        chart->setTrace({{0, 0}, {0.3, 0.2}}, Qt::red);
        chart->setCaption(QStringLiteral("normalizzato a 50 Ω"));
        chart->setPoints({{{0.3, 0.2}, QStringLiteral("1.05 MHz"), Qt::blue}});
        return chart;
    }
    case 2: {
        auto map = std::make_unique<ColourMap>();
        map->setGrid({1, 2, 3, 4}, 2, 2, 0, 1, 0, 1);
        map->setLabels(QStringLiteral("C1 [pF]"), QStringLiteral("C2 [pF]"), QStringLiteral("dB"));
        return map;
    }
    default: {
        auto histogram = std::make_unique<Histogram>();
        // Four values are counted over the range 0 to 4 in 4 bins, so each bin is 1 wide.
        histogram->setBins(CountIntoBins({1, 2, 2, 3}, 0, 4, 4), Qt::red);
        histogram->setLabels(QStringLiteral("C1 [pF]"), QStringLiteral("schede"));
        histogram->setInterval(ShadedBand{1, 2, QColor(0, 0, 200, 60)}, QStringLiteral("corsa"));
        return histogram;
    }
    }
}

// The SVG's texts and whether it parsed to the end; its shapes and bitmaps counted.
struct Svg {
    bool wellFormed = false;
    QString texts;
    int shapes = 0;
    int images = 0;
    QString title;
};

// Walks the start elements in document order and collects what the tests look at. Elements of
// other names are stepped over, but their children are still visited, so a text nested in groups
// is found at whatever depth it lies.
Svg Parse(const QByteArray& bytes) {
    Svg svg;
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto name = reader.name();
        if (name == QStringLiteral("text")) {
            // Text may be split into child elements, and without IncludeChildElements the first
            // child would raise a parse error. The bar after each text keeps two neighbours from
            // running together: "a" and "b" become "a|b|", in which a search for "ab" finds
            // nothing.
            svg.texts += reader.readElementText(QXmlStreamReader::IncludeChildElements) + u'|';
        } else if (name == QStringLiteral("title")) {
            // Here a child element is an error, so a title holding markup ends the walk and leaves
            // wellFormed false.
            svg.title = reader.readElementText();
        } else {
            for (const char16_t* shape :
                 {u"path", u"polyline", u"polygon", u"ellipse", u"circle", u"line", u"rect"}) {
                // The comparison adds 1 or 0, and as the names differ an element adds at most 1.
                svg.shapes += name == QStringView(shape);
            }
            svg.images += name == QStringLiteral("image");
        }
    }
    // atEnd() is also true after a parse error, so leaving the loop proves nothing by itself. A
    // truncated or empty document ends here with an error and wellFormed false.
    svg.wellFormed = !reader.hasError();
    return svg;
}

// The figure's way to save, as its owner hands it, and the message seam, restored whatever a
// test does.
struct Seams {
    // SetMessagePresenter installs the new presenter and returns the one it replaces, which is
    // what presenter_ keeps. The presenter is shared by the whole program, while the writer and
    // the chooser reach only the figure passed to handTo.
    Seams(FileWriter writer, SavePathChooser chooser, MessagePresenter presenter)
        : writer_(std::move(writer))
        , chooser_(std::move(chooser))
        , presenter_(SetMessagePresenter(std::move(presenter))) {}
    // A failed QVERIFY or QCOMPARE returns from the test function at once, so the restoring is
    // left to the destructor, which runs on that way out too.
    ~Seams() { SetMessagePresenter(presenter_); }
    void handTo(Figure& figure) const { figure.setSaving(chooser_, writer_); }
    FileWriter writer_;
    SavePathChooser chooser_;
    MessagePresenter presenter_;
};

// A figure whose owner hands it a text with a negative number in one of its places.
std::unique_ptr<Figure> WithNegative(const QString& place) {
    // Two numbers in one text show that more than the first minus is replaced, and that a number
    // below 1 is treated like the others.
    const QString text = QStringLiteral("a -3.5 e -0.25");
    // The first word of the place picks the figure and the rest picks which of its texts is
    // filled. A place with no known first word falls through to the histogram at the end.
    if (place.startsWith(u"xy")) {
        auto plot = std::make_unique<XYPlot>();
        // The texts not under test stay empty, so a match in the SVG can come only from the place
        // named.
        plot->setCurves({{{{1, 1}, {2, 3}}, Qt::red, place == u"xy curve" ? text : QString()}});
        plot->setMarker(2, place == u"xy marker" ? text : QString());
        return plot;
    }
    if (place.startsWith(u"smith")) {
        auto chart = std::make_unique<SmithChart>();
        chart->setTrace({{0, 0}, {0.3, 0.2}}, Qt::red);
        if (place == u"smith caption") {
            chart->setCaption(text);
        } else if (place == u"smith point") {
            chart->setPoints({{{0.3, 0.2}, text, Qt::blue}});
        } else if (place == u"smith reference") {
            chart->setReference(LabelledPoint{{-0.3, -0.2}, text, Qt::blue});
        } else if (place == u"smith circle") {
            // The same text goes to the circle and to its legend entry. Finding it in either
            // satisfies the search for the minus sign, while the search for a leftover hyphen
            // covers both.
            chart->setCircles({{{{0.1, 0}, {0, 0.1}, {-0.1, 0}}, Qt::gray, text}});
            chart->setLegend({{LegendEntry::Line, Qt::gray, text}});
        }
        return chart;
    }
    if (place.startsWith(u"map")) {
        auto map = std::make_unique<ColourMap>();
        map->setGrid({-1, -2, -3, -4}, 2, 2, 0, 1, 0, 1);
        if (place == u"map contour") {
            // A contour is given as a number, not a text, so its label is made by the map. The
            // level -2.5 lies between the grid's -1 and -4, so the contour crosses the grid.
            map->setContours({-2.5});
        } else if (place == u"map outline") {
            map->setOutline(QRectF(0.2, 0.2, 0.5, 0.5), text);
        } else {
            map->setPoints({{{0.5, 0.5}, text, Qt::blue}});
        }
        return map;
    }
    auto histogram = std::make_unique<Histogram>();
    histogram->setBins(CountIntoBins({1, 2, 2, 3}, 0, 4, 4), Qt::red);
    if (place == u"histogram interval") {
        histogram->setInterval(ShadedBand{1, 2, QColor(0, 0, 200, 60)}, text);
    } else {
        // One count for each of the 4 bins set above.
        histogram->setLayers({{{0, 1, 2, 1}, Qt::red, text}});
    }
    return histogram;
}

} // namespace

// QtTest runs the private slots in the order declared, calling a slot once for each row of the
// slot with the same name and _data. Each run builds its own figures, so no row depends on an
// earlier one.
class Export : public QObject {
    Q_OBJECT

private slots:
    void svgAndPng_data();
    void svgAndPng();
    void paintOnAFinerDevice_data();
    void paintOnAFinerDevice();
    void contextMenuSavesThroughTheSeams_data();
    void contextMenuSavesThroughTheSeams();
    void defaultWriter_data();
    void defaultWriter();
    void clipboardHoldsBitmapAndSvg();
    void exportsFromAVisibleButton_data();
    void exportsFromAVisibleButton();
    void minusSignInEveryText_data();
    void minusSignInEveryText();
};

void Export::svgAndPng_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("XYPlot") << 0
                            << QStringList{QStringLiteral("f [MHz]"), QStringLiteral("perdita")};
    // The caption is searched only up to the 50, leaving out the space and the Ω. No text given in
    // Make holds "j0.5": it is a label the chart draws itself.
    QTest::newRow("SmithChart") << 1
                                << QStringList{QStringLiteral("normalizzato a 50"),
                                               QStringLiteral("1.05 MHz"), QStringLiteral("j0.5")};
    QTest::newRow("ColourMap") << 2 << QStringList{QStringLiteral("C2 [pF]")};
    QTest::newRow("Histogram") << 3
                               << QStringList{QStringLiteral("schede"), QStringLiteral("corsa")};
}

void Export::svgAndPng() {
    QFETCH(int, kind);
    QFETCH(QStringList, texts);
    const auto figure = Make(kind);
    figure->resize(420, 300);
    figure->setAccessibleName(QStringLiteral("Figura di prova"));
    const Svg svg = Parse(figure->toSvg());
    QVERIFY(svg.wellFormed);
    QCOMPARE(svg.title, QStringLiteral("Figura di prova"));
    for (const QString& text : texts) {
        QVERIFY2(svg.texts.contains(text), qPrintable(svg.texts));
    }
    // Only a floor: it catches an SVG whose drawing has been lost or turned into a bitmap, without
    // tying the test to an exact number of shapes.
    QVERIFY(svg.shapes > 3);
    // Only the map's cells are a bitmap: everything else is drawn as vectors.
    QCOMPARE(svg.images, kind == 2 ? 1 : 0);
    QImage png;
    QVERIFY(png.loadFromData(figure->toPng(), "PNG"));
    QCOMPARE(png.size(), QSize(840, 600));
    // A loaded PNG has a device pixel ratio of 1, so it is given the same ratio as the image it is
    // compared with.
    png.setDevicePixelRatio(2);
    // The PNG is the screen's drawing: the same pixels as the widget rendered at 200 %, without
    // the export button over it.
    QImage screen(QSize(840, 600), QImage::Format_ARGB32_Premultiplied);
    // With a ratio of 2 the widget's 420 by 300 logical pixels cover all 840 by 600 of the image.
    screen.setDevicePixelRatio(2);
    // A new QImage holds uninitialised pixels, so it must be filled before anything is drawn on
    // it.
    screen.fill(Qt::transparent);
    // The flags leave out DrawChildren, which is in the default ones. That is what keeps the
    // button, a child widget, out of the picture.
    figure->render(&screen, {}, {}, QWidget::DrawWindowBackground);
    // Images of different formats never compare equal, so both are brought to the same one first.
    QCOMPARE(png.convertToFormat(QImage::Format_ARGB32),
             screen.convertToFormat(QImage::Format_ARGB32));
}

void Export::paintOnAFinerDevice_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("XYPlot") << 0;
    QTest::newRow("SmithChart") << 1;
    QTest::newRow("ColourMap") << 2;
    QTest::newRow("Histogram") << 3;
}

// A report's device counts more dots per inch than the screen (a PDF 1200): painted there in
// logical pixels, with the painter scaled to the device, a figure is the screen's drawing at
// that scale, texts included, to the pixel.
void Export::paintOnAFinerDevice() {
    QFETCH(int, kind);
    const auto figure = Make(kind);
    figure->resize(300, 220);
    // At a logical 96 dots per inch the scale is 288 / 96 = 3, and the image becomes 900 by 660
    // pixels.
    const double scale = 288.0 / figure->logicalDpiY();
    QImage fine(QSize(300, 220) * scale, QImage::Format_ARGB32_Premultiplied);
    // An image states its resolution in dots per metre and an inch is 0.0254 m, so 288 dots per
    // inch become 11339. This matters for text: Qt turns a font's points into pixels by the
    // device's resolution, so with the painter scaled as well, a font could be enlarged twice.
    fine.setDotsPerMeterX(int(std::lround(288 / 0.0254)));
    fine.setDotsPerMeterY(int(std::lround(288 / 0.0254)));
    fine.fill(Qt::white);
    QPainter p(&fine);
    p.scale(scale, scale);
    figure->paint(p, QRectF(0, 0, 300, 220));
    // Painting must be finished before the image's pixels are read.
    p.end();
    QImage screen(fine.size(), QImage::Format_ARGB32_Premultiplied);
    screen.setDevicePixelRatio(scale);
    screen.fill(Qt::white);
    figure->render(&screen, {}, {}, QWidget::DrawWindowBackground);
    // Back to the ratio that the other image has had all along, so that only the pixels are left
    // to differ.
    screen.setDevicePixelRatio(1);
    QVERIFY(screen == fine);
}

void Export::exportsFromAVisibleButton_data() {
    // The same four kinds serve here, but QtTest looks for the table under the test's own name.
    paintOnAFinerDevice_data();
}

// Each figure shows a button inside its own rectangle that offers the context menu's actions;
// a picture saved while the pointer is over the figure is the one saved without it, no
// crosshair, readout or ring of the sample under the pointer.
void Export::exportsFromAVisibleButton() {
    QFETCH(int, kind);
    const auto figure = Make(kind);
    const auto still = Make(kind);
    for (Figure* f : {figure.get(), still.get()}) {
        f->resize(300, 260);
        f->show();
        // The button counts as visible only once its window is shown, and the mouse moves need a
        // window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(f));
    }
    QToolButton* button = figure->exportButton();
    QVERIFY(button && button->isVisible());
    QVERIFY(figure->rect().contains(button->geometry()));
    QCOMPARE(button->accessibleName(), QStringLiteral("Esporta la figura"));
    QVERIFY(button->menu() != nullptr);
    QStringList offered;
    for (const QAction* item : button->menu()->actions()) {
        offered << item->text();
    }
    QCOMPARE(offered,
             (QStringList{QStringLiteral("Salva come PNG…"), QStringLiteral("Salva come SVG…"),
                          QStringLiteral("Copia negli appunti")}));
    // All three points lie inside the 300 by 260 figure, and the pointer is still over it when the
    // pictures are taken.
    for (const QPoint at : {QPoint(150, 130), QPoint(160, 120), QPoint(190, 110)}) {
        QTest::mouseMove(figure.get(), at);
    }
    // Compared byte for byte, so an export must not hold anything that changes from one call to
    // the next, such as the time.
    QCOMPARE(figure->toPng(), still->toPng());
    QCOMPARE(figure->toSvg(), still->toSvg());
}

// The action is an index into the menu. The third one, the clipboard, asks for no path and has its
// own test. An empty path stands for a cancelled chooser, and an empty failure for a write that
// succeeded.
void Export::contextMenuSavesThroughTheSeams_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("failure");
    QTest::newRow("PNG") << 0 << QStringLiteral("/nowhere/a.png") << QString();
    QTest::newRow("SVG") << 1 << QStringLiteral("/nowhere/a.svg") << QString();
    QTest::newRow("cancelled") << 0 << QString() << QString();
    QTest::newRow("writer fails") << 1 << QStringLiteral("/nowhere/b.svg")
                                  << QStringLiteral("«b.svg» non è stato scritto: disco pieno.");
}

// The menu, opened by a right click, lists the three actions letter for letter; the chosen one
// asks the chooser (suggesting the figure's name) and hands the bytes to the writer, whose
// reason for a failure is shown in Italian with the path.
void Export::contextMenuSavesThroughTheSeams() {
    QFETCH(int, action);
    QFETCH(QString, path);
    QFETCH(QString, failure);
    QString suggested, written, shown;
    QByteArray bytes;
    int writes = 0;
    // The lambdas hold references to the locals above, so those must be declared first: locals are
    // destroyed in reverse order, and the seams go before what they refer to. The writer only
    // records its arguments, so the folder in the paths need not exist.
    const Seams seams(
        [&](const QByteArray& data, const QString& to) {
            ++writes;
            bytes = data;
            written = to;
            return failure;
        },
        [&](QWidget*, const QString&, const QString& name, const QString&) {
            suggested = name;
            return path;
        },
        [&](const QString& message) { shown = message; });
    const auto figure = Make(1);
    seams.handTo(*figure);
    figure->resize(300, 300);
    figure->setSuggestedName(QStringLiteral("carta-di-smith"));
    figure->show();
    QVERIFY(QTest::qWaitForWindowExposed(figure.get()));
    QStringList offered;
    // Queued before the event is sent, because the test counts on the open menu holding sendEvent
    // in an event loop of its own. The timer fires inside that loop, and the list is read as soon
    // as sendEvent returns.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failure here leaves only the lambda. The test itself goes on and stops at the
        // comparison of the offered actions, whose list is then empty.
        QVERIFY(menu != nullptr);
        for (QAction* item : menu->actions()) {
            offered << item->text();
        }
        // Triggering an action from code does not close the popup, so close() has to follow for
        // the menu's loop to end.
        menu->actions().at(action)->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(150, 150),
                            figure->mapToGlobal(QPoint(150, 150)));
    QApplication::sendEvent(figure.get(), &event);
    QCOMPARE(offered,
             (QStringList{QStringLiteral("Salva come PNG…"), QStringLiteral("Salva come SVG…"),
                          QStringLiteral("Copia negli appunti")}));
    // Only the file name is compared, so the figure is free to put a folder before it. The
    // cancelled row passes here too, since the chooser is asked before it can be cancelled.
    QCOMPARE(QFileInfo(suggested).fileName(), action == 0 ? QStringLiteral("carta-di-smith.png")
                                                          : QStringLiteral("carta-di-smith.svg"));
    QCOMPARE(writes, path.isEmpty() ? 0 : 1);
    if (path.isEmpty()) {
        return;
    }
    QCOMPARE(written, path);
    QCOMPARE(bytes, action == 0 ? figure->toPng() : figure->toSvg());
    QCOMPARE(shown.isEmpty(), failure.isEmpty());
    // The writer's reason must arrive unchanged, with nothing put around it. On success both
    // strings are empty, so the presenter must not have been given any text.
    QCOMPARE(shown, failure);
}

void Export::defaultWriter_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("written");
    QTest::newRow("new file") << QStringLiteral("new.png") << true;
    QTest::newRow("over a file") << QStringLiteral("old.png") << true;
    QTest::newRow("a folder") << QStringLiteral("folder") << false;
    // Opening a FIFO for writing normally blocks until something reads from it, so this row would
    // hang, not just fail, if the save simply opened its target.
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << false;
    QTest::newRow("no such folder") << QStringLiteral("missing/x.png") << false;
}

// Without a writer of the caller's the figure saves through filewrite: what is there
// beforehand stays as it was whenever the write is refused, and the refusal is shown.
void Export::defaultWriter() {
    QFETCH(QString, target);
    QFETCH(bool, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // The inner block closes the file, so its three bytes are on disk before the figure saves.
        QFile old(dir.filePath(QStringLiteral("old.png")));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
    const QString path = dir.filePath(target);
    QString shown;
    const Seams seams(
        {}, [&](QWidget*, const QString&, const QString&, const QString&) { return path; },
        [&](const QString& message) { shown = message; });
    const auto figure = Make(0);
    seams.handTo(*figure);
    figure->resize(200, 150);
    // Called directly and on a figure never shown: saving needs neither the menu nor a visible
    // window.
    figure->saveAsPng();
    QCOMPARE(shown.isEmpty(), written);
    const QFileInfo info(path);
    if (written) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), figure->toPng());
    } else {
        // For the folder and the FIFO this also proves that they were not replaced by an ordinary
        // file.
        QVERIFY(!info.exists() || !info.isFile());
    }
    QFile old(dir.filePath(QStringLiteral("old.png")));
    QVERIFY(old.open(QIODevice::ReadOnly));
    // The old content must survive in every row except the one that saves over it.
    QCOMPARE(old.readAll() == QByteArrayLiteral("old"), target != QStringLiteral("old.png"));
    // The folder starts with three entries: old.png, folder and fifo. Only the new file makes them
    // 4, so a temporary file left in view would upset the count. QDir::System is needed for the
    // FIFO to be listed.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
        written && target == QStringLiteral("new.png") ? 4 : 3);
}

void Export::clipboardHoldsBitmapAndSvg() {
    const auto figure = Make(3);
    figure->resize(300, 200);
    figure->copyToClipboard();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QVERIFY(data != nullptr);
    // The bitmap has twice the logical 300 by 200, as the PNG does. If the clipboard held no
    // image, the cast would give a null one and the sizes would differ.
    QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), QSize(600, 400));
    QVERIFY(
        Parse(data->data(QStringLiteral("image/svg+xml"))).texts.contains(QStringLiteral("corsa")));
}

void Export::minusSignInEveryText_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("shown");
    const QString text = QStringLiteral("a \u22123.5 e \u22120.25");
    for (const char* place :
         {"xy curve", "xy marker", "smith caption", "smith point", "smith reference",
          "smith circle", "map outline", "map point", "histogram interval", "histogram layer"}) {
        QTest::newRow(place) << QString::fromLatin1(place) << text;
    }
    // Kept out of the loop because the map writes this label from the level itself, so the
    // expected text is the number alone.
    QTest::newRow("map contour") << QStringLiteral("map contour") << QStringLiteral("\u22122.5");
}

// Whatever text the owner gives, a number's minus is drawn as the minus sign, as the ticks are.
void Export::minusSignInEveryText() {
    QFETCH(QString, place);
    QFETCH(QString, shown);
    const auto figure = WithNegative(place);
    figure->resize(420, 300);
    const Svg svg = Parse(figure->toSvg());
    QVERIFY(svg.wellFormed);
    QVERIFY2(svg.texts.contains(shown), qPrintable(svg.texts));
    // Matches a hyphen that starts a number: at the beginning or after a non-word character, and
    // followed by a digit or a point. " -3.5" is caught, and so is "|-4" at the start of a later
    // text, while the hyphen in "C1-2" is not.
    QVERIFY2(!svg.texts.contains(QRegularExpression(QStringLiteral("(^|\\W)-[0-9.]"))),
             qPrintable(svg.texts));
}

// The tests use widgets and the clipboard, so they need the QApplication this macro creates. The
// moc file is included at the end because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(Export)
#include "test_plot_export.moc"
