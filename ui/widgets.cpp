/*
 * Paints three small controls by hand: an outline, a framed picture and a radio button with a
 * wrapping caption. Each does its drawing in its own paintEvent, from the widget's current size
 * and state, so nothing is cached between paints.
 */
#include "ui/widgets.h"

#include "ui/artwork.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QRectF>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace tarvosel {

Shape::Shape(bool rounded, QWidget* parent)
    : QWidget(parent)
    , rounded_(rounded) {
    // Mouse events go to whatever lies beneath, so an outline laid over other controls doesn't
    // block them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, rounded_);
    p.setPen(QPen(QColor(255, 0, 0), 2));
    p.setBrush(Qt::NoBrush);
    // The line lies wholly inside the control, as a frame drawn on its edge would be cut.
    const QRectF outline = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (rounded_) {
        // A quarter of the shorter side: a 42 by 102 widget has a 40 by 100 outline and corners of
        // radius 10.
        const qreal radius = qMin(outline.width(), outline.height()) / 4;
        p.drawRoundedRect(outline, radius, radius);
    } else {
        p.drawRect(outline);
    }
}

Picture::Picture(QWidget* parent)
    : QFrame(parent) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
}

void Picture::paintEvent(QPaintEvent* event) {
    // The frame comes first; the origin then moves inside it, so the schematic starts clear of the
    // border.
    QFrame::paintEvent(event);
    QPainter p(this);
    p.translate(contentsRect().topLeft());
    PaintSchematic(p);
}

void OptionButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    // Only the rectangle differs in this copy; the checked, hover and enabled states carry over to
    // the indicator.
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    p.drawPrimitive(QStyle::PE_IndicatorRadioButton, indicator);

    const QRect contents = style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this);
    constexpr int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
    p.drawItemText(contents, flags, palette(), isEnabled(), text(), QPalette::WindowText);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Hugs the wrapped caption, not the whole button, and is cut to the widget when the text
        // overflows.
        focus.rect =
            fontMetrics().boundingRect(contents, flags, text()).adjusted(-1, 0, 1, 0) & rect();
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// The style measures the caption as one line; the whole button is the caption here.
bool OptionButton::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

} // namespace tarvosel
