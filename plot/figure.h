#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <span>

class QContextMenuEvent;
class QEvent;
class QMenu;
class QResizeEvent;
class QToolButton;
class QFontMetricsF;
class QPainter;
class QPaintEvent;

namespace tarvosel::plot {

namespace detail {
struct FigureColours;
}

// Writes `bytes` as the file at `path`; returns an Italian message that names the file and the
// reason on failure, empty on success.
using FileWriter = std::function<QString(const QByteArray& bytes, const QString& path)>;
// Asks for the path to save to (empty: cancelled).
using SavePathChooser = std::function<QString(QWidget* parent, const QString& caption,
                                              const QString& suggested, const QString& filter)>;

// What every figure shares: it paints itself on any painter, so that the screen, an SVG and a
// PDF show the same drawing, and its context menu saves or copies it.
class Figure : public QWidget {
    Q_OBJECT

public:
    explicit Figure(QWidget* parent = nullptr);

    // The figure laid out in `bounds` (logical pixels), as on screen, on any painter. On a
    // device with other dots per inch (a PDF), scale the painter by its dots per inch over the
    // widget's logicalDpiY() first: the drawing is then the screen's, texts included.
    void paint(QPainter& p, const QRectF& bounds) const;

    // At the current size: a bitmap at `ratio` device pixels per logical pixel, an SVG document
    // (vector, titled with the accessible name) and a PNG at twice the logical size.
    QImage toImage(double ratio) const;
    QByteArray toSvg() const;
    QByteArray toPng() const;

    // The context menu's actions: ask for a path and write the file (a failure's message is
    // shown), or put the figure on the clipboard as a bitmap and as SVG.
    void saveAsPng();
    void saveAsSvg();
    void copyToClipboard() const;

    // The file name the save dialog proposes, without its suffix ("figura" until set).
    void setSuggestedName(const QString& baseName);
    // How a save asks for its path and writes, as the figure's owner wants it; an empty
    // function keeps the default: the toolkit's own save dialog, and WriteFileSafely.
    void setSaving(SavePathChooser chooser, FileWriter writer = {});

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The button at the top right corner that offers the same as the context menu.
    QToolButton* exportButton() const { return exportButton_; }

    // Paints the pictures of the figures that are on screen at once, each on a thread of its
    // own, for their next paint to copy while nothing they show changes: figures shown side by
    // side then take as long as the slowest of them, not their sum. The copy is what the paint
    // would draw, pixel for pixel; where it could not be (a painter off whole device pixels, or
    // at another pixel ratio than `ratio`, 0 for the figures' own), the paint draws directly.
    static void PaintAhead(std::span<Figure* const> figures, double ratio = 0);

protected:
    // True while painting the widget itself: what follows the pointer is drawn only then, never
    // into a saved, copied or printed picture.
    bool paintingOnScreen() const { return onScreen_; }
    // Where the export button sits: a corner the figure leaves empty (below the axes' left end).
    virtual Qt::Corner exportCorner() const { return Qt::BottomLeftCorner; }
    // The figure's own drawing, on a painter that paint() has made antialiased, set in the
    // font for its device (measured by `fm`) and filled with the background over `bounds`;
    // paint() restores the painter's state after it.
    virtual void paintFigure(QPainter& p, const QRectF& bounds, const QFontMetricsF& fm,
                             const detail::FigureColours& colours) const = 0;
    // The size hints, in digit widths by lines of the widget's font.
    void setTextSizeHints(QSize natural, QSize least);
    // What the figure shows has changed: the picture painted ahead is stale, a paint is due.
    void changed();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void save(const QByteArray& bytes, const QString& suffix, const QString& caption,
              const QString& filter);

    QSize textSize(QSize inText) const;

    void fillMenu(QMenu& menu);

    QString suggestedName_;
    SavePathChooser chooser_;
    FileWriter writer_;
    QSize naturalInText_, leastInText_;
    QToolButton* exportButton_ = nullptr;
    bool onScreen_ = false;
    QImage ahead_;                                                      // PaintAhead's picture
    QImage::Format screenFormat_ = QImage::Format_ARGB32_Premultiplied; // the last paint's device
};

} // namespace tarvosel::plot
