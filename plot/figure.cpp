/*
 * A base widget for figures, which sends the screen, PNG, SVG and clipboard through the same
 * paint() and leaves the drawing itself to paintFigure(). For the screen, PaintAhead() may render
 * several figures into their ahead_ images on pool threads, and the next paintEvent() copies such
 * an image if it still fits the target exactly, or else paints directly. Resizes, style changes
 * and changed() drop the image, so a stale one is not shown. Exports render afresh without
 * touching ahead_, then go through save(), whose path chooser and writer can be replaced.
 */
#include "plot/figure.h"

#include "plot/axes.h"

#include "fieldtext/fieldtext.h"
#include "filewrite/filewrite.h"
#include "messagebox/messagebox.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QMenu>
#include <QMimeData>
#include <QPaintEngine>
#include <QPainter>
#include <QSemaphore>
#include <QStyle>
#include <QSvgGenerator>
#include <QThreadPool>
#include <QToolButton>

#include <utility>
#include <vector>

namespace tarvosel::plot {

namespace {

QString AskSavePath(QWidget* parent, const QString& caption, const QString& suggested,
                    const QString& filter) {
    // The toolkit's own dialog, which speaks the program's language and can be driven in tests.
    QFileDialog dialog(parent, caption, suggested, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    // Appended when the typed name has no extension: with "figura.png" suggested, typing "prova"
    // gives "prova.png".
    dialog.setDefaultSuffix(QFileInfo(suggested).suffix());
    // A cancelled dialog gives an empty path, which save() takes as a request to write nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace

Figure::Figure(QWidget* parent)
    : QWidget(parent)
    , suggestedName_(QStringLiteral("figura")) {
    // paint() covers every pixel: nothing under the figure need be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    exportButton_ = new QToolButton(this);
    exportButton_->setObjectName(QStringLiteral("figureExport"));
    exportButton_->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    exportButton_->setText(QStringLiteral("Esporta…"));
    exportButton_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    exportButton_->setAccessibleName(QStringLiteral("Esporta la figura"));
    exportButton_->setToolTip(QStringLiteral("Salva la figura come PNG o SVG, o copiala"));
    exportButton_->setAutoRaise(true);
    // Reachable with the Tab key, while a click leaves the focus where it was.
    exportButton_->setFocusPolicy(Qt::TabFocus);
    auto* menu = new QMenu(exportButton_);
    fillMenu(*menu);
    exportButton_->setMenu(menu);
    exportButton_->setPopupMode(QToolButton::InstantPopup);
}

void Figure::fillMenu(QMenu& menu) {
    menu.addAction(QStringLiteral("Salva come PNG…"), this, &Figure::saveAsPng);
    menu.addAction(QStringLiteral("Salva come SVG…"), this, &Figure::saveAsSvg);
    menu.addAction(QStringLiteral("Copia negli appunti"), this, &Figure::copyToClipboard);
}

void Figure::resizeEvent(QResizeEvent* event) {
    ahead_ = QImage();
    QWidget::resizeEvent(event);
    const QSize size = exportButton_->sizeHint();
    const Qt::Corner corner = exportCorner();
    const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
    const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
    exportButton_->setGeometry(right ? width() - size.width() : 0,
                               bottom ? height() - size.height() : 0, size.width(), size.height());
}

// Fills the whole of bounds before paintFigure() draws, as WA_OpaquePaintEvent and the
// uninitialised images of PaintAhead() require. Font and metrics are taken for the painter's own
// device, so text is measured at the resolution it is drawn in. The caller's painter state is
// restored at the end.
void Figure::paint(QPainter& p, const QRectF& bounds) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(detail::FontFor(*this, p.device()));
    const QFontMetricsF fm(p.font(), p.device());
    const detail::FigureColours colours = detail::ColoursOf(palette());
    p.fillRect(bounds, colours.background);
    paintFigure(p, bounds, fm, colours);
    p.restore();
}

void Figure::setTextSizeHints(QSize natural, QSize least) {
    naturalInText_ = natural;
    leastInText_ = least;
    updateGeometry();
}

QSize Figure::textSize(QSize inText) const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(QLatin1Char('0')) * inText.width(), fm.height() * inText.height()};
}

QSize Figure::sizeHint() const {
    return textSize(naturalInText_);
}

QSize Figure::minimumSizeHint() const {
    return textSize(leastInText_);
}

void Figure::changed() {
    // Dropped before the repaint is requested: the old image would still match in size, format and
    // ratio, and paintEvent() would show it again.
    ahead_ = QImage();
    update();
}

void Figure::changeEvent(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::PaletteChange || type == QEvent::FontChange ||
        type == QEvent::StyleChange || type == QEvent::EnabledChange ||
        type == QEvent::ActivationChange) {
        ahead_ = QImage(); // the colours or the text it was painted in
    }
    QWidget::changeEvent(event);
}

