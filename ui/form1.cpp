#include "ui/form1.h"

#include "ui/analysislink.h"
#include "ui/analysisreport.h"
#include "ui/commands.h"
#include "ui/controls.h"
#include "ui/designfilelink.h"
#include "ui/transistordialog.h"
#include "ui/widgets.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QColor>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <cstddef>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace tarvosel {
namespace {

const QColor Grey(192, 192, 192);

Qt::Alignment Horizontal(Align align) {
    switch (align) {
    case Align::Left:
        return Qt::AlignLeft;
    case Align::Right:
        return Qt::AlignRight;
    case Align::Center:
        return Qt::AlignHCenter;
    }
    return Qt::AlignLeft;
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QLabel* MakeLabel(const ControlRow& row, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(row.text.toString());
    label->setAutoFillBackground(true);
    if (row.kind == Kind::ResultCaption) {
        label->setAlignment(Horizontal(row.align) | Qt::AlignVCenter);
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        SetColour(label, QPalette::Window, Qt::white);
        // A result is worth copying; it is still read, not visited, so Tab passes it by.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFocusPolicy(Qt::ClickFocus);
        return label;
    }
    // A help caption reads from its top line down; a short caption sits level with the text
    // of the box beside it.
    const bool help = row.face == Face::Default && !(row.flags & Contact);
    label->setAlignment(Horizontal(row.align) | (help ? Qt::AlignTop : Qt::AlignVCenter));
    label->setWordWrap(true);
    if (row.flags & Contact) {
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        SetColour(label, QPalette::Window, QColor(0, 255, 255));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    return label;
}

QWidget* MakeControl(const ControlRow& row, QWidget* parent) {
    switch (row.kind) {
    case Kind::TextBox: {
        auto* box = new QLineEdit(parent);
        // Any text of any length: the toolkit's default would cut a paste at 32767 characters
        // without a word, and the field check could never see what was really typed.
        box->setMaxLength(std::numeric_limits<int>::max());
        box->setAlignment(Horizontal(row.align) | Qt::AlignVCenter);
        if (!(row.flags & DefaultBase)) {
            SetColour(box, QPalette::Base, Qt::white);
            SetColour(box, QPalette::Text, Qt::black);
        }
        return box;
    }
    case Kind::Label:
    case Kind::ResultCaption:
        return MakeLabel(row, parent);
    case Kind::CommandButton: {
        auto* button = new QPushButton(row.text.toString(), parent);
        button->setAutoDefault(false);
        button->setDefault(false);
        return button;
    }
    case Kind::OptionButton: {
        auto* option = new OptionButton(row.text.toString(), parent);
        option->setAutoFillBackground(true);
        option->setBackgroundRole(QPalette::Window); // buttons fill with their own colour
        return option;
    }
    case Kind::Shape:
        return new Shape(row.flags & Rounded, parent);
    case Kind::Picture:
        return new Picture(parent);
    }
    return nullptr;
}

bool IsWindowed(Kind kind) {
    return kind == Kind::TextBox || kind == Kind::CommandButton || kind == Kind::OptionButton;
}

} // namespace

struct Form1::Widgets {
    std::vector<QWidget*> byKey; // one per row of ControlTable(), in its order
    QAbstractButton* parallel = nullptr;
    QAbstractButton* series = nullptr;
};

Form1::Form1(QWidget* parent)
    : QWidget(parent)
    , widgets_(std::make_unique<Widgets>()) {
    setWindowTitle(WindowTitle.toString());
    setGeometry(InPixels(WindowFrame));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Grey);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setFont(FaceFont(Face::Default));

    const std::span<const ControlRow, ControlCount> table = ControlTable();
    widgets_->byKey.reserve(table.size());
    for (const ControlRow& row : table) {
        QWidget* widget = MakeControl(row, this);
        widget->setObjectName(row.name.toString());
        widget->setGeometry(InPixels(row.frame()));
        if (row.face != Face::Default) {
            widget->setFont(FaceFont(row.face));
        }
        if (auto* box = qobject_cast<QLineEdit*>(widget)) {
            box->setText(row.text.toString()); // laid out once, in its own font
        }
        if (!row.accessibleName.isEmpty()) {
            widget->setAccessibleName(row.accessibleName.toString());
        }
        if (row.help) {
            widget->setAccessibleDescription(RowOf(*row.help).text.toString());
        }
        widgets_->byKey.push_back(widget);
    }

    // Outlines and result borders lie over the captions they touch (the Lpar caption sits on
    // its frame's left edge, the Xeq and X units on the right edges of their results), and
    // boxes and buttons lie over everything, as nothing crosses them.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].kind == Kind::Shape || table[i].kind == Kind::ResultCaption) {
            widgets_->byKey[i]->raise();
        }
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (IsWindowed(table[i].kind)) {
            widgets_->byKey[i]->raise();
        }
    }

    const std::span<const Control> tabs = TabOrder();
    for (std::size_t i = 1; i < tabs.size(); ++i) {
        setTabOrder(control(tabs[i - 1]), control(tabs[i]));
    }
    analysis_ = new AnalysisLink(this, control(tabs.back()));
    connect(analysis_, &AnalysisLink::stabilizerChosen, this,
            [this](const std::optional<Stabilizer>& stabilizer) {
                transistors_->state().stabilizer = stabilizer;
                if (lastMatch_) {
                    matchingDone(*lastMatch_);
                }
            });
    designFiles_ =
        new DesignFileLink(*this, *analysis_, findChild<QWidget*>(AnalysisButtonName.toString()));
    transistors_ = new TransistorLink(*this, findChild<QWidget*>(SaveButtonName.toString()));
    // Whatever changes a box after a match leaves the analysis of the old design behind.
    for (std::size_t i = 0; i < InputCount; ++i) {
        connect(static_cast<QLineEdit*>(control(BoxOf(Input(i)))), &QLineEdit::textChanged,
                analysis_, &AnalysisLink::inputsEdited);
    }

    widgets_->parallel = static_cast<QAbstractButton*>(control(Control::ParallelOption));
    widgets_->series = static_cast<QAbstractButton*>(control(Control::SeriesOption));
    auto* group = new QButtonGroup(this);
    const std::pair<QAbstractButton*, Q1Model> options[]{{widgets_->parallel, Q1Model::Parallel},
                                                         {widgets_->series, Q1Model::Series}};
    for (const auto& [option, model] : options) {
        group->addButton(option);
        // The group is one Tab stop, on its set button. The toolkit arranges that only once
        // a button has had the focus, so Shift+Tab could otherwise land on the unset one.
        option->setFocusPolicy(Qt::ClickFocus);
        // A choice by mouse, by arrow key or by the program all toggle the button on.
        connect(option, &QAbstractButton::toggled, this,
                [this, option = option, model = model](bool checked) {
                    option->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
                    if (checked) {
                        applyModel(model);
                    }
                });
    }

    using Handler = void (Form1::*)();
    const std::pair<Control, Handler> commands[]{{Control::SizingButton, &Form1::runSizing},
                                                 {Control::MatchingButton, &Form1::runMatching},
                                                 {Control::ClearButton, &Form1::clearAll},
                                                 {Control::ExitButton, &Form1::exitProgram}};
    for (const auto& [key, click] : commands) {
        connect(static_cast<QAbstractButton*>(control(key)), &QAbstractButton::clicked, this,
                click);
    }

    startUp();
}

