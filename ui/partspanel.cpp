/*
 * Turns the evaluated losses and standard values of a design into Italian text lines and a loss
 * table, and runs the panel where the user enters the Q and self-resonance of the parts. The text
 * functions need no widgets: PartsReportOf words what a DesignRecord holds, and PartsReportFor
 * evaluates such a record first. The panel checks its boxes, keeps the accepted values as its own
 * state and hands them to the window. The results it shows are then read back from the window's
 * evaluation, again whenever the window signals a change.
 */
#include "ui/partspanel.h"

#include "calc/analysis.h"
#include "calc/circuit.h"
#include "calc/eseries.h"
#include "calc/lossy.h"
#include "calc/response.h"
#include "design/features.h"
#include "design/record.h"
#include "design/standardrecord.h"
#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "ui/analysis.h"
#include "ui/analysisreport.h"
#include "ui/commands.h"
#include "ui/controls.h"
#include "ui/reportsections.h"
#include "ui/valuelabel.h"

#include <QByteArray>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace tarvosel {

using namespace Qt::StringLiterals;

// Worked at 100 MHz: 100 nH has a reactance of about 63 ohm, so Q = 100 puts 0.63 ohm in series;
// 10 pF has about 159 ohm, so Q = 1000 gives an ESR of 0.16 ohm. At 200 MHz the first doubles and
// the second halves. The panel and the report both show this text.
const QString LossAssumption =
    u"Ipotesi sulle perdite: ogni componente ha un Q a vuoto costante in tutta la banda; un "
    u"induttore è L in serie con R = ω′L/Q, un condensatore è C in serie con ESR = 1/(ω′CQ), "
    u"quindi R cresce con la frequenza e ESR cala. Un Q vuoto è un componente ideale."_s;

