/*
 * Turns Touchstone files of the two transistors into the impedances the main window matches, and
 * tells later evaluations whether those values still come from the files. The dialog keeps files
 * and terminations in a shared TransistorState; refresh() recomputes each side from the main
 * window's f, and apply() writes the results into the main window's boxes and records the exact
 * texts written. Q1FromFile and Q2FromFile compare that record with the boxes, so editing a box by
 * hand detaches the file. The chain, the design file and the swept impedances take a file only
 * through these two functions. When a design is opened, ReadTransistors comes first, and
 * TakeTransistors follows once the form's boxes hold the design's texts.
 */
#include "ui/transistordialog.h"

#include "ui/noisetexts.h"

#include "design/chainrecord.h"
#include "design/features.h"
#include "design/transistors.h"
#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "touchstone/transistors.h"
#include "ui/analysislink.h"
#include "ui/analysisreport.h"
#include "ui/chainpanel.h"
#include "ui/controls.h"
#include "ui/filedialogs.h"
#include "ui/form1.h"
#include "ui/valuelabel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <tuple>

namespace tarvosel {

using namespace Qt::StringLiterals;

namespace {

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}
// Reports and the texts that apply() puts into the boxes share this form, so the user sees the
// same digits in both places.
QString Six(double v) {
    return Text(SixDigits(v));
}

// The main window's f, or nothing when its box does not hold a usable frequency.
std::optional<double> FrequencyOf(const Form1& form) {
    // The negated comparison also turns away NaN, which a plain f <= 0 would let through. A box
    // giving 0, -5 or infinity yields nothing, and the dialog then shows no report at all.
    const double f = ReadNumber(form.boxText(Control::FrequencyBox));
    if (!(f > 0) || !std::isfinite(f)) {
        return std::nullopt;
    }
    return f;
}

QString Describe(const TransistorFile& file) {
    const NetworkData& d = file.data;
    return QFileInfo(file.path).fileName() + u" — "_s +
           (d.ports == 2 ? u"due porte"_s : u"una porta"_s) + u", riferimento "_s +
           Six(d.referenceOhm) + u" Ω, da "_s + Text(d.firstMHzText) + u" a "_s +
           Text(d.lastMHzText) + u" MHz"_s; // as the file writes them, and as f is held to them
}

} // namespace

// On failure the outcome carries the message and the target keeps what it held, so a caller can go
// on with its earlier file.
LoadOutcome LoadTransistorFile(const QString& path, std::optional<TransistorFile>& into) {
    // Read once: the bytes parsed are the bytes a design file keeps, whatever the file becomes.
    Checked<TransistorFileSetting> read =
        ReadTransistorFile(path.toStdString(), QFileInfo(path).fileName().toStdString());
    if (!read.ok()) {
        return {false, Text(read.message())};
    }
    // This refers into the checked result, so the bytes and the data are copied out while that
    // result is still alive.
    const TransistorFileSetting& file = read.value();
    into = TransistorFile{path, file.text.bytes, file.data};
    return {true, {}};
}

TransistorDialog::TransistorDialog(Form1& form, TransistorState& state, QWidget* parent)
    : QDialog(parent)
    , form_(form)
    , state_(state) {
    setWindowTitle(u"Transistori da file"_s);
    setFont(FaceFont(Face::Default)); // as the analysis window's
    auto* layout = new QVBoxLayout(this);
    frequency_ = new QLabel(this);
    layout->addWidget(frequency_);
    layout->addWidget(buildSide(DeviceSide::Q1Output));
    layout->addWidget(buildSide(DeviceSide::Q2Input));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* apply = buttons->addButton(u"Applica"_s, QDialogButtonBox::ApplyRole);
    apply->setObjectName(u"apply"_s);
    QPushButton* close = buttons->addButton(u"Chiudi"_s, QDialogButtonBox::RejectRole);
    close->setObjectName(u"close"_s);
    for (QPushButton* button : {apply, close}) {
        button->setAutoDefault(false);
    }
    connect(apply, &QPushButton::clicked, this, &TransistorDialog::apply);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The labels must hold their texts before sizeHint() is asked, or the window would be sized
    // for empty ones. The width is at least 560: a hint of 480 by 300 becomes 560 by 300.
    refresh();
    // As large as the texts need, within the screen.
    resize(sizeHint().expandedTo(QSize(560, 0)));
}

