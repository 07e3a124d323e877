#include "analysis.h"

#include "analysisreport.h"
#include "calc/export.h"
#include "commands.h"
#include "controls.h"
#include "fieldtext.h"
#include "filewrite/filewrite.h"
#include "plot/figure.h"
#include "plot/figures.h"
#include "ui/filedialogs.h"
#include "ui/pdfreport.h"

#include <QByteArray>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace tarvosel {
namespace {

using namespace Qt::StringLiterals;

constexpr std::array Spans{0.05, 0.10, 0.20, 0.50};
constexpr int DefaultSpan = 2; // +-20 %

const QString Assumptions =
    u"Ipotesi: ogni componente mantiene il suo valore al variare della frequenza; XL e Xin, "
    u"date a f, valgono come un induttore (se positive) o un condensatore (se negative) fissi."_s;

const QString BeforeAnyMatch =
    u"Nessun adattamento da analizzare: premi «Calcola C1 e C2» nella finestra principale."_s;
const QString NoMatchToShow =
    u"L'ultimo «Calcola C1 e C2» non ha dato un adattamento: non c'è nulla da analizzare."_s;

const QString HoverHint = u"Passa con il mouse sui grafici per leggerne i valori."_s;

// The two trimmers' range boxes, in the order they are checked.
struct RangeBoxes {
    QString trimmer;
    QString minWhat, maxWhat; // what the messages call each box
};
const std::array RangeRows{
    RangeBoxes{u"C1"_s, u"il minimo di C1 in pF"_s, u"il massimo di C1 in pF"_s},
    RangeBoxes{u"C2"_s, u"il minimo di C2 in pF"_s, u"il massimo di C2 in pF"_s},
};

const QColor ReturnLossColour(0, 70, 170);
const QColor MismatchColour(170, 60, 0);
const QColor GammaColour(0, 110, 60);

// A number a user may want to copy: selectable, and said by a screen reader, which in this
// toolkit reads a named label's description rather than its text.
QLabel* KeyText(const QString& accessibleName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAccessibleName(accessibleName);
    return label;
}

void SetKeyText(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleDescription(text);
}

// A row of its own across the grid: a caption and the choice among the spans.
QComboBox* ChoiceRow(QGridLayout* grid, int row, const QString& caption,
                     const QString& accessibleName) {
    QWidget* parent = grid->parentWidget();
    auto* choice = new QComboBox(parent);
    for (double span : Spans) {
        choice->addItem(u"±%1 %"_s.arg(FixedText(span * 100, 0)));
    }
    choice->setCurrentIndex(DefaultSpan);
    choice->setAccessibleName(accessibleName);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(caption, parent));
    line->addWidget(choice);
    line->addStretch(1);
    grid->addLayout(line, row, 0, 1, 2);
    return choice;
}

QPushButton* Button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(FaceFont(Face::Bold));
    button->setAutoDefault(false);
    return button;
}

QString SuggestedName(const Design& design, const QString& suffix) {
    return u"tarvosel-%1MHz.%2"_s.arg(QString::number(design.f, 'g', 6), suffix);
}

} // namespace

struct AnalysisWindow::Parts {
    std::optional<Design> design;
    AnalysisReport report;
    std::array<std::optional<TrimmerRange>, 2> ranges;
    qint16 fieldRejected = 0;
    QString exportDir = QDir::homePath();

    QLabel* header = nullptr;
    QLabel* assumptions = nullptr;
    QStackedWidget* pages = nullptr;
    QLabel* hint = nullptr;
    QComboBox* span = nullptr;
    QComboBox* mapSpan = nullptr;
    QLabel* band10 = nullptr;
    QLabel* band20 = nullptr;
    QLabel* hover = nullptr;
    QLabel* undefined = nullptr;
    plot::XYPlot* returnLoss = nullptr;
    plot::XYPlot* mismatchLoss = nullptr;
    plot::SmithChart* smith = nullptr;
    plot::ColourMap* map = nullptr;
    QLabel* c1Tolerance = nullptr;
    QLabel* c2Tolerance = nullptr;
    QLabel* shownDigits = nullptr;
    std::array<std::array<QLineEdit*, 2>, 2> rangeBoxes{}; // [trimmer][min, max]
    std::array<QLabel*, 2> positions{};
};

