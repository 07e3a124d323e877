/*
 * Shows the analysis of one matched design: it turns the outcome of a matching into an evaluated
 * record and renders that record as curves, a Smith chart, a trimmer map, text rows, extra panels
 * and exports. showMatching stores the outcome and lists its roots, analyseChosenRoot builds the
 * chosen one with losses and resonances, and refresh evaluates it, fills the views and announces
 * it. The state they share is in Parts, whose report the drawing methods read, so they run after
 * refreshViews has replaced it. The widgets in Parts exist only once the constructor has run the
 * builders in Panels' order.
 */
#include "ui/analysis.h"

#include "appframe/identity.h"
#include "calc/export.h"
#include "design/chainrecord.h"
#include "design/checked.h"
#include "design/features.h"
#include "design/noiserecord.h"
#include "designfile/designfile.h"
#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "plot/figure.h"
#include "plot/figures.h"
#include "ui/analysisreport.h"
#include "ui/chainpanel.h"
#include "ui/commands.h"
#include "ui/controls.h"
#include "ui/designtexts.h"
#include "ui/filedialogs.h"
#include "ui/noisepanel.h"
#include "ui/partspanel.h"
#include "ui/pdfreport.h"
#include "ui/reportsections.h"
#include "ui/stabilitypanel.h"
#include "ui/tunerpanel.h"
#include "ui/valuelabel.h"
#include "ui/yieldpanel.h"

#include <QByteArray>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tarvosel {
namespace {

using namespace Qt::StringLiterals;

const QString Caption = ApplicationCaption.toString();

const QString BeforeAnyMatch =
    u"Nessun adattamento da analizzare: premi «Calcola C1 e C2» nella finestra principale."_s;
const QString NoMatchToShow =
    u"L'ultimo «Calcola C1 e C2» non ha dato un adattamento: non c'è nulla da analizzare."_s;

// The roots the analysis offers, as its choice names them.
struct RootRow {
    Root root;
    QString choice;
    QString refusedChoice; // the first root where the main window refuses it
};
// showMatching adds these rows in this order and stores the root as the item's data, so the
// position in the choice need not equal the root. The second row leaves refusedChoice empty
// because only Root::First is ever shown with it.
const std::array RootRows{
    RootRow{Root::First, u"il primo, quello della finestra principale"_s,
            u"il primo, che la finestra principale rifiuta (XB > 0)"_s},
    RootRow{Root::Second, u"il secondo, l'altra coppia C1, C2 che adatta Q1 a Q2"_s, {}},
};

const QString HoverHint = u"Passa con il mouse sui grafici per leggerne i valori."_s;
const QString MarkerHint =
    u"Fai clic su una curva o sulla carta di Smith per porre il marcatore di frequenza."_s;
const QString OutOfDateText =
    u"Non aggiornata: i dati della finestra principale sono cambiati dopo l'ultimo «Calcola C1 "
    u"e C2». Le figure qui sotto sono del progetto di prima; premi «Calcola C1 e C2»."_s;
const QString MapHoverHint = u"Passa con il mouse sulla mappa per leggerne i valori."_s;

// The two trimmers' range boxes, in the order they are checked.
struct RangeBoxes {
    QString trimmer;
};
const std::array RangeRows{
    RangeBoxes{u"C1"_s},
    RangeBoxes{u"C2"_s},
};

const QColor ReturnLossColour(0, 70, 170);
const QColor MismatchColour(170, 60, 0);
const QColor GammaColour(0, 110, 60);
const QColor MatchCircleColour(150, 90, 0);
const QColor MapRootColour(220, 30, 30);

// A row of its own across the grid: a caption and a choice.
QComboBox* ChoiceRow(QGridLayout* grid, int row, const QString& caption,
                     const QString& accessibleName) {
    // The layout must already be installed on a widget, as the constructor does with its content,
    // or parentWidget would give null. The stretch at the end keeps the caption and the choice
    // together at the left.
    QWidget* parent = grid->parentWidget();
    auto* choice = new QComboBox(parent);
    choice->setAccessibleName(accessibleName);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(caption, parent));
    line->addWidget(choice);
    line->addStretch(1);
    grid->addLayout(line, row, 0, 1, 2);
    return choice;
}

// Call this before connecting the choice's currentIndexChanged: filling it and setting the index
// both emit that signal, and the builders run before every widget that refresh touches has been
// created.
void AddSpans(QComboBox* choice, std::span<const double> spans, std::size_t current) {
    for (const double span : spans) {
        choice->addItem(SpanText(span));
    }
    choice->setCurrentIndex(int(current));
}

QPushButton* Button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(FaceFont(Face::Bold));
    button->setAutoDefault(false);
    return button;
}

// Six significant digits in the 'g' format drop trailing zeros: f = 145 with suffix "cir" gives
// tarvosel-145MHz.cir, and 432.125 with "csv" gives tarvosel-432.125MHz.csv.
QString SuggestedName(const Design& design, const QString& suffix) {
    return u"tarvosel-%1MHz.%2"_s.arg(QString::number(design.f, 'g', 6), suffix);
}

// The exports, one row each: what the button and the dialog say, and what is written (none: the
// report, which the window composes from its figures).
struct ExportRow {
    // The position of a row in ExportRows is its identity: buildExportPanel binds each button to
    // its index and exportFile looks the row up again by it. A null write sends exportFile to
    // reportPdf.
    QString objectName;
    QString button;
    QString caption; // the dialog's title
    QString filter;
    QString suffix; // of the suggested name
    std::string (*write)(const DesignRecord& record);
};
const std::array ExportRows{
    ExportRow{u"exportNetlist"_s, u"Esporta netlist SPICE…"_s, u"Esporta netlist SPICE"_s,
              u"Netlist SPICE (*.cir *.sp *.net);;Tutti i file (*)"_s, u"cir"_s,
              [](const DesignRecord& record) {
                  // The design is dereferenced without a test, here and in the CSV row, because
                  // exportFile returns early when there is no design or the response is not
                  // defined.
                  return SpiceNetlist(*record.design, record.analysis.fLow, record.analysis.fHigh,
                                      SweepPoints);
              }},
    ExportRow{
        u"exportCsv"_s, u"Esporta CSV…"_s, u"Esporta CSV"_s, u"CSV (*.csv);;Tutti i file (*)"_s,
        u"csv"_s,
        [](const DesignRecord& record) { return SweepCsv(*record.design, record.analysis.sweep); }},
    ExportRow{u"exportReport"_s, u"Esporta rapporto PDF…"_s, u"Esporta rapporto PDF"_s,
              u"PDF (*.pdf);;Tutti i file (*)"_s, u"pdf"_s, nullptr},
};

struct PartsFigures {
    PartQ q{};
    SelfResonance srf{};
    std::optional<ESeries> series{};
};

// Of the root analysed, as the main window matched it: the parts' own trimmers are re-solved.
void EvaluatePartsFigures(DesignRecord& record, const PartsFigures& parts) {
    // Works from record.ideal rather than from the built root, so the losses already put into the
    // figures are not applied a second time. Where the match has no such root, the record is left
    // as it is.
    if (const std::optional<Design>& network = record.ideal.of(record.scope.root)) {
        EvaluateParts(record, *network, parts.q, parts.srf, true, parts.series);
    }
}

} // namespace