// Builds one side's group and keeps the widgets refresh() needs in that side's Side. The same code
// serves both devices, and the lambdas capture which side they belong to, so each edit reaches the
// right termination.
QWidget* TransistorDialog::buildSide(DeviceSide which) {
    const bool q1 = which == DeviceSide::Q1Output;
    auto* box =
        new QGroupBox(q1 ? u"Q1: impedenza d'uscita"_s : u"Q2: impedenza d'ingresso"_s, this);
    auto* grid = new QGridLayout(box);
    Side& s = side(which);
    auto* pick = new QPushButton(q1 ? u"File di Q1…"_s : u"File di Q2…"_s, box);
    pick->setObjectName(q1 ? u"pickQ1"_s : u"pickQ2"_s);
    // Return in a box stays with that box: no button of the window is its default.
    pick->setAutoDefault(false);
    s.file = new QLabel(u"nessun file"_s, box);
    s.file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    s.termination = new QComboBox(box);
    s.termination->setObjectName(q1 ? u"sourceQ1"_s : u"loadQ2"_s);
    s.termination->setAccessibleName(q1 ? u"Sorgente di Q1"_s : u"Carico di Q2"_s);
    // The order of the three items is a contract: 0 is 50 Ω, 1 the simultaneous conjugate, 2 the
    // typed impedance. The change handler below and refresh() both work by these indexes, so an
    // item added or moved here must be followed there.
    s.termination->addItem(q1 ? u"Sorgente di 50 Ω"_s : u"Carico di 50 Ω"_s);
    s.termination->addItem(q1 ? u"Sorgente coniugata simultanea"_s
                              : u"Carico coniugato simultaneo"_s);
    s.termination->addItem(q1 ? u"Sorgente R + jX:"_s : u"Carico R + jX:"_s);
    s.typed = new QWidget(box);
    s.r = new QLineEdit(s.typed);
    s.x = new QLineEdit(s.typed);
    for (const auto& [edit, name, what] :
         {std::tuple{s.r, u"R"_s, u"R della terminazione [Ω]"_s},
          std::tuple{s.x, u"X"_s, u"X della terminazione [Ω]"_s}}) {
        edit->setObjectName((q1 ? u"sourceQ1"_s : u"loadQ2"_s) + name);
        edit->setAccessibleName(what);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setMaximumWidth(90);
        // Return in either box submits R and X together, since the termination is checked as a
        // pair. Text typed without Return does not reach the state, and refresh() puts the stored
        // value back into the boxes.
        connect(edit, &QLineEdit::returnPressed, this, [this, which] {
            setImpedance(which, side(which).r->text(), side(which).x->text());
        });
    }
    s.notice = new QLabel(box);
    s.notice->setObjectName(q1 ? u"noticeQ1"_s : u"noticeQ2"_s);
    s.notice->setWordWrap(true);
    s.notice->setStyleSheet(u"color: #a00000"_s);
    s.notice->hide();
    s.report = CopyableValue(q1 ? u"Q1 dal file"_s : u"Q2 dal file"_s, box);
    s.report->setObjectName(q1 ? u"reportQ1"_s : u"reportQ2"_s);
    s.report->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(pick, 0, 0);
    grid->addWidget(s.file, 0, 1);
    grid->addWidget(
        new QLabel(q1 ? u"Terminazione all'ingresso di Q1:"_s : u"Terminazione all'uscita di Q2:"_s,
                   box),
        1, 0);
    auto* typed = new QHBoxLayout(s.typed);
    typed->setContentsMargins(0, 0, 0, 0);
    typed->addWidget(s.r);
    typed->addWidget(new QLabel(u"+ j"_s, s.typed));
    typed->addWidget(s.x);
    typed->addWidget(new QLabel(u"Ω"_s, s.typed));
    auto* termination = new QHBoxLayout;
    termination->addWidget(s.termination);
    termination->addWidget(s.typed);
    termination->addStretch(1);
    grid->addLayout(termination, 1, 1);
    grid->addWidget(s.notice, 2, 0, 1, 2);
    grid->addWidget(s.report, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    connect(pick, &QPushButton::clicked, this, [this, which] { pickFile(which); });
    // refresh() sets the index itself, which emits this same signal. Without the updating_ guard
    // that would run setConjugate() or setImpedance() from inside the refresh and start another
    // one.
    connect(s.termination, &QComboBox::currentIndexChanged, this, [this, which](int index) {
        if (updating_) {
            return;
        }
        // Empty boxes start from 50 + j0, while texts left from an earlier choice are used again.
        // They pass through setImpedance(), so they meet the same check as values entered with
        // Return.
        if (index == 2) {
            Side& sd = side(which);
            setImpedance(which, sd.r->text().isEmpty() ? u"50"_s : sd.r->text(),
                         sd.x->text().isEmpty() ? u"0"_s : sd.x->text());
        } else {
            // Choosing 50 Ω must also reset the stored impedance: with 20 + j5 left in it,
            // refresh() would find a value other than 50 and select the typed item again. Choosing
            // the conjugate leaves the value alone, as it stands in when the device allows no
            // conjugate.
            if (index == 0) {
                (which == DeviceSide::Q1Output ? state_.q1Source : state_.q2Load).z = {50, 0};
            }
            setConjugate(which, index == 1);
        }
    });
    return box;
}

void TransistorDialog::pickFile(DeviceSide which) {
    const QString path =
        AskOpenPath(this, which == DeviceSide::Q1Output ? u"File di Q1"_s : u"File di Q2"_s, {},
                    u"File Touchstone (*.s1p *.s2p *.S1P *.S2P);;Tutti i file (*)"_s);
    if (!path.isEmpty()) {
        loadFile(which, path);
    }
}

// The file is read into a local first, so a failed load leaves the side's former file in place. A
// successful one changes only this dialog's report; the main window's boxes and the applied record
// wait for apply().
bool TransistorDialog::loadFile(DeviceSide which, const QString& path) {
    std::optional<TransistorFile> file;
    const LoadOutcome outcome = LoadTransistorFile(path, file);
    if (!outcome.ok) {
        ShowMessage(outcome.message);
        return false;
    }
    (which == DeviceSide::Q1Output ? state_.q1 : state_.q2) = std::move(file);
    refresh();
    return true;
}

// Keeps the wish apart from the fact: conjugateWanted says what was asked, the termination's own
// flag whether it is in use. If the device is not unconditionally stable, the first is true and
// the second false, and refresh() shows the notice from that difference.
void TransistorDialog::setConjugate(DeviceSide which, bool conjugate) {
    Termination& t = which == DeviceSide::Q1Output ? state_.q1Source : state_.q2Load;
    side(which).conjugateWanted = conjugate;
    side(which).typedWanted = false;
    t.conjugate = conjugate && conjugateOffered(which);
    refresh();
}

bool TransistorDialog::setImpedance(DeviceSide which, const QString& R, const QString& X) {
    // The string views passed to the check point into these two arrays, so the arrays need names
    // that outlive the call.
    const QByteArray r = R.toUtf8(), x = X.toUtf8();
    const Checked<Termination> typed =
        CheckTerminationBoxes(which, std::string_view(r.constData(), std::size_t(r.size())),
                              std::string_view(x.constData(), std::size_t(x.size())));
    if (!typed.ok()) {
        ShowMessage(QString::fromStdString(typed.message()));
        // The combo box may already show the typed item when the check fails. Refreshing brings it
        // and the boxes back to the termination still in force.
        refresh();
        return false;
    }
    Termination& t = which == DeviceSide::Q1Output ? state_.q1Source : state_.q2Load;
    side(which).conjugateWanted = false;
    // A typed 50 + j0 has the same value as the fixed 50 Ω item. This flag alone keeps the typed
    // boxes in sight in that case.
    side(which).typedWanted = true;
    t = typed.value();
    refresh();
    return true;
}

// Answers from the evaluation refresh() last stored, not from a new one. Without a file or a
// usable f there is no evaluation and the answer is no; a one-port is refused too.
bool TransistorDialog::conjugateOffered(DeviceSide which) const {
    const Side& s = side(which);
    return s.at && s.at->twoPort && s.at->stability.unconditional;
}

bool TransistorDialog::event(QEvent* event) {
    // The window is not modal, so f, Q1's model or Ls may have changed in the main window
    // meanwhile. Coming back to this one evaluates everything again.
    if (event->type() == QEvent::WindowActivate) {
        refresh();
    }
    // A file's lines or the typed termination's boxes widen the window: it stays on the screen.
    if (event->type() == QEvent::Resize && isVisible() && screen()) {
        const QRect frame = frameGeometry();
        const QRect kept = KeptInside(frame, screen()->availableGeometry());
        if (kept != frame) {
            move(kept.topLeft());
        }
    }
    return QDialog::event(event);
}

// Needs an evaluation and a frequency already in place, because both are dereferenced unchecked;
// refresh() calls it only for a two-port whose evaluation succeeded. Q1's source follows from its
// termination alone, whereas Q2's depends on the interstage and so on a match.
std::optional<Complex> TransistorDialog::noiseSource(DeviceSide which) const {
    const Side& s = side(which);
    if (which == DeviceSide::Q1Output) {
        return ImpedanceOf(s.at->gammaTermination, state_.q1->data.referenceOhm);
    }
    // The last match tells what Q2 sees only at its own frequency, and the comparison is exact: a
    // match at 145 gives nothing once the box says 145.1.
    if (!state_.matched || !state_.q2 || state_.matched->f != *fMHz_) {
        return std::nullopt;
    }
    const ChainNoise n =
        ChainNoiseAt(*state_.matched, {nullptr, {0, 0}, &state_.q2->data, {0, 0}}, *fMHz_);
    return n.ok ? std::optional(n.through.q2Source) : std::nullopt;
}

QString TransistorDialog::reportText(DeviceSide which) const {
    return side(which).report->text();
}

// Brings the whole dialog in line with the state and the main window. The order matters within
// each side: the evaluation comes first, then a conjugate the device does not allow is dropped,
// and only then are the combo box, the typed boxes and the notice set from the resulting
// termination.
void TransistorDialog::refresh() {
    updating_ = true;
    fMHz_ = FrequencyOf(form_);
    SetValueText(frequency_,
                 fMHz_ ? u"f = "_s + Six(*fMHz_) + u" MHz, dal riquadro f della finestra."_s
                       : u"Scrivi prima la frequenza f in MHz nella finestra principale."_s);
    for (const DeviceSide which : {DeviceSide::Q1Output, DeviceSide::Q2Input}) {
        const bool q1 = which == DeviceSide::Q1Output;
        Side& s = side(which);
        const std::optional<TransistorFile>& file = q1 ? state_.q1 : state_.q2;
        Termination& t = q1 ? state_.q1Source : state_.q2Load;
        // Cleared before anything else, so that a side without a file or a frequency leaves no old
        // result for apply() or conjugateOffered() to use.
        s.at.reset();
        s.file->setText(file ? Describe(*file) : u"nessun file"_s);
        QString report;
        if (file && fMHz_) {
            const DeviceReport device = DeviceReportAt(file->data, which, *fMHz_, t);
            s.at = device.at;
            // A new file or another f can end the unconditional stability under a conjugate
            // already in force. The termination then falls back to its stored impedance, and the
            // wish is kept so that the notice explains the change.
            if (t.conjugate && !device.conjugateOffered) {
                t.conjugate = false;
                s.conjugateWanted = true;
            }
            report = QString::fromStdString(device.text);
            if (s.at->ok && s.at->twoPort) {
                // Q1's noise with its source termination, Q2's with what the last match's
                // interstage presents to it.
                report += u"\n"_s + DeviceNoiseText(file->data, *fMHz_, noiseSource(which));
            }
            if (s.at->ok) {
                report += u"\n"_s + (q1 ? u"Nei riquadri di Q1: "_s : u"Nei riquadri di Q2: "_s);
                if (q1) {
                    // Model, default and Ls are read just as apply() reads them, so this line of
                    // the report previews what the button would write.
                    const Q1Model model = form_.q1Model().value_or(Q1Model::Parallel);
                    const double Ls = ReadNumber(form_.boxText(Control::LsBox));
                    const Q1Boxes boxes =
                        Q1BoxesOf({s.at->z.real(), s.at->z.imag()}, model, Ls, *fMHz_);
                    if (!boxes.ok) {
                        report += Text(boxes.message);
                    } else if (model == Q1Model::Series) {
                        report += u"RL = "_s + Six(boxes.RL) + u" Ω, XL = "_s + Six(boxes.XL) +
                                  u" Ω (modello serie)."_s;
                    } else {
                        report += u"RL = "_s + Six(boxes.RL) + u" Ω, CL = "_s + Six(boxes.CL) +
                                  u" pF con Ls = "_s + Six(Ls) + u" nH (modello parallelo)."_s;
                    }
                } else if (!(s.at->z.real() > 0)) {
                    // The negated test also brings a NaN real part here. apply() makes the same
                    // test and then leaves Rin and Xin untouched.
                    report += u"nessun valore: la parte reale dell'impedenza d'ingresso non è "
                              u"positiva."_s;
                } else {
                    report += u"Rin = "_s + Six(s.at->z.real()) + u" Ω, Xin = "_s +
                              Six(s.at->z.imag()) + u" Ω."_s;
                }
            }
        }
        SetValueText(s.report, report);
        // A combo box offers no call to disable one item, so this goes through its standard item
        // model. The item is greyed rather than removed, which keeps the indexes of the others.
        auto* model = qobject_cast<QStandardItemModel*>(s.termination->model());
        if (QStandardItem* conjugate = model ? model->item(1) : nullptr) {
            conjugate->setEnabled(conjugateOffered(which));
        }
        // The shown item follows from the state: conjugate gives 1; 20 + j5 gives 2 even when it
        // came from a design file and nobody typed it here; 50 + j0 gives 2 if typed and 0
        // otherwise.
        const bool typed = !t.conjugate && (s.typedWanted || t.z != Complex(50, 0));
        s.termination->setCurrentIndex(t.conjugate ? 1 : typed ? 2 : 0);
        s.typed->setVisible(typed);
        if (typed) {
            s.r->setText(Six(t.z.real()));
            s.x->setText(Six(t.z.imag()));
        }
        // Asked for where the device allows none: say so, and which termination stands in.
        const bool refused = s.conjugateWanted && !t.conjugate && file && fMHz_;
        SetValueText(s.notice,
                     refused ? u"La terminazione coniugata simultanea non esiste a f: il "
                               u"dispositivo non è incondizionatamente stabile. Al suo posto: "
                               u"%1."_s.arg(TerminationWords(t, which))
                             : QString());
        s.notice->setVisible(refused);
    }
    // Lowered only after both sides are done, as each side's setCurrentIndex() can emit the signal
    // the flag silences.
    updating_ = false;
    fitTexts();
}

// A file's lines and the notice take more room than the window had: it grows to show every
// line, within the screen, and never shrinks under the user's hand.
void TransistorDialog::fitTexts() {
    QLayout* grid = layout();
    // The texts have just changed; activating the layout makes it recompute its hints before they
    // are read.
    grid->activate();
    // The notice wraps, so the height needed depends on the width. Where the layout says so, it is
    // asked for the present width instead of its general hint.
    int wanted = grid->hasHeightForWidth() ? grid->totalHeightForWidth(width())
                                           : grid->totalSizeHint().height();
    if (const QScreen* shown = screen()) {
        // The difference between frame and content is the title bar and borders. With 1040
        // available and 30 of frame, the content may reach 1010, even if the texts want 1100.
        wanted = std::min(wanted, shown->availableGeometry().height() -
                                      (frameGeometry().height() - height()));
    }
    if (wanted > height()) {
        resize(width(), wanted);
    }
}

// Writes each side whose evaluation succeeded into the main window. The sides are independent: if
// Q1 gives no usable boxes a message says so, and Q2 is still written. Refreshing first makes the
// values match the main window as it stands now.
void TransistorDialog::apply() {
    refresh();
    if (!fMHz_) {
        ShowMessage(u"Scrivi prima la frequenza f in MHz nella finestra principale."_s);
        return;
    }
    if (q1_.at && q1_.at->ok) {
        const Q1Model model = form_.q1Model().value_or(Q1Model::Parallel);
        const double Ls = ReadNumber(form_.boxText(Control::LsBox));
        const Q1Boxes boxes = Q1BoxesOf({q1_.at->z.real(), q1_.at->z.imag()}, model, Ls, *fMHz_);
        if (!boxes.ok) {
            ShowMessage(Text(boxes.message));
        } else {
            const bool series = model == Q1Model::Series;
            const std::array<QString, 2> texts{Six(boxes.RL), Six(series ? boxes.XL : boxes.CL)};
            // The record holds the very strings put into the boxes below, since Q1FromFile later
            // compares text with text. It copies the file and the termination, so choosing others
            // in the dialog does not alter what was applied.
            state_.q1Applied = AppliedFile{*state_.q1, state_.q1Source, texts, model,
                                           form_.boxText(Control::FrequencyBox)};
            form_.setBoxText(series ? Control::RLSeriesBox : Control::RLParallelBox, texts[0]);
            form_.setBoxText(series ? Control::XLBox : Control::CLBox, texts[1]);
        }
    }
    if (q2_.at && q2_.at->ok) {
        if (!(q2_.at->z.real() > 0)) {
            ShowMessage(u"La parte reale dell'impedenza d'ingresso di Q2 non è positiva: Rin e "
                        u"Xin restano come sono."_s);
        } else {
            const std::array<QString, 2> texts{Six(q2_.at->z.real()), Six(q2_.at->z.imag())};
            // Q2's boxes do not depend on a model, hence the empty one.
            state_.q2Applied = AppliedFile{*state_.q2, state_.q2Load, texts, std::nullopt,
                                           form_.boxText(Control::FrequencyBox)};
            form_.setBoxText(Control::RinBox, texts[0]);
            form_.setBoxText(Control::XinBox, texts[1]);
        }
    }
}

// The form owns both this object and the button, so they live as long as it does. The button joins
// the tab order right after the given widget.
TransistorLink::TransistorLink(Form1& form, QWidget* tabAfter)
    : QObject(&form)
    , form_(form) {
    auto* button = new QPushButton(TransistorButtonText.toString(), &form);
    button->setObjectName(TransistorButtonName.toString());
    button->setGeometry(InPixels(TransistorButtonFrame));
    button->setFont(FaceFont(Face::Bold));
    button->setAutoDefault(false);
    button->setDefault(false);
    QWidget::setTabOrder(tabAfter, button);
    connect(button, &QPushButton::clicked, this, &TransistorLink::open);
}

namespace {

// The file in force at one side as the chain is built: with the stabiliser where it sits there.
std::optional<AppliedFile> AsBuilt(const AppliedFile* applied, DeviceSide side,
                                   const std::optional<Stabilizer>& stabilizer) {
    if (!applied) {
        return std::nullopt;
    }
    // The resistor goes into a copy. The applied record keeps the file's own data, so evaluating
    // again never adds the same resistor twice.
    AppliedFile built = *applied;
    if (stabilizer && stabilizer->side == side) {
        built.file.data = Stabilized(built.file.data, *stabilizer);
    }
    return built;
}

} // namespace

// Gathers what the chain evaluation needs. A side enters only if the boxes still hold its file's
// values and the f box still agrees with the one they were applied at; otherwise its fields keep
// their defaults.
ChainInputs TransistorLink::chainInputs(double fMHz) const {
    ChainInputs in;
    // Receives the data as built, so a resistor at that side is included in the far reflection.
    const auto termination = [fMHz](const AppliedFile& a, DeviceSide side) {
        return FarGammaAt50(a.file.data, side, fMHz, a.termination);
    };
    if (const std::optional<AppliedFile> a =
            AsBuilt(Q1FromFile(form_, state_), DeviceSide::Q1Output, state_.stabilizer);
        a && AppliedAtF(form_, *a)) {
        // The copy is shared and constant: the inputs remain valid after this local is gone and
        // after another file is loaded.
        in.q1 = std::make_shared<const NetworkData>(a->file.data);
        in.q1Name = QFileInfo(a->file.path).fileName().toStdString();
        in.gammaSource = termination(*a, DeviceSide::Q1Output);
        in.q1Source = a->termination;
    }
    if (const std::optional<AppliedFile> a =
            AsBuilt(Q2FromFile(form_, state_), DeviceSide::Q2Input, state_.stabilizer);
        a && AppliedAtF(form_, *a)) {
        in.q2 = std::make_shared<const NetworkData>(a->file.data);
        in.q2Name = QFileInfo(a->file.path).fileName().toStdString();
        in.gammaLoad = termination(*a, DeviceSide::Q2Input);
        in.q2Load = a->termination;
    }
    // A stabiliser is passed on only when its own device made it into the chain. Without that file
    // it has nothing to be part of.
    if (state_.stabilizer &&
        (state_.stabilizer->side == DeviceSide::Q1Output ? in.q1 : in.q2) != nullptr) {
        in.stabilizer = state_.stabilizer;
    }
    return in;
}

TransistorLink::~TransistorLink() = default;

void TransistorLink::open() {
    // The dialog is made and placed at the first opening only. Later openings bring it back where
    // the user left it, with its texts refreshed.
    if (!dialog_) {
        // A window of its own beside the main one, not modal: the main window's boxes stay
        // in reach while the files are compared.
        dialog_ = new TransistorDialog(form_, state_, &form_);
        dialog_->setWindowFlag(Qt::Window);
        if (const QScreen* screen = form_.screen()) {
            const QRect place =
                PlaceBeside(form_.frameGeometry(), dialog_->size(), dialog_->minimumSizeHint(),
                            screen->availableGeometry());
            dialog_->resize(place.size());
            dialog_->move(place.topLeft());
        }
    }
    dialog_->refresh();
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

namespace {

// A copy fit for the design file's JSON text: the bytes as they are where they are UTF-8 (as
// every Touchstone file in ASCII is), else read as Latin-1, which only comments can tell apart.
std::string Utf8Copy(const std::string& bytes) {
    // Decoding replaces each invalid sequence with a substitute character, so encoding back gives
    // the same bytes only for valid UTF-8. A lone 0xB0, the degree sign in Latin-1, comes back as
    // three other bytes; the file is then read as Latin-1 and the sign is stored as 0xC2 0xB0.
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    const QByteArray back = text.toUtf8();
    if (std::string_view(back.constData(), std::size_t(back.size())) == bytes) {
        return bytes;
    }
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())).toUtf8().toStdString();
}

} // namespace

