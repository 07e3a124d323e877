/*
 * Holds the main window's layout and wording as a compile-time table, one row for each control,
 * and answers lookups into it. A Control's numeric value doubles as its row number, so RowOf
 * indexes instead of searching, and static_asserts stop the build if that numbering, the row
 * count, the help references or the pixel grid is broken. Two further lists of keys give the order
 * for emptying fields and the order for Tab. The accessors hand out views and references to
 * constants that last for the whole run, so callers may keep them. FaceFont turns a row's face
 * into a font and needs a running GUI application.
 */
#include "ui/controls.h"

#include <QFont>
#include <QFontDatabase>
#include <QString>

#include <array>
#include <cstddef>

namespace tarvosel {
namespace {

// These aliases keep each table row on one line. For a box, the row's text is its starting
// content, such as "20.3" for RL in the parallel model, and the accessible name carries quantity
// and unit, because the content alone would not say what the number means.
constexpr Kind Box = Kind::TextBox;
constexpr Kind Lbl = Kind::Label;
// Result rows start with an empty text, so their accessible name, such as "C1 [pF]", is what
// identifies them until the matching command has written a value.
constexpr Kind Res = Kind::ResultCaption;
constexpr Kind Cmd = Kind::CommandButton;
constexpr Kind Opt = Kind::OptionButton;
constexpr Align Left = Align::Left;
constexpr Align Right = Align::Right;
constexpr Align Center = Align::Center;
// The face is chosen for each row apart from its kind: labels beside the boxes are bold, while the
// help texts, which are labels too, take the default face.
constexpr Face Def = Face::Default;
constexpr Face Bold = Face::Bold;
// Goes together with the Ohm text: the rows with this face are the ones whose caption is the ohm
// unit. Other units, such as "[pF]" and "[nH]", use Bold.
constexpr Face Sym = Face::Symbol;
constexpr Shown All = Shown::Always;
// A quantity that both models have gets separate rows rather than one that moves. RL has a box at
// left 7080 for the parallel model and another at 9480 for the series one, each with its own
// caption, unit and help, so switching models is a matter of showing and hiding.
constexpr Shown Par = Shown::Parallel;
constexpr Shown Ser = Shown::Series;

// The symbol face's "[W]" is the ohm sign in brackets; here it is written as what it shows.
constexpr QStringView Ohm = u"[Ω]";

// clang-format off
constexpr std::array Controls{
    // Model choice
    ControlRow{Control::ParallelOption, u"Option1", Opt, 7080, 240, 2055, 375, u"Parametri del transistor Q1 parallelo", Left, Def, All, NoFlags, {}, {}},
    ControlRow{Control::SeriesOption, u"Option2", Opt, 9480, 240, 2055, 375, u"Parametri del transistor Q1 serie", Left, Def, All, NoFlags, {}, {}},
    // Q1, parallel model
    ControlRow{Control::RLParallelCaption, u"Label1", Lbl, 6720, 720, 255, 255, u"RL", Center, Bold, Par, NoFlags, {}, {}},
    ControlRow{Control::RLParallelBox, u"Text1", Box, 7080, 720, 1095, 285, u"20.3", Right, Bold, Par, NoFlags, u"RL [Ω]", Control::RLParallelHelp},
    ControlRow{Control::RLParallelUnit, u"Label11", Lbl, 8280, 720, 375, 255, Ohm, Left, Sym, Par, NoFlags, {}, {}},
    ControlRow{Control::CLCaption, u"Label2", Lbl, 6720, 1080, 255, 255, u"CL", Center, Bold, Par, NoFlags, {}, {}},
    ControlRow{Control::CLBox, u"Text4", Box, 7080, 1080, 1095, 285, u"12.9", Right, Bold, Par, NoFlags, u"CL [pF]", Control::CLHelp},
    ControlRow{Control::CLUnit, u"Label40", Lbl, 8280, 1080, 375, 255, u"[pF]", Left, Bold, Par, NoFlags, {}, {}},
    ControlRow{Control::LsCaption, u"Label55", Lbl, 6600, 1440, 375, 255, u"Ls", Center, Bold, Par, NoFlags, {}, {}},
    ControlRow{Control::LsBox, u"Text10", Box, 7080, 1440, 1095, 285, u"1", Right, Bold, Par, NoFlags, u"Ls [nH]", Control::LsHelp},
    ControlRow{Control::LsUnit, u"Label56", Lbl, 8280, 1440, 375, 255, u"[nH]", Center, Bold, Par, NoFlags, {}, {}},
    // Q1, series model
    ControlRow{Control::RLSeriesCaption, u"Label3", Lbl, 9120, 720, 255, 255, u"RL", Center, Bold, Ser, NoFlags, {}, {}},
    ControlRow{Control::RLSeriesBox, u"Text2", Box, 9480, 720, 1095, 285, u"12.7", Right, Bold, Ser, NoFlags, u"RL [Ω]", Control::RLSeriesHelp},
    ControlRow{Control::RLSeriesUnit, u"Label6", Lbl, 10680, 720, 375, 255, Ohm, Left, Sym, Ser, NoFlags, {}, {}},
    ControlRow{Control::XLCaption, u"Label4", Lbl, 9120, 1080, 255, 255, u"XL", Left, Bold, Ser, NoFlags, {}, {}},
    ControlRow{Control::XLBox, u"Text5", Box, 9480, 1080, 1095, 285, u"-6.87", Right, Bold, Ser, NoFlags, u"XL [Ω]", Control::XLHelp},
    ControlRow{Control::XLUnit, u"Label5", Lbl, 10680, 1080, 375, 255, Ohm, Left, Sym, Ser, NoFlags, {}, {}},
    // Q2
    ControlRow{Control::Q2Title, u"Label63", Lbl, 11760, 240, 1095, 375, u"Parametri del transistor Q2", Left, Def, All, NoFlags, {}, {}},
    ControlRow{Control::RinCaption, u"Label64", Lbl, 11280, 720, 375, 255, u"Rin", Center, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::RinBox, u"Text14", Box, 11760, 720, 1095, 285, u"1.6", Right, Bold, All, NoFlags, u"Rin [Ω]", Control::RinXinHelp},
    ControlRow{Control::RinUnit, u"Label66", Lbl, 12960, 720, 375, 255, Ohm, Left, Sym, All, NoFlags, {}, {}},
    ControlRow{Control::XinCaption, u"Label65", Lbl, 11280, 1080, 375, 255, u"Xin", Left, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::XinBox, u"Text15", Box, 11760, 1080, 1095, 285, u"5.2", Right, Bold, All, NoFlags, u"Xin [Ω]", Control::RinXinHelp},
    ControlRow{Control::XinUnit, u"Label67", Lbl, 12960, 1080, 375, 255, Ohm, Left, Sym, All, NoFlags, {}, {}},
    // Frequency and Lpar, each in its red frame
    ControlRow{Control::FrequencyFrame, u"Shape1", Kind::Shape, 7320, 1800, 2415, 495, {}, Left, Def, All, NoFlags, {}, {}},
    ControlRow{Control::FrequencyCaption, u"Label20", Lbl, 7440, 1920, 255, 255, u"f", Center, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::FrequencyBox, u"Text9", Box, 7800, 1920, 1095, 285, u"470", Right, Bold, All, NoFlags, u"f [MHz]", Control::FrequencyHelp},
    ControlRow{Control::FrequencyUnit, u"Label21", Lbl, 9000, 1920, 495, 255, u"[MHz]", Center, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::LparFrame, u"Shape2", Kind::Shape, 10680, 1800, 2415, 495, {}, Left, Def, All, Rounded, {}, {}},
    ControlRow{Control::LparCaption, u"Label14", Lbl, 10680, 1920, 495, 255, u"Lpar", Right, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::LparBox, u"Text6", Box, 11280, 1920, 1095, 285, u"6", Right, Bold, All, NoFlags, u"Lpar [nH]", Control::LparHelp},
    ControlRow{Control::LparUnit, u"Label15", Lbl, 12600, 1920, 375, 255, u"[nH]", Center, Bold, All, NoFlags, {}, {}},
    // Sizing command with rfc, L and C
    ControlRow{Control::SizingButton, u"Command1", Cmd, 9000, 2640, 2535, 255, u"Dimensiona rfc, L e C", Center, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::RfcCaption, u"Label16", Lbl, 6840, 3000, 375, 255, u"rfc", Right, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::RfcBox, u"Text7", Box, 7320, 3000, 1095, 285, u"50", Right, Bold, All, DefaultBase, u"rfc [nH]", Control::RfcHelp},
    ControlRow{Control::RfcUnit, u"Label17", Lbl, 8520, 3000, 375, 255, u"[nH]", Right, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::LCaption, u"Label58", Lbl, 9240, 3000, 255, 255, u"L", Right, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::LBox, u"Text13", Box, 9600, 3000, 1095, 285, u"9.4", Right, Bold, All, DefaultBase, u"L [nH]", Control::CAndLHelp},
    ControlRow{Control::LUnit, u"Label59", Lbl, 10800, 3000, 495, 255, u"nH", Center, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::CCaption, u"Label18", Lbl, 11520, 3000, 255, 255, u"C", Center, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::CBox, u"Text8", Box, 11880, 3000, 1095, 285, u"30", Right, Bold, All, DefaultBase, u"C [pF]", Control::CAndLHelp},
    ControlRow{Control::CUnit, u"Label19", Lbl, 13080, 3000, 375, 255, u"[pF]", Left, Bold, All, NoFlags, {}, {}},
    // Matching command and its results
    ControlRow{Control::MatchingButton, u"Command2", Cmd, 9240, 3720, 1935, 255, u"Calcola C1 e C2", Center, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::C1Caption, u"Label27", Lbl, 7920, 4080, 255, 255, u"C1", Left, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::C1Result, u"Label31", Res, 8280, 4080, 1095, 255, {}, Right, Bold, All, NoFlags, u"C1 [pF]", {}},
    ControlRow{Control::C1Unit, u"Label29", Lbl, 9480, 4080, 375, 255, u"[pF]", Right, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::C2Caption, u"Label28", Lbl, 10320, 4080, 255, 255, u"C2", Right, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::C2Result, u"Label32", Res, 10680, 4080, 1095, 255, {}, Right, Bold, All, NoFlags, u"C2 [pF]", {}},
    ControlRow{Control::C2Unit, u"Label30", Lbl, 11880, 4080, 375, 255, u"[pF]", Left, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::ReqCaption, u"Label37", Lbl, 7800, 4440, 375, 255, u"Req", Right, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::ReqResult, u"Label33", Res, 8280, 4440, 1095, 255, {}, Right, Bold, All, NoFlags, u"Req [Ω]", {}},
    ControlRow{Control::ReqUnit, u"Label42", Lbl, 9480, 4440, 375, 255, Ohm, Right, Sym, All, NoFlags, {}, {}},
    ControlRow{Control::XeqCaption, u"Label38", Lbl, 10200, 4440, 375, 255, u"Xeq", Right, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::XeqResult, u"Label34", Res, 10680, 4440, 1095, 255, {}, Right, Bold, All, NoFlags, u"Xeq [Ω]", {}},
    ControlRow{Control::XeqUnit, u"Label44", Lbl, 11760, 4440, 375, 255, Ohm, Right, Sym, All, NoFlags, {}, {}},
    ControlRow{Control::RCaption, u"Label39", Lbl, 7800, 4800, 375, 255, u"R", Right, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::RResult, u"Label35", Res, 8280, 4800, 1095, 255, {}, Right, Bold, All, NoFlags, u"R [Ω]", {}},
    ControlRow{Control::RUnit, u"Label43", Lbl, 9480, 4800, 375, 255, Ohm, Right, Sym, All, NoFlags, {}, {}},
    ControlRow{Control::XCaption, u"Label41", Lbl, 10320, 4800, 255, 255, u"X", Right, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::XResult, u"Label36", Res, 10680, 4800, 1095, 255, {}, Right, Bold, All, NoFlags, u"X [Ω]", {}},
    ControlRow{Control::XUnit, u"Label45", Lbl, 11760, 4800, 375, 255, Ohm, Right, Sym, All, NoFlags, {}, {}},
    // Clear and exit
    ControlRow{Control::ClearButton, u"Command3", Cmd, 9000, 5160, 735, 255, u"Azzera", Center, Bold, All, NoFlags, {}, {}},
    ControlRow{Control::ExitButton, u"Command4", Cmd, 10320, 5160, 735, 255, u"Esci", Center, Bold, All, NoFlags, {}, {}},
    // Picture and contact
    ControlRow{Control::Schematic, u"Image1", Kind::Picture, 120, 120, 6450, 2595, {}, Left, Def, All, NoFlags, u"Schema della rete di adattamento", {}},
    ControlRow{Control::Contact, u"Label54", Lbl, 11640, 6960, 1575, 375, u"tarvosel@example.org", Center, Def, All, Contact, {}, {}},
    // Help captions
    ControlRow{Control::RLParallelHelp, u"Label7", Lbl, 240, 2760, 5655, 375, u"RL= resistenza equivalente d'uscita , in parallelo con CL , fornita dal costruttore del transistor. Es : RL = 20.3 ohm", Left, Def, Par, NoFlags, {}, {}},
    ControlRow{Control::CLHelp, u"Label8", Lbl, 240, 3240, 5535, 615, u"CL = capacità equivalente d'uscita , in parallelo con RL , fornita dal costruttore del tansistor. Se negativa , dà luogo a un comportamento induttivo, se positiva  capacitivo.  Es : CL = +12.9 pF", Left, Def, Par, NoFlags, {}, {}},
    ControlRow{Control::RLSeriesHelp, u"Label9", Lbl, 240, 3960, 5415, 375, u"RL= resistenza equivalente d'uscita , in serie con XL , fornita dal costruttore del transistor. Es : RL = 12.7 ohm", Left, Def, Ser, NoFlags, {}, {}},
    ControlRow{Control::LsHelp, u"Label57", Lbl, 240, 4440, 4095, 255, u"Ls = induttanza parassita serie di collettore. Ad es : 1nH ", Left, Def, Par, NoFlags, {}, {}},
    ControlRow{Control::XLHelp, u"Label10", Lbl, 240, 4800, 5415, 375, u"XL = reattanza equivalente d'uscita , in serie con RL , fornita dal costruttore del transistor. Es : XL = - 6.87 ohm ", Left, Def, Ser, NoFlags, {}, {}},
    ControlRow{Control::LparHelp, u"Label23", Lbl, 240, 5280, 6135, 255, u"Lpar = induttanza parassita serie dei condensatori variabili : C1 e C2.  Es : Lpar = 6 nH", Left, Def, All, NoFlags, {}, {}},
    ControlRow{Control::RfcHelp, u"Label26", Lbl, 240, 5640, 4095, 255, u"rfc = choke a radio frequenza  (valore modificabile)", Left, Def, All, NoFlags, {}, {}},
    ControlRow{Control::FrequencyHelp, u"Label24", Lbl, 240, 6000, 3135, 255, u"f = frequenza in MHz. Ad es. f = 470 MHz", Left, Def, All, NoFlags, {}, {}},
    ControlRow{Control::RinXinHelp, u"Label22", Lbl, 240, 6360, 7935, 255, u"Rin; Xin  = parte reale e immaginaria dell'impedenza d'ingresso di Q2 . Ad es. Rin = 1.6 ohm; Xin = 5.2 ohm", Left, Def, All, NoFlags, {}, {}},
    ControlRow{Control::CAndLHelp, u"Label25", Lbl, 240, 6720, 7935, 255, u"C, L = condensatore e indutttanza di adattamento (valori modificabili). Ad es. C = 30 pF e L = 9.4 nH con Q = 7", Left, Def, All, NoFlags, {}, {}},
    ControlRow{Control::Q2InputHelp, u"Label12", Lbl, 240, 7080, 4335, 255, u"Rin , Xin resistenza e reattanza d'ingresso del transistor Q2", Left, Def, All, NoFlags, {}, {}},
    ControlRow{Control::ExampleValuesHelp, u"Label13", Lbl, 240, 7440, 7455, 255, u"I dati inseriti servono come esempio e possono essere modificati così come i valri dimensionati rfc, L e C", Left, Def, All, NoFlags, {}, {}},
};
// clang-format on

constexpr bool AllOnPixelGrid() {
    // Positions are in 1/1440 inch, and 1440 / 96 = 15, so at 96 dpi a whole pixel is a multiple
    // of 15. The first RL box fits: 7080 / 15 = 472 from the left, 720 / 15 = 48 from the top,
    // 1095 / 15 = 73 wide and 285 / 15 = 19 high. A left of 7085 would fall between two pixels.
    for (const ControlRow& row : Controls) {
        if (!OnPixelGrid(row.frame())) {
            return false;
        }
    }
    // The whole frame of each row is tested, not just its corner, so a new width or height must
    // keep to the grid as well.
    return true;
}

// Proves what RowOf relies on: the enumerators of Control and the table rows run in the same
// order. ParallelOption is 0 and must be the first row, SeriesOption is 1 and must be the second.
// Two swapped rows would still compile without this check, and each control would then take the
// other's position, text and kind.
constexpr bool KeysInTableOrder() {
    for (std::size_t i = 0; i < Controls.size(); ++i) {
        if (IndexOf(Controls[i].key) != i) {
            return false;
        }
    }
    // Reaching the end also rules out duplicate keys, since each index matches just one
    // enumerator.
    return true;
}

// A help reference names a caption, which a screen reader can read out as the description.
constexpr bool HelpIsACaption() {
    // Looks up each help reference by key, so the result means something only while
    // KeysInTableOrder holds too. For example, the CL box refers to CLHelp, whose row is a label
    // and passes; a reference to another box would be refused. Rows without a help reference are
    // skipped.
    for (const ControlRow& row : Controls) {
        if (row.help && Controls[IndexOf(*row.help)].kind != Kind::Label) {
            return false;
        }
    }
    return true;
}

// ControlCount follows the last enumerator, so an enumerator added without its row, or a row
// without its enumerator, fails the second comparison. The literal 77 catches the case where both
// were added together, and has to be changed by hand along with them. A control appended after
// ExampleValuesHelp also needs ControlCount to be based on the new last key.
static_assert(Controls.size() == 77 && Controls.size() == ControlCount);
static_assert(KeysInTableOrder(), "row i must carry the key Control(i)");
static_assert(HelpIsACaption());
// Covers the table's controls only. The buttons that other code adds beside them have their frames
// checked where those are declared.
static_assert(AllOnPixelGrid(), "a position that is not a whole pixel would blur at 96 dpi");

// Twelve boxes, then six results. The boxes of both models are listed, including those of the
// model that is hidden at the time, so no old value comes back when the user switches models. The
// option buttons are left out: clearing does not change the chosen model. A new input box must be
// added here by hand, as no assertion compares this list with the table.
constexpr std::array Clear{Control::RLParallelBox, Control::RLSeriesBox,  Control::CLBox,
                           Control::XLBox,         Control::LparBox,      Control::RfcBox,
                           Control::CBox,          Control::FrequencyBox, Control::LsBox,
                           Control::LBox,          Control::RinBox,       Control::XinBox,
                           Control::C1Result,      Control::C2Result,     Control::ReqResult,
                           Control::XeqResult,     Control::RResult,      Control::XResult};

// Eighteen stops: the twelve boxes, the two option buttons and the four command buttons of the
// table. The order is a list of its own and follows neither the rows nor the screen: it starts at
// L, and C comes last although it stands next to L. The result captions have no place in it even
// though their text can be selected. Nothing checks at compile time that a new box or button has
// been entered here.
constexpr std::array Tabs{Control::LBox,           Control::RLParallelBox, Control::RLSeriesBox,
                          Control::CLBox,          Control::XLBox,         Control::LparBox,
                          Control::ParallelOption, Control::SeriesOption,  Control::RfcBox,
                          Control::FrequencyBox,   Control::SizingButton,  Control::MatchingButton,
                          Control::ClearButton,    Control::ExitButton,    Control::LsBox,
                          Control::RinBox,         Control::XinBox,        Control::CBox};

// Neither face exists on Linux. The bold one becomes a metric-compatible sans; the symbol
// face is only ever asked for the ohm sign, which that sans has as a letter of its own.
constexpr QStringView WindowFamily = u"MS Sans Serif";
// Used without a test of its own. If this family is missing as well, Qt picks a fallback when the
// font is resolved, and the widths of the captions may differ from those the sizes below were
// chosen for.
constexpr QStringView SubstituteFamily = u"Liberation Sans";

} // namespace

// The span carries its length in its type, so the conversion compiles only while the table has
// exactly ControlCount rows, and callers can rely on that number without testing it.
std::span<const ControlRow, ControlCount> ControlTable() {
    return Controls;
}
// A direct index with no search and no range test, so control has to be one of the enumerators. A
// value cast from a number must be below ControlCount.
const ControlRow& RowOf(Control control) {
    return Controls[IndexOf(control)];
}
// Unlike the table's span, this one has its length at run time only, so the list can grow without
// a change to the declaration.
std::span<const Control> ClearOrder() {
    return Clear;
}
// Holds the keys in the order of the visits. Buttons added by other code are not in it and have to
// be hooked into the tab chain by whoever creates them.
std::span<const Control> TabOrder() {
    return Tabs;
}

// The family is looked up on the first call and then kept for the whole run, so a font installed
// later is not noticed. That first call needs the application object to exist, because the font
// database cannot be queried before it.
QFont FaceFont(Face face) {
    // Asking for a family the system lacks sends every lookup through the substitution and
    // fontconfig's fallback sort, a few milliseconds of start-up; ask for the one used instead.
    static const QString family = QFontDatabase::hasFamily(WindowFamily.toString())
                                      ? WindowFamily.toString()
                                      : SubstituteFamily.toString();
    // Sizes are in points. At 96 dpi a point is 96 / 72 of a pixel, so 7.5, 8.25 and 9 points come
    // to exactly 10, 11 and 12 pixels. A size between these would give a fractional pixel height.
    QFont font(family);
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // out a new Face here. Without a case of its own it would come back with the family set but
    // with Qt's default size and weight.
    switch (face) {
    case Face::Default:
        // The help captions were laid out for a narrow bitmap face; at 8 points this sans
        // wraps a line they fit on, at 7.5 every caption fits as intended.
        font.setPointSizeF(7.5);
        break;
    case Face::Bold:
        font.setPointSizeF(8.25);
        font.setWeight(QFont::Bold);
        break;
    // Larger than the bold face by one pixel at 96 dpi, and used for the ohm captions alone, so a
    // change here leaves the other units as they are.
    case Face::Symbol:
        font.setPointSizeF(9);
        font.setWeight(QFont::Bold);
        break;
    }
    return font;
}

} // namespace tarvosel