struct AnalysisWindow::Parts {
    std::optional<MatchingOutcome> outcome; // none before the first click
    // The matches before losses and resonances. They are never overwritten by rebuild, so each new
    // set of losses starts from them and not from the result of the previous set.
    Matches matches;
    std::optional<Design> design; // the root analysed, if any
    AnalysisReport report;
    // The travel last accepted by applyRanges, in the order C1, C2. The boxes may hold newer text
    // that has not been applied; the figures use these values, while inputs() reads the boxes.
    std::array<std::optional<TrimmerRange>, 2> ranges;
    QString exportDir = QDir::homePath();

    int nextRow = 0;   // of the content grid, for the next panel
    int curvesRow = 0; // the grid rows the Smith chart and the trimmers share with the figures
    int mapRow = 0;

    QLabel* header = nullptr;
    QLabel* outOfDate = nullptr; // shown from an input's change to the next analysis
    QLabel* frozen = nullptr;    // the netlist holds the files' transistors at f
    QLabel* assumptions = nullptr;
    QStackedWidget* pages = nullptr;
    QLabel* hint = nullptr;
    QScrollArea* scroll = nullptr;
    QComboBox* root = nullptr;
    std::array<QLabel*, 2> summaries{}; // per root, in RootRows' order
    QComboBox* span = nullptr;
    QComboBox* mapSpan = nullptr;
    std::array<QLabel*, BandRows.size()> bands{};
    std::array<QLabel*, BandRows.size()> bandCaptions{};
    QComboBox* reference = nullptr; // what the Smith chart is normalised to
    QLabel* hover = nullptr;        // under the pointer on the curves and the Smith chart
    QLabel* marker = nullptr;       // at the frequency picked by a click
    // The frequency of the click itself, not the sweep point shown for it, so that showMarker can
    // look for the nearest point again when another span changes the sweep.
    std::optional<double> pickedMHz;
    QLabel* undefined = nullptr;
    QLabel* mapHover = nullptr;
    plot::XYPlot* returnLoss = nullptr;
    plot::XYPlot* mismatchLoss = nullptr;
    plot::SmithChart* smith = nullptr;
    plot::ColourMap* map = nullptr;
    QLabel* c1Tolerance = nullptr;
    QLabel* c2Tolerance = nullptr;
    QLabel* shownDigits = nullptr;
    std::array<std::array<QLineEdit*, 2>, 2> rangeBoxes{}; // [trimmer][min, max]
    std::array<QLabel*, 2> positions{};
    PartQ losses{};                   // taken by every figure
    SelfResonance srf{};              // likewise
    std::optional<IdealCurves> ideal; // with losses: the ideal parts' curves, faint, beside
    QWidget* partsPanel = nullptr;
    // Where the response at f is not defined: the message in place of the figures, every
    // control left in its place (the Q that caused it among them).
    QLabel* undefinedResponse = nullptr;
    // The widgets hidden while the response is not defined. The choices, the range boxes and the
    // extra panels are deliberately outside this list, since they must stay usable to get out of
    // that state.
    std::vector<QWidget*> figures;
    std::vector<QPushButton*> exports;
    std::vector<QWidget*> extraPanels; // in their order down the window
    QString designPath;                // the design file, for the report
    Matches built;                     // both roots as the figures take them
    PartsFigures partsFigures;         // what every evaluation adds for the panel of real parts
};

// The window's panels from the top down; the Smith chart and the trimmers take the right-hand
// column beside the curves and the map.
const std::array<AnalysisWindow::PanelBuilder, 8> AnalysisWindow::Panels{
    &AnalysisWindow::buildMatchPanel, &AnalysisWindow::buildBandPanel,
    &AnalysisWindow::buildSmithPanel, &AnalysisWindow::buildReadoutRows,
    &AnalysisWindow::buildMapPanel,   &AnalysisWindow::buildTrimmerPanel,
    &AnalysisWindow::addExtraPanels,  &AnalysisWindow::buildExportPanel,
};

namespace {

// The matches as every figure takes them: the losses (and the lossy match's trimmers), the
// chokes' resonances.
Matches BuiltWith(const Matches& ideal, const PartQ& losses, const SelfResonance& srf) {
    return BuiltMatches(ideal, {.q = losses, .srf = srf});
}

} // namespace

AnalysisWindow::AnalysisWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    setObjectName(u"Analysis"_s);
    setWindowTitle(Caption + u" — analisi"_s);
    setFont(FaceFont(Face::Default));

    auto* outer = new QVBoxLayout(this);
    p.outOfDate = CopyableValue(u"Analisi non aggiornata"_s, this);
    p.outOfDate->setFont(FaceFont(Face::Bold));
    p.outOfDate->hide();
    outer->addWidget(p.outOfDate);
    p.header = CopyableValue(u"Progetto analizzato"_s, this);
    p.header->setFont(FaceFont(Face::Bold));
    outer->addWidget(p.header);
    p.assumptions = CopyableValue(u"Ipotesi"_s, this);
    SetValueText(p.assumptions, AssumptionsText({}, {}));
    outer->addWidget(p.assumptions);

    p.pages = new QStackedWidget(this);
    outer->addWidget(p.pages, 1);
    p.hint = CopyableValue(u"Analisi"_s, p.pages);
    p.hint->setAlignment(Qt::AlignCenter);
    p.pages->addWidget(p.hint);

    // Below the size the panels need, the window scrolls rather than squash a figure.
    p.scroll = new QScrollArea(p.pages);
    p.scroll->setObjectName(u"analysisScroll"_s);
    p.scroll->setWidgetResizable(true);
    p.scroll->setFrameShape(QFrame::NoFrame);
    p.pages->addWidget(p.scroll);
    auto* content = new QWidget(p.scroll);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    p.undefinedResponse = CopyableValue(u"Risposta non definita"_s, content);
    p.undefinedResponse->setFont(FaceFont(Face::Bold));
    p.undefinedResponse->hide();
    grid->addWidget(p.undefinedResponse, p.nextRow++, 0, 1, 2);
    // The order matters for the layout as well as for the look: buildBandPanel sets curvesRow
    // before buildSmithPanel places its column there, and buildMapPanel sets mapRow before
    // buildTrimmerPanel uses it. Each builder takes its rows from nextRow, so a panel added to the
    // list shifts those below it without other changes.
    for (const PanelBuilder build : Panels) {
        (this->*build)(grid);
    }
    // Collected only now because the builders create these widgets; before the loop the pointers
    // are null and showFigures would dereference them.
    p.figures = {p.summaries[0], p.summaries[1], p.returnLoss, p.mismatchLoss, p.smith,
                 p.hover,        p.marker,       p.undefined,  p.map,          p.mapHover,
                 p.c1Tolerance,  p.c2Tolerance,  p.shownDigits};
    p.figures.insert(p.figures.end(), p.bands.begin(), p.bands.end());
    p.figures.insert(p.figures.end(), p.bandCaptions.begin(), p.bandCaptions.end());
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    // The figures' own saves ask as every export of the program does: the window hands its
    // figures the way (a panel that builds its figures later hands them the same).
    for (plot::Figure* figure : content->findChildren<plot::Figure*>()) {
        figure->setSaving(AskSavePath);
    }
    // Qt wants the content's layout in place before the widget is handed to the scroll area, which
    // then owns it.
    p.scroll->setWidget(content);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    resize(960, 900); // a smaller screen bounds it, and the panels scroll
    // Last, because it needs the widgets of every panel. Without an outcome it leaves the window
    // on the page that asks for a first match, and it emits analysed and designShown, which reach
    // whatever the extra panels connected while being built.
    showMatching(std::nullopt);
}