// Writes only sides whose values are still in the boxes; for a detached side the design's keys are
// left as they came. The four keys of a side stand in the order path, data, termination, f, which
// the loop below relies on.
void PutTransistors(const Form1& form, const TransistorState& state, DesignTexts& design) {
    const std::array<std::pair<const AppliedFile*, std::array<DesignKey, 4>>, 2> sides{
        {{Q1FromFile(form, state),
          {DesignKey::Q1Touchstone, DesignKey::Q1TouchstoneData, DesignKey::Q1Source,
           DesignKey::Q1AppliedF}},
         {Q2FromFile(form, state),
          {DesignKey::Q2Touchstone, DesignKey::Q2TouchstoneData, DesignKey::Q2Load,
           DesignKey::Q2AppliedF}}}};
    for (const auto& [applied, keys] : sides) {
        if (applied) {
            design[keys[0]] = applied->file.path.toStdString();
            design[keys[1]] = Utf8Copy(applied->file.bytes);
            design[keys[2]] = TerminationText(applied->termination);
            design[keys[3]] = applied->fMHz.toStdString();
        }
    }
    // Saved beside the unmodified file data and not worked into it, so opening the design can
    // apply the resistor once. It is left out when its device's file is not saved.
    if (state.stabilizer &&
        (state.stabilizer->side == DeviceSide::Q1Output ? sides[0].first : sides[1].first)) {
        design[DesignKey::Stabilizer] = StabilizerText(*state.stabilizer);
    }
}

