#pragma once

#include <QFont>
#include <QStringView>

#include <span>

// The window as data: one row per control, in the window's own units, from which Form1
// builds itself. Nothing here knows about widgets.

namespace tarvosel {

enum class Kind {
    TextBox,
    Label,
    ResultCaption, // a label the matching command writes: white, bordered, selectable
    CommandButton,
    OptionButton,
    Shape, // red outline, rectangle or (Rounded) rounded rectangle
    Picture,
};

enum class Align { Left, Right, Center };

enum class Face {
    Default, // the window's own font
    Bold,
    Symbol, // the unit captions with the ohm sign
};

// Which model of Q1 shows the control; Always controls are never hidden.
enum class Shown { Always, Parallel, Series };

enum Flag : unsigned {
    NoFlags = 0,
    DefaultBase = 1u << 0,   // text box keeps the toolkit's base colour instead of white
    CreatedHidden = 1u << 1, // hidden until its model's set shows it
    Rounded = 1u << 2,       // shape with rounded corners
    Contact = 1u << 3,       // cyan, bordered
};

struct ControlRow {
    QStringView name;
    Kind kind;
    int left, top, width, height; // 1/1440 inch from the client area's top-left corner
    QStringView text;
    Align align;
    Face face;
    Shown shown;
    unsigned flags;
    QStringView accessibleName; // what a screen reader says; empty: the caption itself
    QStringView help;           // the help caption that explains the quantity, if any
};

// 15 units make one logical pixel.
inline constexpr int UnitsPerPixel = 15;

std::span<const ControlRow> ControlTable();

// "Azzera" empties these, in this order: every box of both models, then the results.
std::span<const QStringView> ClearOrder();

// Tab goes round these; the two option buttons together make one stop.
std::span<const QStringView> TabOrder();

// Makes the faces the window names resolve to fonts this system has; safe to call again.
void InstallFontSubstitutes();

QFont FaceFont(Face face);

} // namespace tarvosel