void Figure::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Painted ahead into the format of the pixels painted into, so that the copy is what this
    // paint would draw there.
    if (const QPaintDevice* target = p.paintEngine()->paintDevice();
        target != nullptr && target->devType() == QInternal::Image) {
        screenFormat_ = static_cast<const QImage*>(target)->format();
    }
    const QRectF bounds(rect());
    // The copy must fall pixel for pixel. At ratio 1.25 a width of 101 needs 126.25 pixels,
    // rounded to 126, which is 100.8 wide again and not 101, so that figure is painted directly. A
    // copy that fits is kept for later repaints.
    if (!ahead_.isNull() && ahead_.format() == screenFormat_ &&
        ahead_.devicePixelRatio() == p.deviceTransform().m11() &&
        ahead_.deviceIndependentSize() == bounds.size() && detail::OnWholePixels(p, bounds)) {
        p.drawImage(QPointF(0, 0), ahead_);
        return;
    }
    ahead_ = QImage();
    // Set around paints meant for the window, here and in PaintAhead(); toImage() and toSvg()
    // leave it alone.
    onScreen_ = true;
    paint(p, bounds);
    onScreen_ = false;
}

// Call on the GUI thread, listing each figure once, since two threads must not paint into one
// image. A ratio of zero or less means each figure's own.
void Figure::PaintAhead(std::span<Figure* const> figures, double ratio) {
    std::vector<Figure*> due;
    for (Figure* figure : figures) {
        if (figure == nullptr || figure->visibleRegion().isEmpty()) {
            continue; // no paint is coming for it
        }
        const double at = ratio > 0 ? ratio : figure->devicePixelRatio();
        figure->ahead_ = QImage((QSizeF(figure->size()) * at).toSize(), figure->screenFormat_);
        figure->ahead_.setDevicePixelRatio(at);
        due.push_back(figure);
    }
    // Each figure reads only itself, and the GUI thread waits here: nothing changes under them.
    // The pool's threads live on between steps, and with them their fonts' glyphs.
    const auto render = [](Figure* figure) {
        QPainter p(&figure->ahead_);
        figure->onScreen_ = true;
        figure->paint(p, QRectF(figure->rect()));
        figure->onScreen_ = false;
    };
    QSemaphore done;
    int helped = 0;
    // The first figure is left for this thread, which would otherwise sit idle while the pool
    // works.
    for (std::size_t i = 1; i < due.size(); ++i) {
        Figure* figure = due[i];
        if (QThreadPool::globalInstance()->tryStart([&render, &done, figure] {
                render(figure);
                done.release();
            })) {
            ++helped;
        } else {
            render(figure); // no thread free: here, in turn
        }
    }
    if (!due.empty()) {
        render(due.front());
    }
    // Waits for one release per accepted task: with four figures due and one of the three tasks
    // refused, helped is 2. The tasks hold references to render and done, so returning earlier
    // would leave them dangling.
    done.acquire(helped);
}

QImage Figure::toImage(double ratio) const {
    // A 400 by 300 figure at ratio 2 becomes 800 by 600 pixels; with the ratio set on the image,
    // painting still uses widget coordinates.
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paint(p, QRectF(rect()));
    return image;
}

QByteArray Figure::toSvg() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size());
    generator.setViewBox(QRectF(rect()));
    generator.setResolution(logicalDpiY());
    generator.setTitle(accessibleName());
    QPainter p(&generator);
    paint(p, QRectF(rect()));
    // The generator completes the document when painting ends, so this must come before bytes is
    // returned.
    p.end();
    return bytes;
}

QByteArray Figure::toPng() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    toImage(2).save(&buffer, "PNG");
    return bytes;
}

void Figure::setSuggestedName(const QString& baseName) {
    suggestedName_ = baseName;
}

void Figure::setSaving(SavePathChooser chooser, FileWriter writer) {
    chooser_ = std::move(chooser);
    writer_ = std::move(writer);
}

void Figure::save(const QByteArray& bytes, const QString& suffix, const QString& caption,
                  const QString& filter) {
    const QString suggested = QDir::home().filePath(suggestedName_ + QLatin1Char('.') + suffix);
    // An empty chooser_ or writer_ falls back to the built-in dialog or to WriteFileSafely(). A
    // writer returns the message to show, empty on success.
    const QString path = chooser_ ? chooser_(this, caption, suggested, filter)
                                  : AskSavePath(this, caption, suggested, filter);
    if (path.isEmpty()) {
        return;
    }
    const QString failure = writer_ ? writer_(bytes, path) : WriteFileSafely(path, bytes).message;
    if (!failure.isEmpty()) {
        ShowMessage(failure);
    }
}

void Figure::saveAsPng() {
    // The bytes are rendered before the dialog opens, so the file holds the figure as it was when
    // the command was chosen.
    save(toPng(), QStringLiteral("png"), QStringLiteral("Salva la figura come PNG"),
         QStringLiteral("Immagini PNG (*.png)"));
}

void Figure::saveAsSvg() {
    save(toSvg(), QStringLiteral("svg"), QStringLiteral("Salva la figura come SVG"),
         QStringLiteral("Disegni SVG (*.svg)"));
}

void Figure::copyToClipboard() const {
    auto* mime = new QMimeData;
    mime->setImageData(toImage(2));
    mime->setData(QStringLiteral("image/svg+xml"), toSvg());
    // The clipboard takes ownership of mime, so it is not deleted here. It carries both forms, and
    // the receiving program picks the one it can use.
    QApplication::clipboard()->setMimeData(mime);
}

void Figure::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    fillMenu(menu);
    menu.exec(event->globalPos());
}

} // namespace tarvosel::plot