// Returns an empty text on success, else the message with the target untouched. It fills files,
// terminations and stabiliser but not the applied records, which need the form's boxes and are
// made by TakeTransistors.
QString ReadTransistors(const DesignTexts& design, TransistorState& into) {
    // A design opens from its copies alone: the files it names may be elsewhere, or changed.
    const Checked<TransistorSetting> read = CheckTransistors(design, FileReading::CopiesOnly);
    if (!read.ok()) {
        return Text(read.message());
    }
    for (const auto& [file, to] :
         {std::pair{&read->q1, &into.q1}, std::pair{&read->q2, &into.q2}}) {
        // A side the design has no file for is skipped, so the target keeps what it held there.
        if (*file) {
            *to = TransistorFile{QString::fromStdString((*file)->text.name), (*file)->text.bytes,
                                 (*file)->data};
        }
    }
    into.q1Source = read->q1Source;
    into.q2Load = read->q2Load;
    into.stabilizer = read->stabilizer;
    return {};
}

void TakeTransistors(const Form1& form, const DesignTexts& design, TransistorState& read,
                     TransistorState& state) {
    // The design's boxes were written from the files, at the f it names (a file from before
    // it was kept: the design's own f).
    const auto appliedF = [&](DesignKey key) {
        return QString::fromStdString(design[key].empty() ? design[DesignKey::Frequency]
                                                          : design[key]);
    };
    // The record takes its texts from the boxes as they stand instead of computing them again. A
    // difference in rounding therefore cannot detach the file, and Q1FromFile holds right after
    // opening as long as a model is chosen.
    if (read.q1) {
        const Q1Model model = form.q1Model().value_or(Q1Model::Parallel);
        const bool series = model == Q1Model::Series;
        read.q1Applied =
            AppliedFile{*read.q1,
                        read.q1Source,
                        {form.boxText(series ? Control::RLSeriesBox : Control::RLParallelBox),
                         form.boxText(series ? Control::XLBox : Control::CLBox)},
                        model,
                        appliedF(DesignKey::Q1AppliedF)};
    }
    if (read.q2) {
        read.q2Applied = AppliedFile{*read.q2,
                                     read.q2Load,
                                     {form.boxText(Control::RinBox), form.boxText(Control::XinBox)},
                                     std::nullopt,
                                     appliedF(DesignKey::Q2AppliedF)};
    }
    // The state is replaced as a whole, so no file or applied record of the previous design
    // survives on either side. The state passed in is used up.
    state = std::move(read);
}