// Defined here because Parts is complete only in this file, and the deletion of a unique_ptr needs
// the complete type.
AnalysisWindow::~AnalysisWindow() = default;

// The width at which the panels need no horizontal scrolling: the content's minimum, the vertical
// scroll bar, the scroll area's frame on both sides and the window's side margins. A content of
// 900 with a bar of 16, no frame and margins of 9 and 9 gives 934. The height is just the window's
// own minimum, since the panels scroll vertically.
QSize AnalysisWindow::panelsSize() const {
    const Parts& p = *parts_;
    const QMargins margins = layout()->contentsMargins();
    const int across = p.scroll->widget()->minimumSizeHint().width() +
                       p.scroll->verticalScrollBar()->sizeHint().width() +
                       2 * p.scroll->frameWidth() + margins.left() + margins.right();
    return QSize(across, minimumSizeHint().height());
}

// Which root of the match the panels below analyse, and the two side by side.
void AnalysisWindow::buildMatchPanel(QGridLayout* grid) {
    Parts& p = *parts_;
    p.root =
        ChoiceRow(grid, p.nextRow++, u"Adattamento analizzato:"_s, u"Adattamento analizzato"_s);
    connect(p.root, &QComboBox::currentIndexChanged, this, &AnalysisWindow::analyseChosenRoot);
    // In RootRows' order, like the summaries of the report that refreshViews copies into these
    // labels by index.
    const std::array names{u"Primo adattamento"_s, u"Secondo adattamento"_s};
    for (std::size_t i = 0; i < p.summaries.size(); ++i) {
        p.summaries[i] = CopyableValue(names[i], grid->parentWidget());
        grid->addWidget(p.summaries[i], p.nextRow++, 0, 1, 2);
    }
}

// The span of the sweep, the bands it finds, and return loss and mismatch loss across it.
void AnalysisWindow::buildBandPanel(QGridLayout* grid) {
    Parts& p = *parts_;
    QWidget* content = grid->parentWidget();
    const QFont bold = FaceFont(Face::Bold);
    p.span = ChoiceRow(grid, p.nextRow++, u"Intervallo di frequenza attorno a f:"_s,
                       u"Intervallo di frequenza"_s);
    // Filled before the connection below, so that setting the default span does not start a
    // refresh in a window that is only partly built.
    AddSpans(p.span, FrequencySpans, DefaultFrequencySpan);
    connect(p.span, &QComboBox::currentIndexChanged, this, &AnalysisWindow::refresh);

    auto* bands = new QGridLayout;
    for (std::size_t i = 0; i < BandRows.size(); ++i) {
        const int row = int(i);
        p.bandCaptions[i] = new QLabel(BandRows[i].caption.toString(), content);
        bands->addWidget(p.bandCaptions[i], row, 0);
        p.bands[i] = CopyableValue(BandRows[i].accessibleName.toString(), content);
        p.bands[i]->setFont(bold);
        bands->addWidget(p.bands[i], row, 1);
    }
    bands->setColumnStretch(1, 1);
    grid->addLayout(bands, p.nextRow++, 0, 1, 2);

    auto* curves = new QVBoxLayout;
    p.returnLoss = new plot::XYPlot(content);
    p.returnLoss->setObjectName(u"returnLossPlot"_s);
    p.returnLoss->setAccessibleName(u"Perdita di ritorno in funzione della frequenza"_s);
    // The legend names each curve; the axis only needs its unit.
    p.returnLoss->setLabels(u"f [MHz]"_s, u"dB"_s);
    p.returnLoss->setUnits(u"MHz"_s, u"dB"_s);
    p.mismatchLoss = new plot::XYPlot(content);
    p.mismatchLoss->setObjectName(u"mismatchLossPlot"_s);
    p.mismatchLoss->setAccessibleName(u"Perdita di disadattamento in funzione della frequenza"_s);
    p.mismatchLoss->setLabels(u"f [MHz]"_s, u"dB"_s);
    p.mismatchLoss->setUnits(u"MHz"_s, u"dB"_s);
    curves->addWidget(p.returnLoss, 3);
    curves->addWidget(p.mismatchLoss, 2);
    // The row is kept for buildSmithPanel, which puts its column in the right-hand cell of the
    // same row.
    p.curvesRow = p.nextRow++;
    grid->addLayout(curves, p.curvesRow, 0);
    grid->setRowStretch(p.curvesRow, 3);
    for (plot::XYPlot* plot : {p.returnLoss, p.mismatchLoss}) {
        // An empty list of values counts as a pointer that is off the curves, and the readout then
        // goes back to its hint.
        connect(
            plot, &plot::XYPlot::hovered, this,
            [this](double x, const std::vector<double>& values) { showHover(x, !values.empty()); });
        connect(plot, &plot::XYPlot::clicked, this, &AnalysisWindow::pickFrequency);
    }
}

// Beside the curves, over the same band.
void AnalysisWindow::buildSmithPanel(QGridLayout* grid) {
    Parts& p = *parts_;
    QWidget* content = grid->parentWidget();
    auto* column = new QVBoxLayout;
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(u"Riferimento della carta di Smith:"_s, content));
    p.reference = new QComboBox(content);
    p.reference->setAccessibleName(u"Riferimento della carta di Smith"_s);
    // Each item carries its reference as data, which reportChoices reads instead of the index, so
    // the rows can be reordered freely. The first item added moves the current index from -1 to 0,
    // which is why the connection comes after the loop.
    for (const SmithReferenceRow& row : SmithReferenceRows) {
        p.reference->addItem(row.choice.toString(), int(row.reference));
    }
    connect(p.reference, &QComboBox::currentIndexChanged, this, &AnalysisWindow::refresh);
    line->addWidget(p.reference);
    line->addStretch(1);
    column->addLayout(line);
    p.smith = new plot::SmithChart(content);
    p.smith->setObjectName(u"smithChart"_s);
    p.smith->setAccessibleName(u"Carta di Smith del coefficiente di riflessione"_s);
    connect(p.smith, &plot::SmithChart::hovered, this, &AnalysisWindow::showSmithHover);
    connect(p.smith, &plot::SmithChart::clicked, this, [this](std::size_t index) {
        // The chart's index is taken as an index into the sweep, since the trace is drawn from the
        // report's gammas, which run parallel to it. The bound guards against an index beyond the
        // sweep now held.
        const std::vector<Reflection>& sweep = parts_->report.record.sweep;
        if (index < sweep.size()) {
            pickFrequency(sweep[index].fMHz);
        }
    });
    column->addWidget(p.smith, 1);
    grid->addLayout(column, p.curvesRow, 1);
}