AnalysisWindow::AnalysisWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    setObjectName(u"Analysis"_s);
    // The figures' own saves ask and write as every export of the program does, unless a test
    // answers for them.
    if (plot::SavePathChooser chooser = plot::SetSavePathChooser(AskSavePath)) {
        plot::SetSavePathChooser(std::move(chooser));
    }
    if (plot::FileWriter writer =
            plot::SetFileWriter([](const QByteArray& bytes, const QString& path) {
                return WriteFileSafely(path, bytes).reason;
            })) {
        plot::SetFileWriter(std::move(writer));
    }
    setWindowTitle(u"Tarvosel — analisi"_s);
    setFont(FaceFont(Face::Default));
    const QFont bold = FaceFont(Face::Bold);

    auto* outer = new QVBoxLayout(this);
    p.header = KeyText(u"Progetto analizzato"_s, this);
    p.header->setFont(bold);
    outer->addWidget(p.header);
    p.assumptions = KeyText(u"Ipotesi"_s, this);
    SetKeyText(p.assumptions, Assumptions);
    outer->addWidget(p.assumptions);

    p.pages = new QStackedWidget(this);
    outer->addWidget(p.pages, 1);
    p.hint = KeyText(u"Analisi"_s, p.pages);
    p.hint->setAlignment(Qt::AlignCenter);
    p.pages->addWidget(p.hint);

    auto* content = new QWidget(p.pages);
    p.pages->addWidget(content);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);

    // The band: return loss and mismatch loss over frequency, and the Smith chart beside them.
    p.span =
        ChoiceRow(grid, 0, u"Intervallo di frequenza attorno a f:"_s, u"Intervallo di frequenza"_s);

    auto* bands = new QGridLayout;
    bands->addWidget(new QLabel(u"Banda con perdita di ritorno ≥ 10 dB:"_s, content), 0, 0);
    p.band10 = KeyText(u"Banda a 10 dB"_s, content);
    p.band10->setFont(bold);
    bands->addWidget(p.band10, 0, 1);
    bands->addWidget(new QLabel(u"Banda con perdita di ritorno ≥ 20 dB:"_s, content), 1, 0);
    p.band20 = KeyText(u"Banda a 20 dB"_s, content);
    p.band20->setFont(bold);
    bands->addWidget(p.band20, 1, 1);
    bands->setColumnStretch(1, 1);
    grid->addLayout(bands, 1, 0, 1, 2);

    auto* curves = new QVBoxLayout;
    p.returnLoss = new plot::XYPlot(content);
    p.returnLoss->setObjectName(u"returnLossPlot"_s);
    p.returnLoss->setAccessibleName(u"Perdita di ritorno in funzione della frequenza"_s);
    // The legend names each curve; the axis only needs its unit.
    p.returnLoss->setLabels(u"f [MHz]"_s, u"dB"_s);
    p.mismatchLoss = new plot::XYPlot(content);
    p.mismatchLoss->setObjectName(u"mismatchLossPlot"_s);
    p.mismatchLoss->setAccessibleName(u"Perdita di disadattamento in funzione della frequenza"_s);
    p.mismatchLoss->setLabels(u"f [MHz]"_s, u"dB"_s);
    curves->addWidget(p.returnLoss, 3);
    curves->addWidget(p.mismatchLoss, 2);
    grid->addLayout(curves, 2, 0);
    p.smith = new plot::SmithChart(content);
    p.smith->setObjectName(u"smithChart"_s);
    p.smith->setAccessibleName(u"Carta di Smith del coefficiente di riflessione"_s);
    grid->addWidget(p.smith, 2, 1);

    p.hover = KeyText(u"Valore sotto il mouse"_s, content);
    grid->addWidget(p.hover, 3, 0, 1, 2);
    p.undefined = KeyText(u"Punti non definiti"_s, content);
    grid->addWidget(p.undefined, 4, 0, 1, 2);

    // The trimmers: the map of return loss at f, their tolerances, and their ranges.
    p.mapSpan = ChoiceRow(grid, 5, u"Escursione di C1 e C2 nella mappa:"_s,
                          u"Escursione dei compensatori"_s);

    p.map = new plot::ColourMap(content);
    p.map->setObjectName(u"trimmerMap"_s);
    p.map->setAccessibleName(u"Mappa della perdita di ritorno a f al variare di C1 e C2"_s);
    p.map->setLabels(u"C1 [pF]"_s, u"C2 [pF]"_s, u"perdita di ritorno [dB]"_s);
    p.map->setValueRange(0, 40);
    p.map->setContours({10, 20, 30});
    grid->addWidget(p.map, 6, 0);

    auto* trimmers = new QVBoxLayout;
    p.c1Tolerance = KeyText(u"Tolleranza di C1"_s, content);
    p.c2Tolerance = KeyText(u"Tolleranza di C2"_s, content);
    p.shownDigits = KeyText(u"Perdita di ritorno con C1 e C2 come mostrati"_s, content);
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
            connect(box, &QLineEdit::returnPressed, this, &AnalysisWindow::ApplyRanges);
            ranges->addWidget(box, t + 1, 2 + 2 * end);
            p.rangeBoxes[t][end] = box;
        }
    }
    auto* apply = Button(u"Applica"_s, rangeFrame);
    apply->setObjectName(u"applyRanges"_s);
    connect(apply, &QPushButton::clicked, this, &AnalysisWindow::ApplyRanges);
    ranges->addWidget(apply, 1, 5, 2, 1);
    trimmers->addWidget(rangeFrame);
    for (std::size_t t = 0; t < 2; ++t) {
        p.positions[t] = KeyText(u"Posizione di %1"_s.arg(RangeRows[t].trimmer), content);
        p.positions[t]->setFont(bold);
        trimmers->addWidget(p.positions[t]);
    }
    trimmers->addStretch(1);
    grid->addLayout(trimmers, 6, 1);

    auto* exports = new QHBoxLayout;
    auto* netlist = Button(u"Esporta netlist SPICE…"_s, content);
    netlist->setObjectName(u"exportNetlist"_s);
    auto* csv = Button(u"Esporta CSV…"_s, content);
    csv->setObjectName(u"exportCsv"_s);
    connect(netlist, &QPushButton::clicked, this, [this] { Export(true); });
    connect(csv, &QPushButton::clicked, this, [this] { Export(false); });
    exports->addStretch(1);
    exports->addWidget(netlist);
    exports->addWidget(csv);
    auto* pdf = Button(u"Esporta rapporto PDF…"_s, content);
    pdf->setObjectName(u"exportReport"_s);
    connect(pdf, &QPushButton::clicked, this, &AnalysisWindow::ExportReport);
    exports->addWidget(pdf);
    grid->addLayout(exports, 7, 0, 1, 2);

    grid->setRowStretch(2, 3);
    grid->setRowStretch(6, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);

    connect(p.span, &QComboBox::currentIndexChanged, this, &AnalysisWindow::Refresh);
    connect(p.mapSpan, &QComboBox::currentIndexChanged, this, &AnalysisWindow::Refresh);
    for (plot::XYPlot* plot : {p.returnLoss, p.mismatchLoss}) {
        connect(
            plot, &plot::XYPlot::hovered, this,
            [this](double x, const std::vector<double>& values) { ShowHover(x, !values.empty()); });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    resize(960, 720);
    showDesign(std::nullopt, false);
}