// Gives the applied record while the boxes still show its texts under the same model, else null.
// The comparison is by characters: with "12" applied, "12.0" already counts as an edit. The
// pointer leads into the state and must not be kept past a change of its record.
const AppliedFile* Q1FromFile(const Form1& form, const TransistorState& state) {
    const std::optional<AppliedFile>& a = state.q1Applied;
    if (!a || !a->model || form.q1Model() != a->model) {
        return nullptr;
    }
    const bool series = *a->model == Q1Model::Series;
    const bool holds =
        form.boxText(series ? Control::RLSeriesBox : Control::RLParallelBox) == a->boxes[0] &&
        form.boxText(series ? Control::XLBox : Control::CLBox) == a->boxes[1];
    return holds ? &*a : nullptr;
}

const AppliedFile* Q2FromFile(const Form1& form, const TransistorState& state) {
    const std::optional<AppliedFile>& a = state.q2Applied;
    const bool holds = a && form.boxText(Control::RinBox) == a->boxes[0] &&
                       form.boxText(Control::XinBox) == a->boxes[1];
    return holds ? &*a : nullptr;
}

// Kept apart from the test on the boxes because the two can disagree: after f alone is changed,
// the values still come from the file but belong to another frequency. Such a file is still saved
// with the design, while the chain and the swept impedances leave it out.
bool AppliedAtF(const Form1& form, const AppliedFile& applied) {
    return SameFrequencyText(form.boxText(Control::FrequencyBox).toStdString(),
                             applied.fMHz.toStdString());
}

