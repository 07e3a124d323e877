#pragma once

#include "appframe/window_frame.h"

#include <QFont>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <span>

// The window as data: one row per control, in the window's own units, from which Form1
// builds itself. Nothing here knows about widgets.

namespace tarvosel {

// Every control, in the table's order: the key of its row. The row also gives the control's
// object name (Text9, Label31 ...), which is what the outside knows it by.
enum class Control {
    ParallelOption,
    SeriesOption,
    // Q1, parallel model
    RLParallelCaption,
    RLParallelBox,
    RLParallelUnit,
    CLCaption,
    CLBox,
    CLUnit,
    LsCaption,
    LsBox,
    LsUnit,
    // Q1, series model
    RLSeriesCaption,
    RLSeriesBox,
    RLSeriesUnit,
    XLCaption,
    XLBox,
    XLUnit,
    // Q2
    Q2Title,
    RinCaption,
    RinBox,
    RinUnit,
    XinCaption,
    XinBox,
    XinUnit,
    // Frequency and Lpar
    FrequencyFrame,
    FrequencyCaption,
    FrequencyBox,
    FrequencyUnit,
    LparFrame,
    LparCaption,
    LparBox,
    LparUnit,
    // Sizing command with rfc, L and C
    SizingButton,
    RfcCaption,
    RfcBox,
    RfcUnit,
    LCaption,
    LBox,
    LUnit,
    CCaption,
    CBox,
    CUnit,
    // Matching command and its results
    MatchingButton,
    C1Caption,
    C1Result,
    C1Unit,
    C2Caption,
    C2Result,
    C2Unit,
    ReqCaption,
    ReqResult,
    ReqUnit,
    XeqCaption,
    XeqResult,
    XeqUnit,
    RCaption,
    RResult,
    RUnit,
    XCaption,
    XResult,
    XUnit,
    // Clear and exit
    ClearButton,
    ExitButton,
    // Picture and contact
    Schematic,
    Contact,
    // Help captions
    RLParallelHelp,
    CLHelp,
    RLSeriesHelp,
    LsHelp,
    XLHelp,
    LparHelp,
    RfcHelp,
    FrequencyHelp,
    RinXinHelp,
    CAndLHelp,
    Q2InputHelp,
    ExampleValuesHelp,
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

// "Analisi…", in the empty area below "Azzera" and "Esci": the analysis link adds it beside the
// table's controls, placed and checked as they are.
inline constexpr QStringView AnalysisButtonName = u"Command5";
inline constexpr QStringView AnalysisButtonText = u"Analisi…";
inline constexpr Frame AnalysisButtonFrame{9000, 5520, 2055, 255};
static_assert(OnPixelGrid(AnalysisButtonFrame),
              "a position that is not a whole pixel would blur at 96 dpi");

// "Apri progetto…" and "Salva progetto…", below "Analisi…" in the same empty area and style;
// the design file link adds them.
inline constexpr QStringView OpenButtonName = u"Command6";
inline constexpr QStringView OpenButtonText = u"Apri progetto…";
inline constexpr Frame OpenButtonFrame{9000, 5880, 2055, 255};
inline constexpr QStringView SaveButtonName = u"Command7";
inline constexpr QStringView SaveButtonText = u"Salva progetto…";
inline constexpr Frame SaveButtonFrame{9000, 6240, 2055, 255};
static_assert(OnPixelGrid(OpenButtonFrame) && OnPixelGrid(SaveButtonFrame),
              "a position that is not a whole pixel would blur at 96 dpi");

// "Transistori da file…", in the free space left of "Calcola C1 e C2", away from the other
// commands; the transistor link adds it.
inline constexpr QStringView TransistorButtonName = u"Command8";
inline constexpr QStringView TransistorButtonText = u"Transistori da file…";
inline constexpr Frame TransistorButtonFrame{6600, 3720, 2400, 255};
static_assert(OnPixelGrid(TransistorButtonFrame),
              "a position that is not a whole pixel would blur at 96 dpi");

// Row i has the key Control(i).
std::span<const ControlRow, ControlCount> ControlTable();

const ControlRow& RowOf(Control control);

// "Azzera" empties these, in this order: every box of both models, then the results.
std::span<const Control> ClearOrder();

// Tab goes round these; the two option buttons together make one stop.
std::span<const Control> TabOrder();

QFont FaceFont(Face face);

} // namespace tarvosel