// The value under the pointer, and where the response has none.
void AnalysisWindow::buildReadoutRows(QGridLayout* grid) {
    Parts& p = *parts_;
    QWidget* content = grid->parentWidget();
    p.hover = CopyableValue(u"Valore sotto il mouse"_s, content);
    grid->addWidget(p.hover, p.nextRow++, 0, 1, 2);
    p.marker = CopyableValue(u"Valore al marcatore"_s, content);
    grid->addWidget(p.marker, p.nextRow++, 0, 1, 2);
    p.undefined = CopyableValue(u"Punti non definiti"_s, content);
    grid->addWidget(p.undefined, p.nextRow++, 0, 1, 2);
}

// Return loss at f while C1 and C2 vary over the chosen excursion.
void AnalysisWindow::buildMapPanel(QGridLayout* grid) {
    Parts& p = *parts_;
    p.mapSpan = ChoiceRow(grid, p.nextRow++, u"Escursione di C1 e C2 nella mappa:"_s,
                          u"Escursione dei compensatori"_s);
    // The first excursion is only a starting value: analyseChosenRoot replaces it with the one
    // fitted to each design it shows.
    AddSpans(p.mapSpan, MapSpans, 0);
    connect(p.mapSpan, &QComboBox::currentIndexChanged, this, &AnalysisWindow::refresh);
    auto* column = new QVBoxLayout;
    p.map = new plot::ColourMap(grid->parentWidget());
    p.map->setObjectName(u"trimmerMap"_s);
    p.map->setAccessibleName(u"Mappa della perdita di ritorno a f al variare di C1 e C2"_s);
    p.map->setLabels(u"C1 [pF]"_s, u"C2 [pF]"_s, u"perdita di ritorno [dB]"_s);
    p.map->setValueRange(0, 40);
    p.map->setContours({MapContoursDb.begin(), MapContoursDb.end()});
    connect(p.map, &plot::ColourMap::hovered, this, &AnalysisWindow::showMapHover);
    column->addWidget(p.map, 1);
    p.mapHover = CopyableValue(u"Valore sotto il mouse sulla mappa"_s, grid->parentWidget());
    column->addWidget(p.mapHover);
    p.mapRow = p.nextRow++;
    grid->addLayout(column, p.mapRow, 0);
    grid->setRowStretch(p.mapRow, 2);
}

// Beside the map: each trimmer's tolerance, its range in pF and where it sits in it.
void AnalysisWindow::buildTrimmerPanel(QGridLayout* grid) {
    Parts& p = *parts_;
    QWidget* content = grid->parentWidget();
    const QFont bold = FaceFont(Face::Bold);
    auto* trimmers = new QVBoxLayout;
    p.c1Tolerance = CopyableValue(u"Tolleranza di C1"_s, content);
    p.c2Tolerance = CopyableValue(u"Tolleranza di C2"_s, content);
    p.shownDigits = CopyableValue(u"Perdita di ritorno con C1 e C2 come mostrati"_s, content);
    for (QLabel* label : {p.c1Tolerance, p.c2Tolerance, p.shownDigits}) {
        label->setFont(bold);
        trimmers->addWidget(label);
    }
    auto* rangeFrame = new QFrame(content);
    rangeFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* ranges = new QGridLayout(rangeFrame);
    ranges->addWidget(
        new QLabel(u"Corsa dei compensatori (facoltativa), in pF; lascia vuoto per nessuna:"_s,
                   rangeFrame),
        0, 0, 1, 6);
    // Row 0 holds the caption, so trimmer t goes to row t + 1. The columns are the name at 0, then
    // a word at 1 + 2·end and its box at 2 + 2·end: the minimum takes 1 and 2, the maximum 3 and
    // 4. That leaves column 5 for the button, which spans both trimmers' rows.
    for (int t = 0; t < 2; ++t) {
        const QString& name = RangeRows[t].trimmer;
        ranges->addWidget(new QLabel(name, rangeFrame), t + 1, 0);
        for (int end = 0; end < 2; ++end) {
            const QString word = end == 0 ? u"minimo"_s : u"massimo"_s;
            ranges->addWidget(new QLabel(word, rangeFrame), t + 1, 1 + 2 * end);
            auto* box = new QLineEdit(rangeFrame);
            box->setObjectName(name + (end == 0 ? u"Min"_s : u"Max"_s));
            box->setAccessibleName(
                u"%1 di %2 [pF]"_s.arg(end == 0 ? u"Minimo"_s : u"Massimo"_s, name));
            box->setFont(bold);
            box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            connect(box, &QLineEdit::returnPressed, this, [this] { applyRanges(); });
            // textEdited fires for the user's typing only, not for setText, so filling the boxes
            // in setInputs does not announce an edit of the travel.
            connect(box, &QLineEdit::textEdited, this, &AnalysisWindow::travelEdited);
            ranges->addWidget(box, t + 1, 2 + 2 * end);
            p.rangeBoxes[t][end] = box;
        }
    }
    auto* apply = Button(u"Applica"_s, rangeFrame);
    apply->setObjectName(u"applyRanges"_s);
    connect(apply, &QPushButton::clicked, this, [this] { applyRanges(); });
    ranges->addWidget(apply, 1, 5, 2, 1);
    trimmers->addWidget(rangeFrame);
    for (std::size_t t = 0; t < 2; ++t) {
        p.positions[t] = CopyableValue(u"Posizione di %1"_s.arg(RangeRows[t].trimmer), content);
        p.positions[t]->setFont(bold);
        trimmers->addWidget(p.positions[t]);
    }
    trimmers->addStretch(1);
    grid->addLayout(trimmers, p.mapRow, 1);
}

// Panels built in their own files, each across the window under the trimmers, in this order.
void AnalysisWindow::addExtraPanels(QGridLayout* grid) {
    QWidget* content = grid->parentWidget();
    // The panels receive the window while its constructor is still running: the match, band,
    // Smith, map and trimmer widgets exist, the export row does not yet. reportPdf walks the same
    // list, so the order here is also the order of their sections in the report. The parts panel
    // is kept by pointer as well, because inputs and setInputs read and write its boxes.
    const std::vector<QWidget*> extras{
        // One line per panel: BuildXxxPanel(content, *this),
        parts_->partsPanel = BuildPartsPanel(content, *this),
        BuildYieldPanel(content, *this),
        BuildChainPanel(content, *this),
        BuildNoisePanel(content, *this),
        BuildStabilityPanel(content, *this),
        BuildTunerPanel(content, *this),
    };
    for (QWidget* panel : extras) {
        grid->addWidget(panel, parts_->nextRow++, 0, 1, 2);
    }
    parts_->extraPanels = extras;
}

