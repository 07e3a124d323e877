#pragma once

#include <QFrame>
#include <QPoint>
#include <QRadioButton>
#include <QWidget>

class QPaintEvent;

// The few controls the toolkit has no ready widget for.

namespace tarvosel {

// A red two-pixel outline, not filled: what lies under it shows through, clicks pass through.
class Shape : public QWidget {
    Q_OBJECT

public:
    Shape(bool rounded, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool rounded_;
};

// The schematic inside a two-pixel sunken border, painted at the screen's own resolution.
class Picture : public QFrame {
    Q_OBJECT

public:
    explicit Picture(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An option button whose caption wraps onto more lines when it is wider than the button.
class OptionButton : public QRadioButton {
    Q_OBJECT

public:
    using QRadioButton::QRadioButton;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace tarvosel
