#pragma once

#include "window_frame.h"

#include <QFont>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <span>

// The window as data: one row per control, in the window's own units, from which Form1
// builds itself. Nothing here knows about widgets.

namespace tarvosel {

// Every control, in the table's order: the key of its row. The comment after each is the
// control's object name, which is what the outside (tests, screen readers) knows it by.
enum class Control {
    ParallelOption, // Option1
    SeriesOption,   // Option2
    // Q1, parallel model
    RLParallelCaption, // Label1
    RLParallelBox,     // Text1
    RLParallelUnit,    // Label11
    CLCaption,         // Label2
    CLBox,             // Text4
    CLUnit,            // Label40
    LsCaption,         // Label55
    LsBox,             // Text10
    LsUnit,            // Label56
    // Q1, series model
    RLSeriesCaption, // Label3
    RLSeriesBox,     // Text2
    RLSeriesUnit,    // Label6
    XLCaption,       // Label4
    XLBox,           // Text5
    XLUnit,          // Label5
    // Q2
    Q2Title,    // Label63
    RinCaption, // Label64
    RinBox,     // Text14
    RinUnit,    // Label66
    XinCaption, // Label65
    XinBox,     // Text15
    XinUnit,    // Label67
    // Frequency and Lpar
    FrequencyFrame,   // Shape1
    FrequencyCaption, // Label20
    FrequencyBox,     // Text9
    FrequencyUnit,    // Label21
    LparFrame,        // Shape2
    LparCaption,      // Label14
    LparBox,          // Text6
    LparUnit,         // Label15
    // Sizing command with rfc, L and C
    SizingButton, // Command1
    RfcCaption,   // Label16
    RfcBox,       // Text7
    RfcUnit,      // Label17
    LCaption,     // Label58
    LBox,         // Text13
    LUnit,        // Label59
    CCaption,     // Label18
    CBox,         // Text8
    CUnit,        // Label19
    // Matching command and its results
    MatchingButton, // Command2
    C1Caption,      // Label27
    C1Result,       // Label31
    C1Unit,         // Label29
    C2Caption,      // Label28
    C2Result,       // Label32
    C2Unit,         // Label30
    ReqCaption,     // Label37
    ReqResult,      // Label33
    ReqUnit,        // Label42
    XeqCaption,     // Label38
    XeqResult,      // Label34
    XeqUnit,        // Label44
    RCaption,       // Label39
    RResult,        // Label35
    RUnit,          // Label43
    XCaption,       // Label41
    XResult,        // Label36
    XUnit,          // Label45
    // Clear and exit
    ClearButton, // Command3
    ExitButton,  // Command4
    // Picture and contact
    Schematic, // Image1
    Contact,   // Label54
    // Help captions
    RLParallelHelp,    // Label7
    CLHelp,            // Label8
    RLSeriesHelp,      // Label9
    LsHelp,            // Label57
    XLHelp,            // Label10
    LparHelp,          // Label23
    RfcHelp,           // Label26
    FrequencyHelp,     // Label24
    RinXinHelp,        // Label22
    CAndLHelp,         // Label25
    Q2InputHelp,       // Label12
    ExampleValuesHelp, // Label13
};

// One past the last key; the table has exactly this many rows.
inline constexpr std::size_t ControlCount = std::size_t(Control::ExampleValuesHelp) + 1;

constexpr std::size_t IndexOf(Control control) {
    return static_cast<std::size_t>(control);
}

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
    DefaultBase = 1u << 0, // text box keeps the toolkit's base colour instead of white
    Rounded = 1u << 1,     // shape with rounded corners
    Contact = 1u << 2,     // cyan, bordered
};

struct ControlRow {
    Control key;
    QStringView name; // the object name
    Kind kind;
    int left, top, width, height; // units of 1/1440 inch, from the client area's top-left corner
    QStringView text;
    Align align;
    Face face;
    Shown shown;
    unsigned flags;
    QStringView accessibleName;  // what a screen reader says; empty: the caption itself
    std::optional<Control> help; // the help caption that explains the quantity, if any

    constexpr Frame frame() const { return {left, top, width, height}; }
};

// Row i has the key Control(i).
std::span<const ControlRow, ControlCount> ControlTable();

const ControlRow& RowOf(Control control);

// "Azzera" empties these, in this order: every box of both models, then the results.
std::span<const Control> ClearOrder();

// Tab goes round these; the two option buttons together make one stop.
std::span<const Control> TabOrder();

QFont FaceFont(Face face);

} // namespace tarvosel