Form1::~Form1() = default;

void Form1::matchingDone(const MatchingOutcome& outcome) {
    lastMatch_ = outcome;
    // The transistors' files, where the boxes came from them, give their impedances across
    // the band.
    MatchingOutcome withFiles = outcome;
    withFiles.network = AsBuiltNetwork(outcome.network, *this, transistors_->state());
    withFiles.chain =
        std::make_shared<const ChainInputs>(transistors_->chainInputs(outcome.network.f));
    withFiles.notes = FileNotes(*this, transistors_->state());
    transistors_->state().matched = withFiles.network;
    analysis_->matchingDone(withFiles);
}

QWidget* Form1::control(Control key) const {
    return widgets_->byKey[IndexOf(key)];
}

QString Form1::boxText(Control box) const {
    Q_ASSERT_X(RowOf(box).kind == Kind::TextBox, "Form1::boxText", "not a text box");
    const auto* edit = qobject_cast<const QLineEdit*>(control(box));
    return edit ? edit->text() : QString();
}

void Form1::setBoxText(Control box, const QString& text) {
    Q_ASSERT_X(RowOf(box).kind == Kind::TextBox, "Form1::setBoxText", "not a text box");
    if (auto* edit = qobject_cast<QLineEdit*>(control(box))) {
        edit->setText(text);
    }
}

void Form1::setCaption(Control label, const QString& caption) {
    Q_ASSERT_X(RowOf(label).kind == Kind::ResultCaption, "Form1::setCaption", "not a result");
    auto* target = qobject_cast<QLabel*>(control(label));
    if (!target) {
        return;
    }
    target->setText(caption);
    // A result's accessible name says what it is, which hides its text from a screen reader
    // (this toolkit gives a label no text interface); the description carries the value.
    target->setAccessibleDescription(caption);
}

std::optional<Q1Model> Form1::q1Model() const {
    if (widgets_->parallel->isChecked()) {
        return Q1Model::Parallel;
    }
    if (widgets_->series->isChecked()) {
        return Q1Model::Series;
    }
    return std::nullopt;
}

void Form1::setQ1Model(Q1Model model) {
    (model == Q1Model::Parallel ? widgets_->parallel : widgets_->series)->setChecked(true);
}

bool Form1::openDesignFile(const QString& path) {
    return designFiles_->openPath(path);
}

void Form1::applyModel(Q1Model model) {
    const std::span<const ControlRow, ControlCount> table = ControlTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].shown != Shown::Always) {
            widgets_->byKey[i]->setVisible((table[i].shown == Shown::Parallel) ==
                                           (model == Q1Model::Parallel));
        }
    }
}

// Before the window is first shown, so the user meets the parallel model.
void Form1::startUp() {
    widgets_->parallel->setChecked(true);
    control(Control::LBox)->setFocus();
}

void Form1::runSizing() {
    SizingCommand(*this);
}
void Form1::runMatching() {
    MatchingCommand(*this);
}

// Boxes of both models, shown or hidden, then the results; nothing else.
void Form1::clearAll() {
    for (const Control key : ClearOrder()) {
        if (auto* edit = qobject_cast<QLineEdit*>(control(key))) {
            edit->clear();
        } else {
            setCaption(key, {});
        }
    }
}

// No question and nothing to save: the window goes, and with it the program.
void Form1::exitProgram() {
    close();
    QCoreApplication::quit();
}

} // namespace tarvosel