void AnalysisWindow::buildExportPanel(QGridLayout* grid) {
    auto* exports = new QHBoxLayout;
    exports->addStretch(1);
    for (std::size_t row = 0; row < ExportRows.size(); ++row) {
        auto* button = Button(ExportRows[row].button, grid->parentWidget());
        button->setObjectName(ExportRows[row].objectName);
        connect(button, &QPushButton::clicked, this, [this, row] { exportFile(row); });
        exports->addWidget(button);
        parts_->exports.push_back(button);
    }
    grid->addLayout(exports, parts_->nextRow++, 0, 1, 2);
    // Said before the export, not found in the file afterwards.
    parts_->frozen = CopyableValue(u"Netlist con i transistori fissi a f"_s, grid->parentWidget());
    parts_->frozen->hide();
    grid->addWidget(parts_->frozen, parts_->nextRow++, 0, 1, 2);
}

void AnalysisWindow::markOutOfDate() {
    Parts& p = *parts_;
    // Before the first outcome there is nothing that could be out of date. While the line is
    // already on the screen, further edits are ignored, so a run of keystrokes emits outOfDate
    // once.
    if (!p.outcome || p.outOfDate->isVisible()) {
        return;
    }
    SetValueText(p.outOfDate, OutOfDateText);
    p.outOfDate->show();
    emit outOfDate();
}

const std::optional<Design>& AnalysisWindow::shownDesign() const {
    return parts_->design;
}

const AnalysisReport& AnalysisWindow::report() const {
    return parts_->report;
}

// A snapshot that its holder may keep: later changes, as in setPartsFigures and applyRanges, are
// made on a copy that then replaces the pointer, so a record already handed out does not change
// under its reader.
std::shared_ptr<const DesignRecord> AnalysisWindow::evaluation() const {
    return parts_->report.evaluation;
}

// Keeps the values for every later refreshViews and adds them at once to the evaluation now shown.
// Nothing is redrawn and no signal is emitted; a caller that needs the new figures reads
// evaluation() again.
void AnalysisWindow::setPartsFigures(const PartQ& q, const SelfResonance& srf,
                                     std::optional<ESeries> series) {
    Parts& p = *parts_;
    p.partsFigures = {q, srf, series};
    if (p.report.evaluation) {
        // Copied before it is changed, since others may hold the pointer to the present record.
        auto record = std::make_shared<DesignRecord>(*p.report.evaluation);
        EvaluatePartsFigures(*record, p.partsFigures);
        p.report.evaluation = record;
    }
}

std::pair<double, double> AnalysisWindow::band() const {
    const AnalysisRecord& r = parts_->report.record;
    return {r.fLow, r.fHigh};
}

// What the controls say now, read afresh for each evaluation. An empty root choice falls back to
// the root whose value is 0, and an index of -1 is raised to 0, so the arrays are never read
// before their start. The ideal matches go along unchanged by losses.
ReportChoices AnalysisWindow::reportChoices() const {
    const Parts& p = *parts_;
    return {.root = Root(p.root->count() > 0 ? p.root->currentData().toInt() : 0),
            .span = FrequencySpans[std::size_t(std::max(0, p.span->currentIndex()))],
            .mapSpan = mapSpan(),
            .reference = SmithReference(p.reference->currentData().toInt()),
            .ideal = p.matches};
}

// The choice lists only roots that the current match has, so a lookup by data answers the
// question; findData gives -1 for a root that is not there.
bool AnalysisWindow::offersRoot(Root root) const {
    return parts_->root->findData(int(root)) >= 0;
}

double AnalysisWindow::mapSpan() const {
    return MapSpans[std::size_t(std::max(0, parts_->mapSpan->currentIndex()))];
}

// Default inputs, without a q1 or q2, stand for no outcome or for an outcome without a chain;
// refreshViews then evaluates no chain.
ChainInputs AnalysisWindow::chainInputs() const {
    const std::optional<MatchingOutcome>& outcome = parts_->outcome;
    return outcome && outcome->chain ? *outcome->chain : ChainInputs{};
}

bool AnalysisWindow::isOutOfDate() const {
    // isVisibleTo asks whether the line would show if the window did, so the answer also holds
    // while the window itself is hidden.
    return parts_->outOfDate->isVisibleTo(this);
}

void AnalysisWindow::showMatching(const std::optional<MatchingOutcome>& outcome) {
    Parts& p = *parts_;
    p.outOfDate->hide();
    p.outcome = outcome;
    p.matches = outcome ? MatchesOf(*outcome) : Matches{};
    // Clearing and refilling change the current index, and each change would start an analysis of
    // a half-filled list. With the signals blocked, the one explicit call at the end does the
    // work. After the refill the first item is current, which is the second root when the match
    // has no first one.
    const QSignalBlocker quiet(p.root);
    p.root->clear();
    for (const RootRow& row : RootRows) {
        if (p.matches.of(row.root)) {
            const bool refused = row.root == Root::First && p.matches.firstRefused;
            p.root->addItem(refused ? row.refusedChoice : row.choice, int(row.root));
        }
    }
    analyseChosenRoot();
}

// The roots as built change with the match, the losses and the resonances only.
void AnalysisWindow::rebuild() {
    Parts& p = *parts_;
    p.built = BuiltWith(p.matches, p.losses, p.srf);
    // The root comes from the item's data, not from its index. An empty choice leaves no design,
    // and the methods that draw depend on that being tested before they run.
    p.design = p.root->count() > 0 ? p.built.of(Root(p.root->currentData().toInt())) : std::nullopt;
}

void AnalysisWindow::analyseChosenRoot() {
    Parts& p = *parts_;
    rebuild();
    if (p.design) {
        // The excursion is fitted to the new design before refresh evaluates the map. Blocked,
        // because the change of index would otherwise run a second refresh. setLosses and
        // setSelfResonance skip this step, so they keep the excursion the user has chosen.
        const QSignalBlocker quiet(p.mapSpan);
        p.mapSpan->setCurrentIndex(int(FittedMapSpan(*p.design)));
        refresh();
    } else {
        // Emptied so that report() and evaluation() do not go on giving the previous design.
        // refresh is not called on this path, so analysed is emitted here; in both cases
        // designShown follows it.
        p.report = {};
        showHint(p.outcome ? NoMatchToShow : BeforeAnyMatch);
        emit analysed();
    }
    emit designShown(p.design);
}

// One line and nothing else: no header, no assumptions, no figure.
void AnalysisWindow::showHint(const QString& hint) {
    Parts& p = *parts_;
    SetValueText(p.header, {});
    p.header->hide();
    p.assumptions->hide();
    SetValueText(p.hint, hint);
    p.pages->setCurrentWidget(p.hint);
}

// The scroll page with its controls, the message where the figures were.
void AnalysisWindow::showUndefined(const QString& message) {
    Parts& p = *parts_;
    SetValueText(p.header, {});
    p.header->hide();
    p.assumptions->hide();
    p.pages->setCurrentWidget(p.scroll);
    showFigures(false);
    SetValueText(p.undefinedResponse, message);
}

void AnalysisWindow::showFigures(bool shown) {
    Parts& p = *parts_;
    // The message and the figures exclude each other. The exports are disabled with the figures,
    // and exportFile tests the same condition again for itself.
    p.undefinedResponse->setVisible(!shown);
    for (QWidget* figure : p.figures) {
        figure->setVisible(shown);
    }
    for (QPushButton* button : p.exports) {
        button->setEnabled(shown);
    }
}