AnalysisWindow::~AnalysisWindow() = default;

void AnalysisWindow::showDesign(const std::optional<Design>& design, bool clicked) {
    Parts& p = *parts_;
    p.design = design;
    if (!design) {
        p.report = {};
        ShowHint(clicked ? NoMatchToShow : BeforeAnyMatch);
        return;
    }
    Refresh();
}

// One line and nothing else: no header, no assumptions, no figure.
void AnalysisWindow::ShowHint(const QString& hint) {
    Parts& p = *parts_;
    SetKeyText(p.header, {});
    p.header->hide();
    p.assumptions->hide();
    SetKeyText(p.hint, hint);
    p.pages->setCurrentWidget(p.hint);
}

void AnalysisWindow::Refresh() {
    Parts& p = *parts_;
    if (!p.design) {
        return;
    }
    p.report = Analyse(*p.design, Spans[std::size_t(p.span->currentIndex())],
                       Spans[std::size_t(p.mapSpan->currentIndex())]);
    const AnalysisReport& r = p.report;
    if (!r.defined) {
        ShowHint(r.hint);
        return;
    }
    SetKeyText(p.header, r.header);
    p.header->show();
    p.assumptions->show();
    p.pages->setCurrentIndex(1);

    const double f = p.design->f;
    const QString fLabel = u"f"_s;
    p.returnLoss->setXRange(r.fLow, r.fHigh);
    p.returnLoss->setYRange(0, 50);
    p.returnLoss->setCurves({{r.returnLoss, ReturnLossColour, u"perdita di ritorno"_s}});
    p.returnLoss->setMarker(f, fLabel);
    std::vector<plot::ShadedBand> spans;
    for (const auto& [band, alpha] : {std::pair{&r.band10, 50}, std::pair{&r.band20, 90}}) {
        if (band->found) {
            spans.push_back({band->lowMHz, band->highMHz, QColor(0, 160, 0, alpha)});
        }
    }
    p.returnLoss->setBands(std::move(spans));
    p.mismatchLoss->setXRange(r.fLow, r.fHigh);
    p.mismatchLoss->setYRange(0, r.mismatchTopDb);
    p.mismatchLoss->setCurves({{r.mismatchLoss, MismatchColour, u"perdita di disadattamento"_s}});
    p.mismatchLoss->setMarker(f, fLabel);
    SetKeyText(p.band10, r.band10Text);
    SetKeyText(p.band20, r.band20Text);

    p.smith->setTrace(r.gammas, GammaColour);
    std::vector<plot::LabelledPoint> marks;
    const Reflection& centre = r.sweep[r.sweep.size() / 2];
    if (centre.defined()) {
        marks.push_back({{centre.gammaRe, centre.gammaIm}, fLabel, Qt::red});
    }
    for (const Reflection* end : {&r.sweep.front(), &r.sweep.back()}) {
        if (end->defined()) {
            marks.push_back(
                {{end->gammaRe, end->gammaIm}, FixedText(end->fMHz, 1) + u" MHz"_s, GammaColour});
        }
    }
    p.smith->setPoints(std::move(marks));
    ShowHover(0, false);
    SetKeyText(p.undefined, r.undefinedText);
    p.undefined->setVisible(!r.undefinedText.isEmpty());

    p.map->setGrid(r.map, MapSide, MapSide, r.c1Low, r.c1High, r.c2Low, r.c2High);
    p.map->setMarker(QPointF(p.design->C1, p.design->C2));
    SetKeyText(p.c1Tolerance, r.c1ToleranceText);
    SetKeyText(p.c2Tolerance, r.c2ToleranceText);
    SetKeyText(p.shownDigits, r.shownDigitsText);
    ShowPositions();
}