namespace {

// The Q boxes, in the order they are checked; what a message calls each.
struct QBox {
    const char16_t* part;
    const char16_t* objectName;
    // A member pointer lets one loop reach the same part in different PartQ objects, such as the
    // applied q_ and TypicalQ.
    double PartQ::*field;
};
// The index into this table is shared by boxes_, the texts given to CheckQBoxes, PartsInputs::q
// and the grid's columns, so a part added or moved here has to keep all of them in step.
constexpr std::array QBoxes{
    QBox{u"rfc", u"qRfc", &PartQ::rfc}, QBox{u"L", u"qL", &PartQ::L},
    QBox{u"C", u"qC", &PartQ::C},       QBox{u"C1", u"qC1", &PartQ::C1},
    QBox{u"C2", u"qC2", &PartQ::C2},    QBox{u"Lpar", u"qLpar", &PartQ::Lpar},
};

// Indexed by the numeric value of a PartLoss's part, so the order must be that enum's. A name left
// out would leave a null pointer at the end, as the size is fixed by LossyPartCount.
constexpr std::array<const char16_t*, LossyPartCount> PartNames{u"rfc", u"L",  u"C",
                                                                u"C1",  u"C2", u"Lpar"};

// The length goes along because a string_view need not end in a zero. The same text labels the
// items of the series box, where setInputs looks it up.
QString SeriesText(ESeries s) {
    const std::string_view name = SeriesName(s);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// Five significant digits, not five decimals: 12.34567 reads 12.346 pF, and trailing zeros are
// dropped.
QString Pf(double v) {
    return QString::number(v, 'g', 5) + u" pF"_s;
}

// Adds the plus alone, since a negative number brings its own minus; zero counts as positive.
QString Signed(double v, int decimals) {
    return (v >= 0 ? u"+"_s : QString()) + FixedText(v, decimals);
}

// A re-solved trimmer against the ideal one: the shift in pF and in %.
QString Shifted(const char16_t* name, double value, double ideal) {
    // Written as a negated test so that a NaN ideal value lands here too. Without a positive ideal
    // there is nothing to divide by, and the value stands alone.
    if (!(ideal > 0)) {
        return u"%1 = %2"_s.arg(name, Pf(value));
    }
    // With an ideal of 10 pF and a re-solved 10.5 pF the shift is +0.5 pF and +5 %.
    return u"%1 = %2 (%3 pF, %4 %)"_s.arg(name, Pf(value), Signed(value - ideal, 4),
                                          Signed(100 * (value - ideal) / ideal, 2));
}

QString Trimmers(const LossyMatch& m) {
    return Shifted(u"C1", m.C1, m.idealC1) + u", "_s + Shifted(u"C2", m.C2, m.idealC2);
}

// The cases that have something to tell return their own sentence; Undefined breaks out to the one
// at the end.
QString MatchText(const LossyMatch& m) {
    switch (m.outcome) {
    case LossyMatchOutcome::Converged:
        return u"C1 e C2 risolti per riflessione nulla all'uscita di Q1 (adattamento coniugato "
               u"della rete con perdite, proseguito da quello ideale): "_s +
               Trimmers(m);
    case LossyMatchOutcome::Vanished: {
        // vanishedAt is a fraction of the full losses, so 0.425 is shown as 42.5 %. Zero means
        // there was no first ideal match to follow at all.
        const QString lost =
            m.vanishedAt > 0
                ? u"L'adattamento proseguito da quello ideale scompare al %1 % delle perdite"_s.arg(
                      FixedText(100 * m.vanishedAt, 1))
                : u"Non c'è un primo adattamento ideale da proseguire"_s;
        return u"%1; c'è l'altro adattamento della rete con perdite: "_s.arg(lost) + Trimmers(m);
    }
    // The trimmers given here are those of the best return loss reached, not of a match, so the
    // text states that return loss beside them.
    case LossyMatchOutcome::NoExactMatch: {
        QString why;
        switch (m.reason) {
        case NoExactMatchReason::ChokeLoadsTooMuch:
            why = u"la perdita di rfc da sola carica Q1 più di quanto un adattamento consenta"_s;
            break;
        case NoExactMatchReason::MatchesVanish:
            why = u"le perdite chiudono gli adattamenti (quello ideale scompare al %1 % delle "
                  u"perdite)"_s.arg(FixedText(100 * m.vanishedAt, 1));
            break;
        case NoExactMatchReason::NotRealisable:
            why = u"entrambi gli adattamenti vorrebbero un C1 o un C2 che non è un condensatore"_s;
            break;
        case NoExactMatchReason::NoIdealMatch:
        case NoExactMatchReason::None:
            why = u"non c'è nemmeno un adattamento ideale da cui partire"_s;
            break;
        }
        // The arguments go in with a single arg call, which replaces the markers in one pass:
        // percent signs inside the reason cannot be taken for markers, as they might be in chained
        // calls.
        return u"Nessuna coppia C1, C2 dà un adattamento esatto: %1. La migliore perdita di "
               u"ritorno raggiungibile è %2 con %3%4."_s.arg(
                   why, DbText(m.returnLossDb), Trimmers(m),
                   m.atSearchEdge ? u" (al limite della ricerca: un compensatore tende a "
                                    u"un'apertura o a un corto)"_s
                                  : QString());
    }
    case LossyMatchOutcome::Undefined:
        break;
    }
    return u"Con queste perdite la rete non ha una risposta definita a f."_s;
}

// Takes the test from the outcome to the whole match. The qualified name picks the function of the
// enclosing namespace over this one in the unnamed namespace.
bool HasTrimmers(const LossyMatch& m) {
    return tarvosel::HasTrimmers(m.outcome);
}

// The table is filled just before the per-part line, which is the last one added. reportPart
// counts on this: when the table has rows it removes the last line, so a line appended after that
// one would be dropped in its place. The early returns leave the table empty.
QStringList LossyLines(const LossyAnalysis& a, ReportTable& table) {
    QStringList lines;
    if (a.idealTrimmersDefined) {
        lines
            << u"Con C1 e C2 ideali (%1, %2) sulla rete con perdite: perdita di ritorno %3."_s.arg(
                   Pf(a.match.idealC1), Pf(a.match.idealC2), DbText(a.idealTrimmersReturnLossDb));
    }
    lines << MatchText(a.match);
    // The other lossy match, which the analysis shows as the second root.
    const LossyRoots& roots = a.match.roots;
    // NoExactMatch has trimmers too, but they are a best compromise and not a root, so there is no
    // other root to set against them.
    if (HasTrimmers(a.match) && a.match.outcome != LossyMatchOutcome::NoExactMatch) {
        // from names the ideal root the match was followed from, so the other one is the opposite.
        // A double root is left out below, since both solutions coincide and the line would repeat
        // the first.
        const LossyRoot& other = a.match.from == IdealRoot::First ? roots.second : roots.first;
        if (other.realisable && !roots.doubleRoot) {
            lines << u"L'altro adattamento della rete con perdite: C1 = %1, C2 = %2."_s.arg(
                Pf(other.C1), Pf(other.C2));
        }
    }
    // What follows is figured with the match's C1 and C2, so it has no meaning without them.
    if (!HasTrimmers(a.match)) {
        return lines;
    }
    if (a.maxPower.found) {
        lines << u"Massima potenza su Rin: C1 = %1, C2 = %2 (perdita di ritorno %3), %4 dB "
                 u"rispetto a C1 e C2 qui sopra."_s.arg(Pf(a.maxPower.C1), Pf(a.maxPower.C2),
                                                        DbText(a.maxPower.returnLossDb),
                                                        Signed(a.maxPower.gainDb, 4));
    }
    const PowerBudget& b = a.budget;
    // With no power at Rin the power ratio is zero and its logarithm has no finite value, so the
    // decibel lines and the per-part shares are skipped.
    if (!b.defined()) {
        lines << u"Con C1 e C2 qui sopra non arriva potenza a Rin: nessuna perdita di "
                 u"trasduzione."_s;
        return lines;
    }
    // Power fractions multiply, so their decibels add: 0.2 dB of mismatch and 0.8 dB in the
    // network make 1.0 dB. Each figure is rounded by itself, so the printed sum can be off by one
    // in the last decimal: 0.1004 + 0.2004 = 0.3008 shows as 0.100 + 0.200 = 0.301.
    lines << u"Perdita di trasduzione (potenza su Rin / disponibile da Q1): %1 dB = %2 dB di "
             u"disadattamento all'uscita di Q1 + %3 dB nella rete."_s.arg(
                 FixedText(b.transducerLossDb, 3), FixedText(b.mismatchLossDb, 3),
                 FixedText(b.networkLossDb, 3));
    QStringList parts;
    table.header = {u"Componente"_s, u"Potenza persa, % della disponibile"_s};
    // The line and the table take their rows from the same loop, so they agree in order and
    // rounding.
    for (const PartLoss& part : LargestFirst(b)) {
        const QString name = QString::fromUtf16(PartNames[std::size_t(part.part)]);
        parts << u"%1 %2 %"_s.arg(name, FixedText(part.percent, 2));
        table.rows.push_back({name, FixedText(part.percent, 2) + u" %"_s});
    }
    lines << u"Potenza persa nei componenti, in % della disponibile: "_s + parts.join(u", "_s) +
                 u"."_s;
    return lines;
}

// One fixed part's standard value, or why it has none.
QString StandardText(const char16_t* name, const char16_t* unit, double value,
                     const StandardValue& s) {
    // The sign of the error is kept, so the reader sees which way the standard value departs. An
    // outcome that is neither found nor NotPositive is worded as out of scale at the end.
    if (s.found()) {
        return u"%1 %2 %3 (%4 %)"_s.arg(name, QString::number(s.value, 'g', 4), unit,
                                        Signed(s.errorPercent, 2));
    }
    if (s.outcome == StandardValue::NotPositive) {
        return u"%1 senza valore normalizzato: vale %2 %3, non un valore positivo"_s.arg(
            name, QString::number(value, 'g', 6), unit);
    }
    return u"%1 senza valore normalizzato: valore fuori scala"_s.arg(name);
}

// Whether the travel holds the trimmer's 20 dB tolerance around its value.
QString CoverText(const StandardRecord& s, std::size_t trimmer,
                  const std::optional<TrimmerRange>& range) {
    // Without a range for this trimmer there is no travel to compare, and the caller's line ends
    // with the position text.
    if (!range) {
        return {};
    }
    // Tested before the tolerances are read: when the return loss at f is below the threshold, no
    // interval around the value meets it.
    if (!s.toleranceReached) {
        return u"; a f la perdita di ritorno è sotto %1 dB: nessuna tolleranza da coprire"_s.arg(
            FixedText(TrimmerToleranceDb, 0));
    }
    const StandardTolerance& t = s.tolerances[trimmer];
    // Both ends must lie within the travel, limits included. With a travel of 2 to 10 pF, a
    // tolerance of 3.1 to 9.8 pF fits, while 1.9 to 5 pF does not.
    const bool covered = t.lowPf >= range->min && t.highPf <= range->max;
    return u"; la tolleranza a %1 dB (%2–%3) %4 nella corsa"_s.arg(
        FixedText(TrimmerToleranceDb, 0), Pf(t.lowPf), Pf(t.highPf),
        covered ? u"ci sta"_s : u"non ci sta"_s);
}

QStringList StandardLines(const Design& d, const StandardRecord& s, const PartsChoice& c) {
    QStringList lines;
    const StandardParts& parts = s.parts;
    // The series must be set here; PartsReportOf tests it before calling.
    const ESeries series = *c.series;
    // Exact equality, so the design must carry the constant itself: a C slightly off it would be
    // listed as a real capacitor.
    const bool noC = d.C == ZeroCReplacement;
    QStringList values{StandardText(u"rfc", u"nH", d.rfc, parts.rfc),
                       noC ? u"C assente"_s : StandardText(u"C", u"pF", d.C, parts.C),
                       StandardText(u"L", u"nH", d.L, parts.L)};
    lines << u"Valori normalizzati %1: "_s.arg(SeriesText(series)) + values.join(u", "_s) + u"."_s;
    // The new C1 and C2 rest on the standard values of the fixed parts, so the match is not read
    // unless all were found.
    if (!parts.allFound) {
        lines << u"Senza un valore normalizzato per ogni componente fisso, C1 e C2 non si "
                 u"risolvono di nuovo."_s;
        return lines;
    }
    const LossyMatch& m = parts.match;
    const QString with =
        IsIdeal(c.q) ? u"con i valori normalizzati"_s : u"con i valori normalizzati e le perdite"_s;
    // Without figures there are no positions, tolerances or bands to list, and the match's own
    // sentence is the last word.
    if (!s.figured) {
        lines << u"C1 e C2 %1: "_s.arg(with) + MatchText(m);
        return lines;
    }
    lines << u"C1 e C2 %1: %2, %3 (perdita di ritorno a f %4)."_s.arg(with, Pf(m.C1), Pf(m.C2),
                                                                      DbText(m.returnLossDb));
    // For a converged match the line above says enough; the other outcomes need their reason as
    // well.
    if (m.outcome != LossyMatchOutcome::Converged) {
        lines << MatchText(m);
    }
    const std::array values2{m.C1, m.C2};
    const std::array names{u"C1"_s, u"C2"_s};
    // Index 0 is C1 and 1 is C2, in the values, the names, the window's ranges and the record's
    // tolerances alike.
    for (std::size_t t = 0; t < 2; ++t) {
        lines << PositionText(names[t], values2[t], c.ranges[t]) + CoverText(s, t, c.ranges[t]);
    }
    for (std::size_t i = 0; i < s.bands.size(); ++i) {
        // Bands and thresholds are paired by index, so BandThresholdsDb needs an entry for each
        // band of the record.
        const double threshold = BandThresholdsDb[i];
        lines << u"Banda a %1 dB: "_s.arg(FixedText(threshold, 0)) +
                     BandText(s.bands[i], d.f, threshold);
    }
    return lines;
}

} // namespace

// The resonance goes with 1/(2π√(LC)): 100 nH with 0.15 pF comes to about 1300 MHz, and four times
// the inductance halves it to about 650 MHz.
double TypicalSelfResonance(double L) {
    return SelfResonanceMHz(L, TypicalWindingCapacitance);
}

// Puts the design in as the first ideal root, which is the one PartsReportOf must find through the
// new record's default scope. The self-resonances come from the design, because PartsChoice has
// none.
PartsReport PartsReportFor(const Design& design, const PartsChoice& choice) {
    DesignRecord record;
    record.ideal.first = design;
    EvaluateParts(record, design, choice.q, design.srf, true, choice.series);
    return PartsReportOf(record, choice);
}

// The figures come from the record, while the choice decides which parts are worded and how. Pass
// the choice the record was evaluated with, or the text would name a series or ideal parts that
// the figures are not of. Without a design at the analysed root the report is empty.
PartsReport PartsReportOf(const DesignRecord& record, const PartsChoice& choice) {
    PartsReport report;
    const std::optional<Design>& design = record.ideal.of(record.scope.root);
    if (!design) {
        return report;
    }
    // Ideal parts get this hint even if the record holds a lossy result.
    if (IsIdeal(choice.q)) {
        report.lossy << u"Tutti i componenti sono ideali: scrivi il Q di almeno uno, o premi "
                        u"«Valori tipici»."_s;
    } else if (record.lossy) {
        report.lossy = LossyLines(*record.lossy, report.partLosses);
    }
    if (choice.series && record.standard) {
        report.standard = StandardLines(*design, *record.standard, choice);
    }
    return report;
}

// Each sweep point adds one entry to each curve, defined or not, so the curves keep the sweep's
// indices. NaN marks an undefined point where a zero would look like a real reading.
IdealCurves IdealCurvesOf(const std::vector<Reflection>& sweep, Impedance reference) {
    IdealCurves curves;
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    for (const Reflection& r : sweep) {
        curves.returnLoss.emplace_back(r.fMHz, r.defined() ? r.returnLossDb : NaN);
        curves.mismatchLoss.emplace_back(r.fMHz, r.defined() ? r.mismatchLossDb : NaN);
        curves.gammas.push_back(r.defined() ? GammaAgainst(r.ZL, reference) : QPointF(NaN, NaN));
    }
    return curves;
}

namespace {

QLabel* ResultLabel(const QString& accessibleName, const QString& objectName, QWidget* parent) {
    auto* label = CopyableValue(accessibleName, parent);
    label->setObjectName(objectName);
    return label;
}

// An empty result takes no room.
void SetResult(QLabel* label, const QString& text) {
    SetValueText(label, text);
    label->setVisible(!text.isEmpty());
}

// A button of the panel's command row; Return in a Q box stays with that box.
QPushButton* AddCommand(QHBoxLayout* row, const QString& text, const QString& objectName,
                        QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

// A choice of the command row, set apart from what comes before it, after its caption.
QComboBox* AddChoice(QHBoxLayout* row, const QString& caption, const QString& objectName,
                     const QString& accessibleName, QWidget* parent) {
    row->addSpacing(20);
    row->addWidget(new QLabel(caption, parent));
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->setAccessibleName(accessibleName);
    row->addWidget(box);
    return box;
}

// What is typed and what is in force are kept apart: q_ and srf_ change in applyQ alone, once the
// boxes pass their checks. inputs() therefore returns the boxes' texts, for a design file, while
// reportPart() describes the applied values.
class PartsPanel : public QFrame, public ReportSource {
public:
    PartsPanel(QWidget* parent, AnalysisWindow& window)
        : QFrame(parent)
        , window_(window) {
        setObjectName(u"partsPanel"_s);
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        const QFont bold = FaceFont(Face::Bold);
        auto* outer = new QVBoxLayout(this);
        auto* title = new QLabel(u"Componenti reali: perdite e valori normalizzati"_s, this);
        title->setFont(bold);
        outer->addWidget(title);
        auto* assumption = ResultLabel(u"Ipotesi sulle perdite"_s, u"lossAssumption"_s, this);
        SetResult(assumption, LossAssumption);
        outer->addWidget(assumption);

        auto* boxes = new QGridLayout;
        boxes->addWidget(new QLabel(u"Q a vuoto (vuoto = ideale):"_s, this), 0, 0, 1, 12);
        for (std::size_t i = 0; i < QBoxes.size(); ++i) {
            const QString part = QString::fromUtf16(QBoxes[i].part);
            // A part takes two columns, its name at 2i and its box at 2i + 1: C1, with i = 3, has
            // columns 6 and 7. Six parts fill the twelve columns that the captions span.
            boxes->addWidget(new QLabel(part, this), 1, int(2 * i));
            auto* box = new QLineEdit(this);
            box->setObjectName(QString::fromUtf16(QBoxes[i].objectName));
            box->setAccessibleName(u"Q di "_s + part);
            box->setFont(bold);
            box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            connect(box, &QLineEdit::returnPressed, this, [this] { applyQ(); });
            boxes->addWidget(box, 1, int(2 * i + 1));
            boxes_[i] = box;
        }
        boxes->addWidget(new QLabel(u"Frequenza propria in MHz (vuoto = nessuna):"_s, this), 2, 0,
                         1, 12);
        for (std::size_t i = 0; i < SrfBoxParts.size(); ++i) {
            const QString part =
                QString::fromUtf8(SrfBoxParts[i].data(), qsizetype(SrfBoxParts[i].size()));
            boxes->addWidget(new QLabel(part, this), 3, int(2 * i));
            auto* box = new QLineEdit(this);
            box->setObjectName(u"srf_"_s + part);
            box->setAccessibleName(u"Autorisonanza di "_s + part);
            box->setFont(bold);
            box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            connect(box, &QLineEdit::returnPressed, this, [this] { applyQ(); });
            boxes->addWidget(box, 3, int(2 * i + 1));
            srfBoxes_[i] = box;
        }
        outer->addLayout(boxes);

        auto* commands = new QHBoxLayout;
        connect(AddCommand(commands, u"Valori tipici"_s, u"typicalQ"_s, this),
                &QPushButton::clicked, this, &PartsPanel::typical);
        // The lambda drops the checked flag of clicked, which a direct connection would pass to
        // applyQ as quiet.
        connect(AddCommand(commands, u"Applica"_s, u"applyQ"_s, this), &QPushButton::clicked, this,
                [this] { applyQ(); });
        model_ = AddChoice(commands, u"Figure della finestra:"_s, u"figuresModel"_s,
                           u"Figure della finestra"_s, this);
        // The order matters: pushLosses takes index 1 to mean the lossy figures.
        model_->addItems({u"ideali"_s, u"con perdite"_s});
        connect(model_, &QComboBox::currentIndexChanged, this, &PartsPanel::pushLosses);
        series_ = AddChoice(commands, u"Serie per rfc, C e L:"_s, u"series"_s,
                            u"Serie dei valori normalizzati"_s, this);
        // The item data is the number of the ESeries, and -1 stands for none; choice() turns it
        // back.
        series_->addItem(u"nessuna"_s, -1);
        for (const ESeries s : AllESeries) {
            series_->addItem(SeriesText(s), int(s));
        }
        // Connected after the items are in, since adding the first one changes the current index.
        // showResults would then run while lossy_ and standard_ are still null.
        connect(series_, &QComboBox::currentIndexChanged, this, &PartsPanel::showResults);
        commands->addStretch(1);
        outer->addLayout(commands);

        lossy_ = ResultLabel(u"Risultati con le perdite"_s, u"lossyResults"_s, this);
        lossy_->setFont(bold);
        outer->addWidget(lossy_);
        standard_ =
            ResultLabel(u"Risultati con i valori normalizzati"_s, u"standardResults"_s, this);
        standard_->setFont(bold);
        outer->addWidget(standard_);

        connect(&window_, &AnalysisWindow::designShown, this,
                [this](const std::optional<Design>& design) {
                    design_ = design;
                    render();
                });
        // A new span or root: the window's record has the parts' figures of it.
        connect(&window_, &AnalysisWindow::analysed, this, [this] { render(); });
        connect(&window_, &AnalysisWindow::rangesApplied, this, [this] { render(); });
        // Comes last because it needs the finished labels; it also gives the window the panel's
        // starting choice.
        showResults();
    }

private:
    // Checked like the window's other boxes; the first complaint ends the check and keeps the
    // Q in force.
    // Quiet: a design being opened puts in force what checks and leaves the rest to the user.
    void applyQ(bool quiet = false) {
        // The views below point into these byte arrays, which have to live until the check is
        // done. A view of a temporary toUtf8() would dangle.
        std::array<QByteArray, QBoxes.size()> texts;
        std::array<std::string_view, QBoxes.size()> views;
        for (std::size_t i = 0; i < QBoxes.size(); ++i) {
            texts[i] = boxes_[i]->text().toUtf8();
            views[i] = std::string_view(texts[i].constData(), std::size_t(texts[i].size()));
        }
        const Checked<PartQ> checked = CheckQBoxes(views);
        if (!checked.ok()) {
            if (!quiet) {
                ShowMessage(QString::fromStdString(checked.message()));
            }
            return;
        }
        std::array<QByteArray, SrfBoxParts.size()> srfTexts;
        std::array<std::string_view, SrfBoxParts.size()> srfViews;
        for (std::size_t i = 0; i < SrfBoxParts.size(); ++i) {
            srfTexts[i] = srfBoxes_[i]->text().toUtf8();
            srfViews[i] =
                std::string_view(srfTexts[i].constData(), std::size_t(srfTexts[i].size()));
        }
        const Checked<SelfResonance> srf = CheckSrfBoxes(srfViews);
        if (!srf.ok()) {
            if (!quiet) {
                ShowMessage(QString::fromStdString(srf.message()));
            }
            return;
        }
        // Both checks have passed by now, so a bad resonance also leaves the earlier Q in place
        // and the two stay a matching pair.
        q_ = checked.value();
        srf_ = srf.value();
        // showResults gives the window the values for this panel's own results; pushLosses gives
        // it those for the window's figures, which may still be the ideal ones.
        showResults();
        pushLosses();
    }

public:
    PartsInputs inputs() const {
        PartsInputs in;
        for (std::size_t i = 0; i < QBoxes.size(); ++i) {
            in.q[i] = boxes_[i]->text();
        }
        // The first item means no series, and a missing selection is written the same way.
        in.series = series_->currentIndex() > 0 ? series_->currentText() : u"nessuna"_s;
        for (std::size_t i = 0; i < SrfBoxParts.size(); ++i) {
            in.srf[i] = srfBoxes_[i]->text();
        }
        in.figures = model_->currentText();
        return in;
    }

    // The texts only: the Q apply once the user applies them, as the ranges do.
    void setInputs(const PartsInputs& in) {
        for (std::size_t i = 0; i < QBoxes.size(); ++i) {
            boxes_[i]->setText(in.q[i]);
        }
        for (std::size_t i = 0; i < SrfBoxParts.size(); ++i) {
            srfBoxes_[i]->setText(in.srf[i]);
        }
        // findText gives -1 for a name the box does not have, which falls back to item 0, no
        // series.
        const int found = series_->findText(in.series);
        series_->setCurrentIndex(found > 0 ? found : 0);
        // In force as if typed and applied: the figures take the Q at once.
        model_->setCurrentIndex(std::max(0, model_->findText(in.figures)));
        // Reads the boxes filled above, so it has to follow them. The index changes before it may
        // already have refreshed the results with the earlier Q; this call brings in the new one.
        applyQ(true);
    }

    // The Q as applied, what they do at f, the per-part losses as a table, the standard values.
    ReportPart reportPart() const override {
        ReportPart part;
        if (!design_) {
            return part;
        }
        const PartsReport report = currentReport();
        ReportSection lossy{u"Componenti reali: perdite"_s};
        // As the panel states it, Q or none: it says what an empty box means too.
        part.assumptions << LossAssumption;
        // For ideal parts the panel's text tells the user to type a Q or press a button, so the
        // report has its own sentence instead.
        if (IsIdeal(q_)) {
            lossy.lines << u"Componenti ideali: nessun Q a vuoto indicato."_s;
        } else {
            QStringList q;
            for (std::size_t i = 0; i < QBoxes.size(); ++i) {
                const double value = q_.*QBoxes[i].field;
                q << u"%1 %2"_s.arg(QString::fromUtf16(QBoxes[i].part),
                                    value > 0 ? NumberText(value) : u"ideale"_s);
            }
            lossy.lines << u"Q a vuoto: "_s + q.join(u", "_s) + u"; figure della finestra "_s +
                               model_->currentText() + u"."_s;
            lossy.lines << report.lossy;
            // The table says per part what the last line says in one.
            if (!report.partLosses.rows.empty()) {
                lossy.lines.removeLast();
                lossy.table = report.partLosses;
            }
        }
        // The chokes' resonances the figures were solved with: without them the board the
        // report describes is not the one its figures are of.
        const std::array<double, SrfBoxParts.size()> srf{srf_.rfc, srf_.L};
        QStringList resonances;
        for (std::size_t i = 0; i < SrfBoxParts.size(); ++i) {
            if (srf[i] > 0) {
                resonances << u"%1 %2 MHz"_s.arg(
                    QString::fromUtf8(SrfBoxParts[i].data(), qsizetype(SrfBoxParts[i].size())),
                    NumberText(srf[i]));
            }
        }
        if (!resonances.isEmpty()) {
            // Both branches above put their Q line at index 0, so position 1 exists and the
            // resonances come right after it.
            lossy.lines.insert(1, u"Frequenza propria: "_s + resonances.join(u", "_s) + u"."_s);
        }
        part.sections.push_back(std::move(lossy));
        part.sections.push_back({u"Valori normalizzati"_s, report.standard});
        return part;
    }

private:
    // The ranges are asked of the window at each call, so a render after rangesApplied works with
    // the new ones.
    PartsChoice choice() const {
        PartsChoice c{.q = q_, .series = {}, .ranges = window_.trimmerRanges()};
        if (const int s = series_->currentData().toInt(); s >= 0) {
            c.series = ESeries(s);
        }
        return c;
    }

    void typical() {
        for (std::size_t i = 0; i < QBoxes.size(); ++i) {
            boxes_[i]->setText(FixedText(TypicalQ.*QBoxes[i].field, 0));
        }
        // The typical resonance depends on the inductance, so without a design those boxes keep
        // their contents.
        if (design_) {
            const std::array<double, SrfBoxParts.size()> inductors{design_->rfc, design_->L};
            for (std::size_t i = 0; i < inductors.size(); ++i) {
                const double srf = TypicalSelfResonance(inductors[i]);
                // A coil without a usable resonance gets an empty box, which the caption defines
                // as none.
                srfBoxes_[i]->setText(srf > 0 && std::isfinite(srf) ? FixedText(srf, 0)
                                                                    : QString());
            }
        }
        // The typical values go through the same check as typed ones and take effect at once.
        applyQ();
    }

    // The whole window follows the choice between ideal and lossy parts.
    // The chokes' resonances are the real parts' too.
    void pushLosses() {
        const bool built = model_->currentIndex() == 1;
        // Default values stand for ideal parts without resonances. q_ and srf_ are left as they
        // are, so switching back to the lossy figures needs no new entry.
        window_.setSelfResonance(built ? srf_ : SelfResonance{});
        window_.setLosses(built ? q_ : PartQ{});
    }

    void showResults() {
        const PartsChoice c = choice();
        // Comes before render, which reads the window's record; the other order would show the
        // results of the former choice. q_ is passed whatever the figures box says, so this panel
        // shows the lossy results even while the window draws ideal ones.
        window_.setPartsFigures(c.q, srf_, c.series);
        render();
    }

    // What the window's record says of the parts now.
    PartsReport currentReport() const {
        // The shared pointer keeps the record alive while it is being worded, even if the window
        // replaces its own.
        const std::shared_ptr<const DesignRecord> record = window_.evaluation();
        return design_ && record ? PartsReportOf(*record, choice()) : PartsReport{};
    }

    // Calls none of the window's setters, so the window's signals can trigger it without starting
    // a further round of changes.
    void render() {
        const PartsReport report = currentReport();
        SetResult(lossy_, report.lossy.join(u'\n'));
        SetResult(standard_, report.standard.join(u'\n'));
    }

    AnalysisWindow& window_;
    // These pointers do not own: the widgets are children of the panel, and Qt deletes them with
    // it.
    std::array<QLineEdit*, QBoxes.size()> boxes_{};
    std::array<QLineEdit*, SrfBoxParts.size()> srfBoxes_{};
    SelfResonance srf_{};
    QComboBox* model_ = nullptr;
    QComboBox* series_ = nullptr;
    QLabel* lossy_ = nullptr;
    QLabel* standard_ = nullptr;
    // The panel's copy of the design last shown; empty while the window has none.
    std::optional<Design> design_;
    PartQ q_;
};

} // namespace

// The parent owns the panel. Callers get a plain QWidget, since the class is local to these
// functions, and the two functions below find it again by dynamic_cast.
QWidget* BuildPartsPanel(QWidget* parent, AnalysisWindow& window) {
    return new PartsPanel(parent, window);
}

// A null pointer or another kind of widget gives empty inputs.
PartsInputs PartsPanelInputs(const QWidget* panel) {
    const auto* parts = dynamic_cast<const PartsPanel*>(panel);
    return parts ? parts->inputs() : PartsInputs{};
}

// Does more than fill in texts: setInputs also applies them, so the window's figures can change.
// Other widgets and null are ignored.
void SetPartsPanelInputs(QWidget* panel, const PartsInputs& inputs) {
    if (auto* parts = dynamic_cast<PartsPanel*>(panel)) {
        parts->setInputs(inputs);
    }
}

} // namespace tarvosel
