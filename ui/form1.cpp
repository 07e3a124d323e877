#include "form1.h"

#include "analysislink.h"
#include "commands.h"
#include "controls.h"
#include "widgets.h"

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

const ControlRow* FindRow(QStringView name) {
    for (const ControlRow& row : ControlTable()) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

bool IsWindowed(Kind kind) {
    return kind == Kind::TextBox || kind == Kind::CommandButton || kind == Kind::OptionButton;
}

} // namespace

struct Form1::Controls {
    std::vector<QWidget*> widgets; // one per row of ControlTable(), in its order
    QAbstractButton* option1 = nullptr;
    QAbstractButton* option2 = nullptr;
};

Form1::Form1(QWidget* parent)
    : QWidget(parent)
    , controls_(std::make_unique<Controls>()) {
    InstallFontSubstitutes();
    setWindowTitle(QStringLiteral("Tarvosel"));
    setGeometry(76, 116, 911, 523);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Grey);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setFont(FaceFont(Face::Default));

    const std::span<const ControlRow> table = ControlTable();
    controls_->widgets.reserve(table.size());
    for (const ControlRow& row : table) {
        QWidget* widget = MakeControl(row, this);
        widget->setObjectName(row.name.toString());
        widget->setGeometry(row.left / UnitsPerPixel, row.top / UnitsPerPixel,
                            row.width / UnitsPerPixel, row.height / UnitsPerPixel);
        if (row.face != Face::Default) {
            widget->setFont(FaceFont(row.face));
        }
        if (auto* box = qobject_cast<QLineEdit*>(widget)) {
            box->setText(row.text.toString()); // laid out once, in its own font
        }
        if (!row.accessibleName.isEmpty()) {
            widget->setAccessibleName(row.accessibleName.toString());
        }
        if (!row.help.isEmpty()) {
            widget->setAccessibleDescription(FindRow(row.help)->text.toString());
        }
        if (row.flags & CreatedHidden) {
            widget->hide();
        }
        controls_->widgets.push_back(widget);
    }

    // Outlines and result borders lie over the captions they touch (Label14 sits on Shape2's
    // left edge, Label44 and Label45 on the right edges of Label34 and Label36), and boxes and
    // buttons lie over everything, as nothing crosses them.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].kind == Kind::Shape || table[i].kind == Kind::ResultCaption) {
            controls_->widgets[i]->raise();
        }
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (IsWindowed(table[i].kind)) {
            controls_->widgets[i]->raise();
        }
    }

    const std::span<const QStringView> tabs = TabOrder();
    for (std::size_t i = 1; i < tabs.size(); ++i) {
        setTabOrder(control(tabs[i - 1]), control(tabs[i]));
    }
    analysis_ = new AnalysisLink(this, control(tabs.back()));

    using Handler = void (Form1::*)();
    auto* group = new QButtonGroup(this);
    const std::pair<QStringView, Handler> options[]{{u"Option1", &Form1::Option1Click},
                                                    {u"Option2", &Form1::Option2Click}};
    for (const auto& [name, click] : options) {
        auto* option = static_cast<QAbstractButton*>(control(name));
        group->addButton(option);
        // The group is one Tab stop, on its set button. The toolkit arranges that only once
        // a button has had the focus, so Shift+Tab could otherwise land on the unset one.
        option->setFocusPolicy(Qt::ClickFocus);
        // A choice by mouse, by arrow key or by the program all toggle the button on.
        connect(option, &QAbstractButton::toggled, this, [this, option, click](bool checked) {
            option->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
            if (checked) {
                (this->*click)();
            }
        });
    }
    controls_->option1 = static_cast<QAbstractButton*>(control(u"Option1"));
    controls_->option2 = static_cast<QAbstractButton*>(control(u"Option2"));

    const std::pair<QStringView, Handler> commands[]{{u"Command1", &Form1::Command1Click},
                                                     {u"Command2", &Form1::Command2Click},
                                                     {u"Command3", &Form1::Command3Click},
                                                     {u"Command4", &Form1::Command4Click}};
    for (const auto& [name, click] : commands) {
        connect(static_cast<QAbstractButton*>(control(name)), &QAbstractButton::clicked, this,
                click);
    }

    Form1Load();
}

Form1::~Form1() = default;

void Form1::matchingDone(std::optional<Design> design) {
    analysis_->matchingDone(std::move(design));
}

QWidget* Form1::control(QStringView name) const {
    const std::span<const ControlRow> table = ControlTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].name == name) {
            return controls_->widgets[i];
        }
    }
    Q_ASSERT_X(false, "Form1::control", "no control of that name");
    return nullptr;
}

QString Form1::boxText(QStringView box) const {
    const auto* edit = qobject_cast<const QLineEdit*>(control(box));
    return edit ? edit->text() : QString();
}

void Form1::setBoxText(QStringView box, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(control(box))) {
        edit->setText(text);
    }
}

void Form1::setCaption(QStringView label, const QString& caption) {
    auto* target = qobject_cast<QLabel*>(control(label));
    if (!target) {
        return;
    }
    target->setText(caption);
    // A result's accessible name says what it is, which hides its text from a screen reader
    // (this toolkit gives a label no text interface); the description carries the value.
    if (FindRow(label)->kind == Kind::ResultCaption) {
        target->setAccessibleDescription(caption);
    }
}

std::optional<Q1Model> Form1::q1Model() const {
    if (controls_->option1->isChecked()) {
        return Q1Model::Parallel;
    }
    if (controls_->option2->isChecked()) {
        return Q1Model::Series;
    }
    return std::nullopt;
}

void Form1::ApplyModel(Q1Model model) {
    const std::span<const ControlRow> table = ControlTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].shown != Shown::Always) {
            controls_->widgets[i]->setVisible((table[i].shown == Shown::Parallel) ==
                                              (model == Q1Model::Parallel));
        }
    }
}

// Before the window is first shown, so the user meets the parallel model.
void Form1::Form1Load() {
    controls_->option1->setChecked(true);
    control(u"Text13")->setFocus();
}

void Form1::Option1Click() {
    ApplyModel(Q1Model::Parallel);
}
void Form1::Option2Click() {
    ApplyModel(Q1Model::Series);
}
void Form1::Command1Click() {
    SizingCommand(*this);
}
void Form1::Command2Click() {
    MatchingCommand(*this);
}

void Form1::Command3Click() {
    for (QStringView name : ClearOrder()) {
        if (auto* edit = qobject_cast<QLineEdit*>(control(name))) {
            edit->clear();
        } else {
            setCaption(name, {});
        }
    }
}

// No question and nothing to save: the window goes, and with it the program.
void Form1::Command4Click() {
    close();
    QCoreApplication::quit();
}

} // namespace tarvosel