void AnalysisWindow::ShowHover(double fMHz, bool inside) {
    Parts& p = *parts_;
    SetKeyText(p.hover, inside ? HoverText(p.report, fMHz) : HoverHint);
}

// Checked like the main window's boxes; the first complaint ends the check and keeps the
// ranges that were in force.
void AnalysisWindow::ApplyRanges() {
    Parts& p = *parts_;
    std::array<std::optional<TrimmerRange>, 2> ranges;
    for (std::size_t t = 0; t < RangeRows.size(); ++t) {
        const QString minText = p.rangeBoxes[t][0]->text();
        const QString maxText = p.rangeBoxes[t][1]->text();
        if (minText.isEmpty() && maxText.isEmpty()) {
            continue;
        }
        const RangeBoxes& row = RangeRows[t];
        for (const auto& [text, what] :
             {std::pair{&minText, &row.minWhat}, std::pair{&maxText, &row.maxWhat}}) {
            CheckField(*text, u"Hai dimenticato di scrivere "_s + *what,
                       BadCharactersMessage(u"Errore di inserimento dati per "_s + *what + u"."_s),
                       p.fieldRejected);
            if (p.fieldRejected == 1) {
                return;
            }
        }
        const TrimmerRange range{ReadNumber(minText), ReadNumber(maxText)};
        if (!std::isfinite(range.min) || !std::isfinite(range.max)) {
            ShowMessage(u"La corsa di %1 è fuori scala"_s.arg(row.trimmer));
            return;
        }
        if (range.min > range.max) {
            ShowMessage(u"Il minimo di %1 supera il massimo"_s.arg(row.trimmer));
            return;
        }
        ranges[t] = range;
    }
    p.ranges = ranges;
    ShowPositions();
}