// Works on its own copy of the design. A side that is not from a file, or was applied at another
// f, keeps the output or input the design already had.
Design WithFileImpedances(Design design, const Form1& form, const TransistorState& state) {
    const auto samples = [&design](const AppliedFile& a, DeviceSide side) {
        return std::make_shared<const ImpedanceSamples>(
            DeviceImpedanceSamples(a.file.data, side, design.f, a.termination,
                                   QFileInfo(a.file.path).fileName().toStdString()));
    };
    if (const std::optional<AppliedFile> a =
            AsBuilt(Q1FromFile(form, state), DeviceSide::Q1Output, state.stabilizer);
        a && AppliedAtF(form, *a)) {
        design.q1Output = samples(*a, DeviceSide::Q1Output);
    }
    if (const std::optional<AppliedFile> a =
            AsBuilt(Q2FromFile(form, state), DeviceSide::Q2Input, state.stabilizer);
        a && AppliedAtF(form, *a)) {
        design.q2Input = samples(*a, DeviceSide::Q2Input);
    }
    return design;
}

// Gives the network with the stabiliser counted as part of its device. The resistor changes the
// impedance the device shows at f, so the elements matched to the bare device are computed again
// for the new one. Whenever that cannot be done, the result is the matched design with the files'
// samples attached.
Design AsBuiltNetwork(const Design& matched, const Form1& form, const TransistorState& state) {
    Design network = WithFileImpedances(matched, form, state);
    if (!state.stabilizer || matched.C1 <= 0 || matched.C2 <= 0) {
        return network;
    }
    // Read from the network and not from the matched design, because only the network carries the
    // samples with the resistor in them.
    const SampledImpedance out = Q1OutputAt(network, network.f);
    const SampledImpedance in = Q2InputAt(network, network.f);
    if (!out.ok || !in.ok) {
        return network;
    }
    std::optional<Design> rematched =
        RematchedDesign(network, {out.z.R, out.z.X}, {in.z.R, in.z.X}, network.f);
    if (!rematched) {
        return network;
    }
    // The new design is given the same samples, so that a sweep over it sees the devices over
    // frequency and not just their values at f.
    rematched->q1Output = network.q1Output;
    rematched->q2Input = network.q2Input;
    return *rematched;
}

QStringList FileNotes(const Form1& form, const TransistorState& state) {
    QStringList notes;
    for (const auto& [name, applied] : {std::pair{u"Q1"_s, Q1FromFile(form, state)},
                                        std::pair{u"Q2"_s, Q2FromFile(form, state)}}) {
        // With values applied at 145 and the f box now at 146, the side gets a note. Once its
        // boxes are edited by hand it gets none, since the file is no longer their source.
        if (applied && !AppliedAtF(form, *applied)) {
            notes << QString::fromStdString(
                FileNotAtFNote(name.toStdString(), applied->fMHz.toStdString()));
        }
    }
    return notes;
}

} // namespace tarvosel