// Evaluates first and renders afterwards: one record is computed from the built root and the
// controls, completed with real parts, noise and chain, and turned into the report. The views
// below then only read p.report, which keeps the curves, the texts and the exports on the same
// numbers.
void AnalysisWindow::refreshViews() {
    Parts& p = *parts_;
    if (!p.design) {
        return;
    }
    const ReportChoices choices = reportChoices();
    auto evaluated = std::make_shared<DesignRecord>(
        EvaluateBuilt(p.built, p.matches,
                      {.root = choices.root, .span = choices.span, .mapSpan = choices.mapSpan}));
    EvaluatePartsFigures(*evaluated, p.partsFigures);
    EvaluateNoise(*evaluated, NoiseDevicesOf(chainInputs()));
    // The chain where a transistor comes from a file: once here, then only rendered.
    if (const ChainInputs in = chainInputs(); evaluated->design && (in.q1 || in.q2)) {
        // The band and the excursion are taken from the record just evaluated rather than from the
        // controls, so the chain covers the same frequencies as the network. The travel is the one
        // last applied, not the text in the boxes.
        evaluated->chain = std::make_shared<const ChainRecord>(
            EvaluateChain(in, *evaluated->design,
                          {.band = {{evaluated->analysis.fLow, evaluated->analysis.fHigh}},
                           .mapSpan = evaluated->scope.mapSpan,
                           .travel = p.ranges}));
    }
    // The record moves into the report, and the local pointer is empty from here on; later code
    // reaches it through p.report.evaluation.
    p.report = ReportOf(std::move(evaluated), choices.reference);
    if (!p.report.defined) {
        showUndefined(p.report.hint);
        return;
    }
    if (p.outcome && !p.outcome->notes.isEmpty()) {
        // Added to the report and not just to the label, because reportPdf prints the same
        // assumptions. It must come before the label is set below.
        p.report.assumptions += u"\n"_s + p.outcome->notes.join(u"\n"_s);
    }
    // Shows every figure, so it has to precede the lines that hide single ones again, such as the
    // list of undefined points or the shown digits when their text is empty.
    showFigures(true);
    SetValueText(p.header, p.report.header);
    SetValueText(p.assumptions, p.report.assumptions);
    p.header->show();
    p.assumptions->show();
    p.pages->setCurrentWidget(p.scroll);
    for (std::size_t i = 0; i < p.summaries.size(); ++i) {
        SetValueText(p.summaries[i], p.report.summaries[i]);
    }
    // Reset first: without an ideal sweep, the faint curves of an earlier evaluation with losses
    // would otherwise stay beside the new ones.
    p.ideal.reset();
    if (!p.report.evaluation->idealSweep.empty()) {
        p.ideal = IdealCurvesOf(p.report.evaluation->idealSweep, p.report.reference);
    }
    showBands();
    showSmithChart();
    showHover(0, false);
    showMapHover({});
    // The marker stays where it was while it is still inside the sweep.
    const AnalysisRecord& record = p.report.record;
    // With a marker at 147 MHz, a sweep from 140 to 150 keeps it and one from 144 to 146 clears
    // it. The negated test also clears a value that is not a number, for which both comparisons
    // are false.
    if (p.pickedMHz && !(*p.pickedMHz >= record.fLow && *p.pickedMHz <= record.fHigh)) {
        p.pickedMHz.reset();
    }
    showMarker();
    SetValueText(p.undefined, p.report.undefinedText);
    p.undefined->setVisible(!p.report.undefinedText.isEmpty());
    showMap();
    showPositions();
}

void AnalysisWindow::refresh() {
    refreshViews();
    Parts& p = *parts_;
    const QString frozen = p.design ? QString::fromStdString(FrozenAtFNote(*p.design)) : QString();
    SetValueText(p.frozen, frozen.isEmpty() ? QString() : u"Netlist SPICE: "_s + frozen);
    p.frozen->setVisible(!frozen.isEmpty());
    // Emitted after the views and the report are up to date, so that a listener can read report()
    // and evaluation() straight away. It is also emitted when the response turned out not to be
    // defined.
    emit analysed();
}

// Needs a design, which refreshViews has checked: both plots mark its f. They share the x range of
// the record, so that a frequency stands at the same place in each, while the mismatch plot takes
// its top from the report.
void AnalysisWindow::showBands() {
    Parts& p = *parts_;
    const AnalysisReport& r = p.report;
    const QString fLabel = u"f"_s;
    p.returnLoss->setXRange(r.record.fLow, r.record.fHigh);
    p.returnLoss->setYRange(0, 50);
    std::vector<plot::Curve> returnLoss{{r.returnLoss, ReturnLossColour, u"perdita di ritorno"_s}};
    std::vector<plot::Curve> mismatchLoss{
        {r.mismatchLoss, MismatchColour, u"perdita di disadattamento"_s}};
    if (p.ideal) {
        returnLoss.push_back({p.ideal->returnLoss, ReturnLossColour.lighter(170), u"ideale"_s});
        mismatchLoss.push_back({p.ideal->mismatchLoss, MismatchColour.lighter(170), u"ideale"_s});
    }
    p.returnLoss->setCurves(std::move(returnLoss));
    p.returnLoss->setMarker(p.design->f, fLabel);
    std::vector<plot::ShadedBand> shades;
    for (std::size_t i = 0; i < BandRows.size(); ++i) {
        const Band& band = r.record.bands[i];
        // A band that was not found gets no shade, but its text is set all the same, so the row
        // never keeps the value of an earlier sweep.
        if (band.found) {
            shades.push_back(
                {band.lowMHz, band.highMHz, QColor(0, 160, 0, BandRows[i].shadeAlpha)});
        }
        SetValueText(p.bands[i], r.bandTexts[i]);
    }
    p.returnLoss->setBands(std::move(shades));
    p.mismatchLoss->setXRange(r.record.fLow, r.record.fHigh);
    p.mismatchLoss->setYRange(0, r.mismatchTopDb);
    p.mismatchLoss->setCurves(std::move(mismatchLoss));
    p.mismatchLoss->setMarker(p.design->f, fLabel);
}