void AnalysisWindow::ShowPositions() {
    Parts& p = *parts_;
    if (!p.design) {
        return;
    }
    const std::array values{p.design->C1, p.design->C2};
    for (std::size_t t = 0; t < RangeRows.size(); ++t) {
        SetKeyText(p.positions[t], PositionText(RangeRows[t].trimmer, values[t], p.ranges[t]));
    }
}

void AnalysisWindow::Export(bool netlist) {
    Parts& p = *parts_;
    if (!p.design || !p.report.defined) {
        return;
    }
    const QString suffix = netlist ? u"cir"_s : u"csv"_s;
    const QString path =
        AskSavePath(this, netlist ? u"Esporta netlist SPICE"_s : u"Esporta CSV"_s,
                    QDir(p.exportDir).filePath(SuggestedName(*p.design, suffix)),
                    netlist ? u"Netlist SPICE (*.cir *.sp *.net);;Tutti i file (*)"_s
                            : u"CSV (*.csv);;Tutti i file (*)"_s);
    if (path.isEmpty()) {
        return;
    }
    const std::string text =
        netlist ? SpiceNetlist(*p.design, p.report.fLow, p.report.fHigh, SweepPoints)
                : SweepCsv(*p.design, p.report.sweep);
    if (!SaveBytes(this, path, text)) {
        return;
    }
    p.exportDir = QFileInfo(path).absolutePath();
}

void AnalysisWindow::ExportReport() {
    Parts& p = *parts_;
    if (!p.design || !p.report.defined) {
        return;
    }
    const QString path = AskSavePath(this, u"Esporta rapporto PDF"_s,
                                     QDir(p.exportDir).filePath(SuggestedName(*p.design, u"pdf"_s)),
                                     u"PDF (*.pdf);;Tutti i file (*)"_s);
    if (path.isEmpty()) {
        return;
    }
    std::vector<ReportFigure> figures;
    for (const plot::Figure* figure :
         std::initializer_list<const plot::Figure*>{p.returnLoss, p.mismatchLoss, p.smith, p.map}) {
        figures.push_back(PlotFigure(*figure));
    }
    const ReportNotes notes{Assumptions, {p.positions[0]->text(), p.positions[1]->text()}};
    if (SaveBytes(this, path, AnalysisPdf(p.report, notes, figures).bytes)) {
        p.exportDir = QFileInfo(path).absolutePath();
    }
}

} // namespace tarvosel
