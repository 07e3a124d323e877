#include "controls.h"

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include <array>

namespace tarvosel {
namespace {

constexpr Kind Box = Kind::TextBox;
constexpr Kind Lbl = Kind::Label;
constexpr Kind Res = Kind::ResultCaption;
constexpr Kind Cmd = Kind::CommandButton;
constexpr Kind Opt = Kind::OptionButton;
constexpr Align L = Align::Left;
constexpr Align R = Align::Right;
constexpr Align C = Align::Center;
constexpr Face Def = Face::Default;
constexpr Face Bold = Face::Bold;
constexpr Face Sym = Face::Symbol;
constexpr Shown All = Shown::Always;
constexpr Shown Par = Shown::Parallel;
constexpr Shown Ser = Shown::Series;

// The symbol face's "[W]" is the ohm sign in brackets; here it is written as what it shows.
constexpr QStringView Ohm = u"[Ω]";

// clang-format off
constexpr std::array Controls{
    // Model choice
    ControlRow{u"Option1", Opt, 7080, 240, 2055, 375, u"Parametri del transistor Q1 parallelo", L, Def, All, NoFlags, {}, {}},
    ControlRow{u"Option2", Opt, 9480, 240, 2055, 375, u"Parametri del transistor Q1 serie", L, Def, All, NoFlags, {}, {}},
    // Q1, parallel model
    ControlRow{u"Label1", Lbl, 6720, 720, 255, 255, u"RL", C, Bold, Par, NoFlags, {}, {}},
    ControlRow{u"Text1", Box, 7080, 720, 1095, 285, u"20.3", R, Bold, Par, NoFlags, u"RL [Ω]", u"Label7"},
    ControlRow{u"Label11", Lbl, 8280, 720, 375, 255, Ohm, L, Sym, Par, NoFlags, {}, {}},
    ControlRow{u"Label2", Lbl, 6720, 1080, 255, 255, u"CL", C, Bold, Par, NoFlags, {}, {}},
    ControlRow{u"Text4", Box, 7080, 1080, 1095, 285, u"12.9", R, Bold, Par, NoFlags, u"CL [pF]", u"Label8"},
    ControlRow{u"Label40", Lbl, 8280, 1080, 375, 255, u"[pF]", L, Bold, Par, CreatedHidden, {}, {}},
    ControlRow{u"Label55", Lbl, 6600, 1440, 375, 255, u"Ls", C, Bold, Par, NoFlags, {}, {}},
    ControlRow{u"Text10", Box, 7080, 1440, 1095, 285, u"1", R, Bold, Par, NoFlags, u"Ls [nH]", u"Label57"},
    ControlRow{u"Label56", Lbl, 8280, 1440, 375, 255, u"[nH]", C, Bold, Par, NoFlags, {}, {}},
    // Q1, series model
    ControlRow{u"Label3", Lbl, 9120, 720, 255, 255, u"RL", C, Bold, Ser, NoFlags, {}, {}},
    ControlRow{u"Text2", Box, 9480, 720, 1095, 285, u"12.7", R, Bold, Ser, NoFlags, u"RL [Ω]", u"Label9"},
    ControlRow{u"Label6", Lbl, 10680, 720, 375, 255, Ohm, L, Sym, Ser, NoFlags, {}, {}},
    ControlRow{u"Label4", Lbl, 9120, 1080, 255, 255, u"XL", L, Bold, Ser, NoFlags, {}, {}},
    ControlRow{u"Text5", Box, 9480, 1080, 1095, 285, u"-6.87", R, Bold, Ser, NoFlags, u"XL [Ω]", u"Label10"},
    ControlRow{u"Label5", Lbl, 10680, 1080, 375, 255, Ohm, L, Sym, Ser, NoFlags, {}, {}},
    // Q2
    ControlRow{u"Label63", Lbl, 11760, 240, 1095, 375, u"Parametri del transistor Q2", L, Def, All, NoFlags, {}, {}},
    ControlRow{u"Label64", Lbl, 11280, 720, 375, 255, u"Rin", C, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Text14", Box, 11760, 720, 1095, 285, u"1.6", R, Bold, All, NoFlags, u"Rin [Ω]", u"Label22"},
    ControlRow{u"Label66", Lbl, 12960, 720, 375, 255, Ohm, L, Sym, All, NoFlags, {}, {}},
    ControlRow{u"Label65", Lbl, 11280, 1080, 375, 255, u"Xin", L, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Text15", Box, 11760, 1080, 1095, 285, u"5.2", R, Bold, All, NoFlags, u"Xin [Ω]", u"Label22"},
    ControlRow{u"Label67", Lbl, 12960, 1080, 375, 255, Ohm, L, Sym, All, NoFlags, {}, {}},
    // Frequency and Lpar, each in its red frame
    ControlRow{u"Shape1", Kind::Shape, 7320, 1800, 2415, 495, {}, L, Def, All, NoFlags, {}, {}},
    ControlRow{u"Label20", Lbl, 7440, 1920, 255, 255, u"f", C, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Text9", Box, 7800, 1920, 1095, 285, u"470", R, Bold, All, NoFlags, u"f [MHz]", u"Label24"},
    ControlRow{u"Label21", Lbl, 9000, 1920, 495, 255, u"[MHz]", C, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Shape2", Kind::Shape, 10680, 1800, 2415, 495, {}, L, Def, All, Rounded, {}, {}},
    ControlRow{u"Label14", Lbl, 10680, 1920, 495, 255, u"Lpar", R, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Text6", Box, 11280, 1920, 1095, 285, u"6", R, Bold, All, NoFlags, u"Lpar [nH]", u"Label23"},
    ControlRow{u"Label15", Lbl, 12600, 1920, 375, 255, u"[nH]", C, Bold, All, NoFlags, {}, {}},
    // Sizing command with rfc, L and C
    ControlRow{u"Command1", Cmd, 9000, 2640, 2535, 255, u"Dimensiona rfc, L e C", C, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Label16", Lbl, 6840, 3000, 375, 255, u"rfc", R, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Text7", Box, 7320, 3000, 1095, 285, u"50", R, Bold, All, DefaultBase, u"rfc [nH]", u"Label26"},
    ControlRow{u"Label17", Lbl, 8520, 3000, 375, 255, u"[nH]", R, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Label58", Lbl, 9240, 3000, 255, 255, u"L", R, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Text13", Box, 9600, 3000, 1095, 285, u"9.4", R, Bold, All, DefaultBase, u"L [nH]", u"Label25"},
    ControlRow{u"Label59", Lbl, 10800, 3000, 495, 255, u"nH", C, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Label18", Lbl, 11520, 3000, 255, 255, u"C", C, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Text8", Box, 11880, 3000, 1095, 285, u"30", R, Bold, All, DefaultBase, u"C [pF]", u"Label25"},
    ControlRow{u"Label19", Lbl, 13080, 3000, 375, 255, u"[pF]", L, Bold, All, NoFlags, {}, {}},
    // Matching command and its results
    ControlRow{u"Command2", Cmd, 9240, 3720, 1935, 255, u"Calcola C1 e C2", C, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Label27", Lbl, 7920, 4080, 255, 255, u"C1", L, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Label31", Res, 8280, 4080, 1095, 255, {}, R, Bold, All, NoFlags, u"C1 [pF]", {}},
    ControlRow{u"Label29", Lbl, 9480, 4080, 375, 255, u"[pF]", R, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Label28", Lbl, 10320, 4080, 255, 255, u"C2", R, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Label32", Res, 10680, 4080, 1095, 255, {}, R, Bold, All, NoFlags, u"C2 [pF]", {}},
    ControlRow{u"Label30", Lbl, 11880, 4080, 375, 255, u"[pF]", L, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Label37", Lbl, 7800, 4440, 375, 255, u"Req", R, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Label33", Res, 8280, 4440, 1095, 255, {}, R, Bold, All, NoFlags, u"Req [Ω]", {}},
    ControlRow{u"Label42", Lbl, 9480, 4440, 375, 255, Ohm, R, Sym, All, NoFlags, {}, {}},
    ControlRow{u"Label38", Lbl, 10200, 4440, 375, 255, u"Xeq", R, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Label34", Res, 10680, 4440, 1095, 255, {}, R, Bold, All, NoFlags, u"Xeq [Ω]", {}},
    ControlRow{u"Label44", Lbl, 11760, 4440, 375, 255, Ohm, R, Sym, All, NoFlags, {}, {}},
    ControlRow{u"Label39", Lbl, 7800, 4800, 375, 255, u"R", R, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Label35", Res, 8280, 4800, 1095, 255, {}, R, Bold, All, NoFlags, u"R [Ω]", {}},
    ControlRow{u"Label43", Lbl, 9480, 4800, 375, 255, Ohm, R, Sym, All, NoFlags, {}, {}},
    ControlRow{u"Label41", Lbl, 10320, 4800, 255, 255, u"X", R, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Label36", Res, 10680, 4800, 1095, 255, {}, R, Bold, All, NoFlags, u"X [Ω]", {}},
    ControlRow{u"Label45", Lbl, 11760, 4800, 375, 255, Ohm, R, Sym, All, NoFlags, {}, {}},
    // Clear and exit
    ControlRow{u"Command3", Cmd, 9000, 5160, 735, 255, u"Azzera", C, Bold, All, NoFlags, {}, {}},
    ControlRow{u"Command4", Cmd, 10320, 5160, 735, 255, u"Esci", C, Bold, All, NoFlags, {}, {}},
    // Picture and contact
    ControlRow{u"Image1", Kind::Picture, 120, 120, 6450, 2595, {}, L, Def, All, NoFlags, u"Schema della rete di adattamento", {}},
    ControlRow{u"Label54", Lbl, 11640, 6960, 1575, 375, u"tarvosel@example.org", C, Def, All, Contact, {}, {}},
    // Help captions
    ControlRow{u"Label7", Lbl, 240, 2760, 5655, 375, u"RL= resistenza equivalente d'uscita , in parallelo con CL , fornita dal costruttore del transistor. Es : RL = 20.3 ohm", L, Def, Par, NoFlags, {}, {}},
    ControlRow{u"Label8", Lbl, 240, 3240, 5535, 615, u"CL = capacità equivalente d'uscita , in parallelo con RL , fornita dal costruttore del tansistor. Se negativa , dà luogo a un comportamento induttivo, se positiva  capacitivo.  Es : CL = +12.9 pF", L, Def, Par, NoFlags, {}, {}},
    ControlRow{u"Label9", Lbl, 240, 3960, 5415, 375, u"RL= resistenza equivalente d'uscita , in serie con XL , fornita dal costruttore del transistor. Es : RL = 12.7 ohm", L, Def, Ser, NoFlags, {}, {}},
    ControlRow{u"Label57", Lbl, 240, 4440, 4095, 255, u"Ls = induttanza parassita serie di collettore. Ad es : 1nH ", L, Def, Par, NoFlags, {}, {}},
    ControlRow{u"Label10", Lbl, 240, 4800, 5415, 375, u"XL = reattanza equivalente d'uscita , in serie con RL , fornita dal costruttore del transistor. Es : XL = - 6.87 ohm ", L, Def, Ser, NoFlags, {}, {}},
    ControlRow{u"Label23", Lbl, 240, 5280, 6135, 255, u"Lpar = induttanza parassita serie dei condensatori variabili : C1 e C2.  Es : Lpar = 6 nH", L, Def, All, NoFlags, {}, {}},
    ControlRow{u"Label26", Lbl, 240, 5640, 4095, 255, u"rfc = choke a radio frequenza  (valore modificabile)", L, Def, All, NoFlags, {}, {}},
    ControlRow{u"Label24", Lbl, 240, 6000, 3135, 255, u"f = frequenza in MHz. Ad es. f = 470 MHz", L, Def, All, NoFlags, {}, {}},
    ControlRow{u"Label22", Lbl, 240, 6360, 7935, 255, u"Rin; Xin  = parte reale e immaginaria dell'impedenza d'ingresso di Q2 . Ad es. Rin = 1.6 ohm; Xin = 5.2 ohm", L, Def, All, NoFlags, {}, {}},
    ControlRow{u"Label25", Lbl, 240, 6720, 7935, 255, u"C, L = condensatore e indutttanza di adattamento (valori modificabili). Ad es. C = 30 pF e L = 9.4 nH con Q = 7", L, Def, All, NoFlags, {}, {}},
    ControlRow{u"Label12", Lbl, 240, 7080, 4335, 255, u"Rin , Xin resistenza e reattanza d'ingresso del transistor Q2", L, Def, All, NoFlags, {}, {}},
    ControlRow{u"Label13", Lbl, 240, 7440, 7455, 255, u"I dati inseriti servono come esempio e possono essere modificati così come i valri dimensionati rfc, L e C", L, Def, All, NoFlags, {}, {}},
};
// clang-format on

constexpr bool OnPixelGrid(const ControlRow& row) {
    return row.left % UnitsPerPixel == 0 && row.top % UnitsPerPixel == 0 &&
           row.width % UnitsPerPixel == 0 && row.height % UnitsPerPixel == 0;
}

constexpr bool AllOnPixelGrid() {
    for (const ControlRow& row : Controls) {
        if (!OnPixelGrid(row)) {
            return false;
        }
    }
    return true;
}

constexpr bool Same(QStringView a, QStringView b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// Each help a row names is a caption of the table.
constexpr bool HelpCaptionsExist() {
    for (const ControlRow& row : Controls) {
        bool found = row.help.isEmpty();
        for (const ControlRow& caption : Controls) {
            found = found || (Same(caption.name, row.help) && caption.kind == Kind::Label);
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

static_assert(Controls.size() == 77);
static_assert(HelpCaptionsExist());
static_assert(AllOnPixelGrid(), "a position that is not a whole pixel would blur at 96 dpi");

constexpr std::array<QStringView, 18> Clear{
    u"Text1",   u"Text2",   u"Text4",   u"Text5",   u"Text6",   u"Text7",
    u"Text8",   u"Text9",   u"Text10",  u"Text13",  u"Text14",  u"Text15",
    u"Label31", u"Label32", u"Label33", u"Label34", u"Label35", u"Label36"};

constexpr std::array<QStringView, 18> Tabs{
    u"Text13",   u"Text1",    u"Text2",  u"Text4",  u"Text5",    u"Text6",
    u"Option1",  u"Option2",  u"Text7",  u"Text9",  u"Command1", u"Command2",
    u"Command3", u"Command4", u"Text10", u"Text14", u"Text15",   u"Text8"};

// Neither face exists on Linux. The bold one becomes a metric-compatible sans; the symbol
// face is only ever asked for the ohm sign, which that sans has as a letter of its own.
constexpr QStringView WindowFamily = u"MS Sans Serif";
constexpr QStringView SubstituteFamily = u"Liberation Sans";

} // namespace

std::span<const ControlRow> ControlTable() {
    return Controls;
}
std::span<const QStringView> ClearOrder() {
    return Clear;
}
std::span<const QStringView> TabOrder() {
    return Tabs;
}

void InstallFontSubstitutes() {
    static const bool installed = [] {
        QFont::insertSubstitutions(WindowFamily.toString(),
                                   {SubstituteFamily.toString(), QStringLiteral("Arial"),
                                    QStringLiteral("Helvetica"), QStringLiteral("Sans Serif")});
        return true;
    }();
    (void)installed;
}

QFont FaceFont(Face face) {
    // Asking for a family the system lacks sends every lookup through the substitution and
    // fontconfig's fallback sort, a few milliseconds of start-up; ask for the one used instead.
    static const QString family = QFontDatabase::hasFamily(WindowFamily.toString())
                                      ? WindowFamily.toString()
                                      : SubstituteFamily.toString();
    QFont font(family);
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
    case Face::Symbol:
        font.setPointSizeF(9);
        font.setWeight(QFont::Bold);
        break;
    }
    return font;
}

} // namespace tarvosel