void AnalysisWindow::showSmithChart() {
    Parts& p = *parts_;
    const AnalysisReport& r = p.report;
    p.smith->setCaption(r.smithCaption);
    p.smith->setTrace(r.gammas, GammaColour);
    p.smith->setComparisonTrace(p.ideal ? p.ideal->gammas : std::vector<QPointF>{}, GammaColour);
    std::vector<plot::LabelledPoint> marks;
    if (r.gammaAtF) {
        marks.push_back({*r.gammaAtF, u"f"_s, Qt::red});
    }
    // The sweep's ends, to as many digits as tell them apart from f.
    const std::vector<Reflection>& sweep = r.record.sweep;
    // In an empty sweep, size() - 1 wraps round to the largest size_t; the test below rejects it,
    // and index 0 with it, before anything is read. With 201 points the ends are 0 and 200. An end
    // whose response is not defined gets no mark.
    for (const std::size_t end : {std::size_t(0), sweep.size() - 1}) {
        if (end < sweep.size() && sweep[end].defined()) {
            marks.push_back({r.gammas[end], FrequencyText(sweep[end].fMHz), GammaColour});
        }
    }
    p.smith->setPoints(std::move(marks));
    std::vector<plot::Curve> circles;
    for (std::size_t i = 0; i < BandRows.size(); ++i) {
        circles.push_back({r.matchCircles[i], MatchCircleColour,
                           FixedText(BandRows[i].thresholdDb, 0) + u" dB"_s});
    }
    p.smith->setCircles(std::move(circles));
    using Entry = plot::LegendEntry;
    std::vector<Entry> legend{{Entry::Line, GammaColour, u"rete"_s}};
    if (p.ideal) {
        legend.push_back({Entry::Line, GammaColour.lighter(170), u"ideale"_s});
    }
    legend.push_back({Entry::Dot, Qt::red, u"f"_s});
    legend.push_back({Entry::Dot, GammaColour, u"estremi della banda"_s});
    if (r.sourceConjugateAtF) {
        legend.push_back({Entry::Ring, Qt::red, u"Zs* a f"_s});
    }
    // The thresholds are written out in this text, while the circles take theirs from BandRows; a
    // change to one calls for the other.
    legend.push_back({Entry::Dashed, MatchCircleColour, u"perdita di ritorno 10 e 20 dB"_s});
    p.smith->setLegend(std::move(legend));
    if (r.sourceConjugateAtF) {
        p.smith->setReference(plot::LabelledPoint{*r.sourceConjugateAtF, u"Zs* a f"_s, Qt::red});
    } else {
        // Clears the ring of an earlier analysis; the legend above leaves its entry out under the
        // same condition.
        p.smith->setReference(std::nullopt);
    }
}

void AnalysisWindow::showMap() {
    Parts& p = *parts_;
    const AnalysisReport& r = p.report;
    const TrimmerGrid& map = r.record.map;
    // Tested before front() and back(), which need at least one value on each axis. The marker and
    // the tolerance texts are set in either case.
    if (map.c1Pf.empty() || map.c2Pf.empty()) {
        p.map->clear();
    } else {
        p.map->setGrid(map.returnLossDb, int(map.c1Pf.size()), int(map.c2Pf.size()),
                       map.c1Pf.front(), map.c1Pf.back(), map.c2Pf.front(), map.c2Pf.back());
    }
    p.map->setMarker(QPointF(p.design->C1, p.design->C2));
    SetValueText(p.c1Tolerance, r.c1ToleranceText);
    SetValueText(p.c2Tolerance, r.c2ToleranceText);
    SetValueText(p.shownDigits, r.shownDigitsText);
    p.shownDigits->setVisible(!r.shownDigitsText.isEmpty());
}

void AnalysisWindow::showSmithHover(const plot::SmithReadout& readout) {
    Parts& p = *parts_;
    // Shares its label with showHover, so the latest movement over the curves or over the chart
    // decides what is read there.
    SetValueText(p.hover, readout.inside && p.report.defined
                              ? SmithHoverText(p.report, readout.gamma, readout.nearest)
                              : HoverHint);
}

void AnalysisWindow::showMapHover(const plot::MapReadout& readout) {
    Parts& p = *parts_;
    SetValueText(p.mapHover, readout.inside
                                 ? MapHoverText(readout.xy.x(), readout.xy.y(), readout.value)
                                 : MapHoverHint);
}

// One marker for the loss plots and the Smith chart, on the sweep point nearest the click.
void AnalysisWindow::pickFrequency(double fMHz) {
    parts_->pickedMHz = fMHz;
    showMarker();
}

void AnalysisWindow::showMarker() {
    Parts& p = *parts_;
    const std::vector<Reflection>& sweep = p.report.record.sweep;
    // Without a click or a sweep all three figures drop the marker and the line explains how to
    // set one. This also keeps the lookup below away from an empty sweep.
    if (!p.pickedMHz || sweep.empty()) {
        for (plot::XYPlot* plot : {p.returnLoss, p.mismatchLoss}) {
            plot->setPickedX(std::nullopt);
        }
        p.smith->setPickedIndex(std::nullopt);
        SetValueText(p.marker, MarkerHint);
        return;
    }
    // The marker snaps to a computed point: a click at 145.03 between points at 145.0 and 145.1
    // marks 145.0. Plots and chart are given the same point, the plots by frequency and the chart
    // by index.
    const std::size_t index = NearestPoint(sweep, *p.pickedMHz);
    for (plot::XYPlot* plot : {p.returnLoss, p.mismatchLoss}) {
        plot->setPickedX(sweep[index].fMHz);
    }
    p.smith->setPickedIndex(index);
    SetValueText(p.marker, u"Marcatore a "_s + MarkerText(p.report, index));
}

void AnalysisWindow::showHover(double fMHz, bool inside) {
    Parts& p = *parts_;
    SetValueText(p.hover, inside ? HoverText(p.report, fMHz) : HoverHint);
}

// Checked like the main window's boxes; the first complaint ends the check and keeps the
// ranges that were in force.
void AnalysisWindow::applyRanges(bool quiet) {
    Parts& p = *parts_;
    DesignTexts texts;
    // The boxes go through the same texts and the same check as the inputs of a design, so typed
    // and loaded travels obey one set of rules.
    PutAnalysisInputs(inputs(), texts);
    const Checked<TravelSetting> travel = CheckTravel(texts);
    if (!travel.ok()) {
        // Quiet is for setInputs: a travel that fails the check then brings up no message box.
        // Either way the function returns before p.ranges is touched.
        if (!quiet) {
            ShowMessage(FromUtf8(travel.message()));
        }
        return;
    }
    const std::array<std::optional<TrimmerRange>, 2> ranges{travel->c1, travel->c2};
    p.ranges = ranges;
    // The chain's region over the travel follows it into the evaluation the panels render.
    if (const std::shared_ptr<const DesignRecord>& shown = p.report.evaluation;
        shown && shown->chain) {
        // Only the chain depends on the travel, so it alone is renewed, in a copy of the record,
        // and the sweep and the map are not computed again. Without a chain the ranges are simply
        // kept for the next evaluation.
        auto record = std::make_shared<DesignRecord>(*shown);
        record->chain = std::make_shared<const ChainRecord>(WithTravel(*shown->chain, ranges));
        p.report.evaluation = record;
    }
    // Sent after p.ranges and the evaluation have been replaced, so that a listener asking for
    // either gets the new travel.
    emit rangesApplied(ranges[0], ranges[1]);
    showPositions();
}

std::array<std::optional<TrimmerRange>, 2> AnalysisWindow::trimmerRanges() const {
    return parts_->ranges;
}

// With a design on show, the root is rebuilt from the ideal matches, evaluated again and
// announced. Without one the losses are only stored, and the next showMatching takes them in
// through rebuild. lossesSet is emitted in both cases, and last, when the figures already agree
// with it.
void AnalysisWindow::setLosses(const PartQ& losses) {
    Parts& p = *parts_;
    p.losses = losses;
    if (p.design) {
        rebuild();
        refresh();
        emit designShown(p.design);
    }
    emit lossesSet(losses);
}

// Works like setLosses, but has no signal of its own: listeners learn of the change through
// analysed and designShown.
void AnalysisWindow::setSelfResonance(const SelfResonance& srf) {
    Parts& p = *parts_;
    p.srf = srf;
    if (p.design) {
        rebuild();
        refresh();
        emit designShown(p.design);
    }
}

void AnalysisWindow::showPositions() {
    Parts& p = *parts_;
    if (!p.design) {
        return;
    }
    // In RangeRows' order, C1 then C2, since the loop pairs each value with the trimmer's name,
    // label and range by index.
    const std::array values{p.design->C1, p.design->C2};
    for (std::size_t t = 0; t < RangeRows.size(); ++t) {
        SetValueText(p.positions[t], PositionText(RangeRows[t].trimmer, values[t], p.ranges[t]));
    }
    // On the map: the travel, and where each root puts the trimmers.
    const auto& [c1, c2] = p.ranges;
    // The outline needs both travels, because one alone bounds no rectangle. C1 from 2 to 20 and
    // C2 from 5 to 60 give the corners (2, 5) and (20, 60); with either missing, an outline drawn
    // before is removed.
    p.map->setOutline(
        c1 && c2 ? std::optional(QRectF(QPointF(c1->min, c2->min), QPointF(c1->max, c2->max)))
                 : std::nullopt,
        u"corsa"_s);
    std::vector<plot::LabelledPoint> roots;
    for (const auto& [root, name] :
         {std::pair{Root::First, u"primo"_s}, std::pair{Root::Second, u"secondo"_s}}) {
        // Taken from the built matches, so the points show the trimmers with the losses included,
        // and both roots appear whichever of them is analysed.
        if (const std::optional<Design>& d = p.built.of(root)) {
            roots.push_back({QPointF(d->C1, d->C2), name, MapRootColour});
        }
    }
    p.map->setPoints(std::move(roots));
}

// Written beside the target and renamed over it only when complete: a failed or cancelled
// export leaves whatever was there before.
void AnalysisWindow::exportFile(std::size_t row) {
    Parts& p = *parts_;
    // The guarantee the writers in ExportRows rely on: beyond this point there is a design and a
    // defined response to write.
    if (!p.design || !p.report.defined) {
        return;
    }
    const ExportRow& how = ExportRows[row];
    const QString path =
        AskSavePath(this, how.caption,
                    QDir(p.exportDir).filePath(SuggestedName(*p.design, how.suffix)), how.filter);
    if (path.isEmpty()) {
        return;
    }
    // The whole content is composed in memory before SaveBytes is called, so nothing is written
    // while the report is still being put together.
    const QByteArray bytes =
        how.write ? QByteArray::fromStdString(how.write(*p.report.evaluation)) : reportPdf();
    // The folder is remembered only after a successful save, and the next export dialog of any
    // kind starts from it.
    if (SaveBytes(this, path, bytes)) {
        p.exportDir = QFileInfo(path).absolutePath();
    }
}

QByteArray AnalysisWindow::reportPdf() const {
    const Parts& p = *parts_;
    // A figure that is itself hidden is left out of the report, whereas the window being hidden
    // does not count, because visibility is asked relative to the window.
    const auto figure = [](const plot::Figure* f) {
        return f->isVisibleTo(f->window()) ? std::optional(PlotFigure(*f)) : std::nullopt;
    };
    // The window's own sections, then each panel's in its place down the window.
    std::vector<ReportSection> sections = AnalysisSections(
        p.report, p.ranges, {p.positions[0]->text(), p.positions[1]->text()},
        {figure(p.returnLoss), figure(p.mismatchLoss), figure(p.smith), figure(p.map)});
    ReportCover cover{
        CoverLines(QDate::currentDate(), p.designPath, p.report), {}, {p.report.assumptions}};
    // A report of an analysis the inputs have left behind says so first, as the window does.
    if (isOutOfDate()) {
        cover.design.prepend(p.outOfDate->text());
    }
    if (p.design) {
        cover.schematic = SchematicFigure(*p.design);
    }
    for (const QWidget* panel : p.extraPanels) {
        // A panel takes part in the report only if it also implements ReportSource; the others are
        // passed over. Its cover lines and assumptions join the window's own, and its sections
        // follow those of the panels above it.
        if (const auto* source = dynamic_cast<const ReportSource*>(panel)) {
            ReportPart part = source->reportPart();
            cover.design << part.cover;
            cover.assumptions << part.assumptions;
            for (ReportSection& section : part.sections) {
                sections.push_back(std::move(section));
            }
        }
    }
    return ReportPdf(cover, sections).bytes;
}

void AnalysisWindow::setDesignFile(const QString& path) {
    parts_->designPath = path;
}

AnalysisInputs AnalysisWindow::inputs() const {
    const Parts& p = *parts_;
    AnalysisInputs in;
    // The choice's index is used in FrequencySpanTexts, so that array must run parallel to the
    // FrequencySpans that filled the choice; the same holds for the map's pair. The index is never
    // -1 here because both choices are filled in the constructor.
    in.span = FrequencySpanTexts[std::size_t(p.span->currentIndex())].toString();
    in.mapSpan = MapSpanTexts[std::size_t(p.mapSpan->currentIndex())].toString();
    for (std::size_t t = 0; t < 2; ++t) {
        for (std::size_t end = 0; end < 2; ++end) {
            // The raw text, whether applied or not, so what the user has typed is kept even where
            // the check would refuse it.
            in.ranges[t][end] = p.rangeBoxes[t][end]->text();
        }
    }
    in.parts = PartsPanelInputs(p.partsPanel);
    // Found by type among the window's children, as no pointer to it is kept. Without such a panel
    // the yield texts stay at their defaults.
    if (const auto* yield = findChild<YieldPanel*>()) {
        in.yield = yield->texts();
    }
    return in;
}

void AnalysisWindow::setInputs(const AnalysisInputs& in) {
    Parts& p = *parts_;
    // A text that is not among the known ones leaves the choice where it was. A change of index
    // does emit its signal here, so with a design on show each of the two choices that changes
    // runs a refresh of its own.
    const auto choose = [](QComboBox* box, std::span<const QStringView> texts,
                           const QString& text) {
        const auto found = std::find(texts.begin(), texts.end(), text);
        if (found != texts.end()) {
            box->setCurrentIndex(int(found - texts.begin()));
        }
    };
    choose(p.span, FrequencySpanTexts, in.span);
    choose(p.mapSpan, MapSpanTexts, in.mapSpan);
    for (std::size_t t = 0; t < 2; ++t) {
        for (std::size_t end = 0; end < 2; ++end) {
            p.rangeBoxes[t][end]->setText(in.ranges[t][end]);
        }
    }
    SetPartsPanelInputs(p.partsPanel, in.parts);
    if (auto* yield = findChild<YieldPanel*>()) {
        yield->setTexts(in.yield);
    }
    // A design's travel means what it says, as if typed and applied.
    applyRanges(true);
}

} // namespace tarvosel
