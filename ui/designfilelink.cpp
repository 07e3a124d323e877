#include "ui/designfilelink.h"

#include "calc/circuit.h"
#include "designfile/designfile.h"
#include "fieldtext/inputs.h"
#include "filewrite/filewrite.h"
#include "messagebox/messagebox.h"
#include "ui/analysislink.h"
#include "ui/analysisreport.h"
#include "ui/commands.h"
#include "ui/controls.h"
#include "ui/filedialogs.h"
#include "ui/form1.h"
#include "ui/transistordialog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace tarvosel {
namespace {

using namespace Qt::StringLiterals;

const QString Filter = u"Progetti di Tarvosel (*.tarvosel)"_s;

// The design file's key of each Input, in Input's order.
constexpr std::array<DesignKey, InputCount> InputKeys{
    DesignKey::RLParallel, DesignKey::CL,  DesignKey::Ls,  DesignKey::RLSeries,
    DesignKey::XL,         DesignKey::Rin, DesignKey::Xin, DesignKey::Frequency,
    DesignKey::Lpar,       DesignKey::Rfc, DesignKey::L,   DesignKey::C};

// The range boxes' keys, [C1, C2][min, max].
constexpr std::array<std::array<DesignKey, 2>, 2> RangeKeys{
    {{DesignKey::C1Min, DesignKey::C1Max}, {DesignKey::C2Min, DesignKey::C2Max}}};
// The Q boxes of the panel of real parts, in its order (rfc, L, C, C1, C2, Lpar).
constexpr std::array<DesignKey, 6> QKeys{DesignKey::QRfc, DesignKey::QL,  DesignKey::QC,
                                         DesignKey::QC1,  DesignKey::QC2, DesignKey::QLpar};

// The yield's keys in SpreadPart's order, then its settings.
constexpr std::array<DesignKey, SpreadPartCount> SpreadKeys{
    DesignKey::SpreadRfc, DesignKey::SpreadC,   DesignKey::SpreadL,    DesignKey::SpreadLpar,
    DesignKey::SpreadRL,  DesignKey::SpreadCL,  DesignKey::SpreadLs,   DesignKey::SpreadXL,
    DesignKey::SpreadRin, DesignKey::SpreadXin, DesignKey::SpreadQRfc, DesignKey::SpreadQL,
    DesignKey::SpreadQC,  DesignKey::SpreadQC1, DesignKey::SpreadQC2,  DesignKey::SpreadQLpar};

// The yield's settings beside their texts in the panel.
std::array<std::pair<DesignKey, QString YieldTexts::*>, 4> YieldSettingKeys() {
    return {{{DesignKey::YieldBoards, &YieldTexts::boards},
             {DesignKey::YieldSeed, &YieldTexts::seed},
             {DesignKey::YieldDistribution, &YieldTexts::distribution},
             {DesignKey::YieldTarget, &YieldTexts::targetDb}}};
}

const std::array ResultCaptions{Control::C1Result,  Control::C2Result, Control::ReqResult,
                                Control::XeqResult, Control::RResult,  Control::XResult};

QString Std(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

QPushButton* AddButton(QWidget* form, QStringView name, QStringView text, const Frame& frame) {
    auto* button = new QPushButton(text.toString(), form);
    button->setObjectName(name.toString());
    button->setGeometry(InPixels(frame));
    button->setFont(FaceFont(Face::Bold));
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

DesignFileLink::DesignFileLink(Form1& form, AnalysisLink& analysis, QWidget* tabAfter)
    : QObject(&form)
    , form_(form)
    , analysis_(analysis) {
    QPushButton* openButton = AddButton(&form, OpenButtonName, OpenButtonText, OpenButtonFrame);
    QPushButton* saveButton = AddButton(&form, SaveButtonName, SaveButtonText, SaveButtonFrame);
    QWidget::setTabOrder(tabAfter, openButton);
    QWidget::setTabOrder(openButton, saveButton);
    connect(openButton, &QPushButton::clicked, this, &DesignFileLink::open);
    connect(saveButton, &QPushButton::clicked, this, &DesignFileLink::save);

    const std::array<std::pair<QKeySequence, void (DesignFileLink::*)()>, 3> keys{
        {{QKeySequence(Qt::CTRL | Qt::Key_O), &DesignFileLink::open},
         {QKeySequence(Qt::CTRL | Qt::Key_S), &DesignFileLink::save},
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &DesignFileLink::saveAs}}};
    for (const auto& [key, action] : keys) {
        auto* shortcut = new QShortcut(key, &form);
        connect(shortcut, &QShortcut::activated, this, action);
    }
}

void DesignFileLink::open() {
    const QString start = path_.isEmpty() ? QDir::homePath() : QFileInfo(path_).absolutePath();
    const QString path = AskOpenPath(&form_, u"Apri progetto"_s, start, Filter);
    if (!path.isEmpty()) {
        openPath(path);
    }
}

void DesignFileLink::save() {
    if (path_.isEmpty()) {
        saveAs();
    } else {
        savePath(path_);
    }
}

void DesignFileLink::saveAs() {
    const QString suggested =
        path_.isEmpty() ? QDir::home().filePath(u"progetto.tarvosel"_s) : path_;
    // The dialog adds the suffix to a name without one, and asks before replacing a file.
    const QString path = AskSavePath(&form_, u"Salva progetto"_s, suggested, Filter);
    if (!path.isEmpty()) {
        savePath(path);
    }
}

bool DesignFileLink::openPath(const QString& path) {
    const DesignReadOutcome read = ReadDesignFile(QFile::encodeName(path).toStdString());
    if (!read.ok) {
        ShowMessage(u"Il progetto «%1» non si può aprire. %2."_s.arg(QFileInfo(path).fileName(),
                                                                     Std(read.message)));
        return false;
    }
    const DesignTexts& design = read.design;
    TransistorState transistors;
    if (const QString bad = ReadTransistors(design, transistors); !bad.isEmpty()) {
        ShowMessage(
            u"Il progetto «%1» non si può aprire: %2"_s.arg(QFileInfo(path).fileName(), bad));
        return false;
    }
    form_.setQ1Model(design[DesignKey::Model] == "serie" ? Q1Model::Series : Q1Model::Parallel);
    for (std::size_t i = 0; i < InputCount; ++i) {
        form_.setBoxText(BoxOf(Input(i)), Std(design[InputKeys[i]]));
    }
    for (const Control caption : ResultCaptions) {
        form_.setCaption(caption, {});
    }
    AnalysisInputs inputs;
    inputs.span = Std(design[DesignKey::Span]);
    inputs.mapSpan = Std(design[DesignKey::MapSpan]);
    for (std::size_t t = 0; t < 2; ++t) {
        for (std::size_t end = 0; end < 2; ++end) {
            inputs.ranges[t][end] = Std(design[RangeKeys[t][end]]);
        }
    }
    for (std::size_t i = 0; i < QKeys.size(); ++i) {
        inputs.parts.q[i] = Std(design[QKeys[i]]);
    }
    inputs.parts.series = Std(design[DesignKey::Series]);
    for (std::size_t i = 0; i < SpreadKeys.size(); ++i) {
        inputs.yield.spread[i] = Std(design[SpreadKeys[i]]);
    }
    // A file from before the yield keeps the panel's defaults.
    for (const auto& [key, text] : YieldSettingKeys()) {
        if (!design[key].empty()) {
            inputs.yield.*text = Std(design[key]);
        }
    }
    analysis_.setInputs(inputs);
    TakeTransistors(form_, transistors, form_.transistors().state());
    path_ = path;
    analysis_.setDesignFile(QFileInfo(path).fileName());
    return true;
}

bool DesignFileLink::savePath(const QString& path) {
    DesignTexts design;
    design[DesignKey::Version] = std::to_string(DesignFileVersion);
    design[DesignKey::Model] = form_.q1Model() == Q1Model::Series ? "serie" : "parallelo";
    for (std::size_t i = 0; i < InputCount; ++i) {
        design[InputKeys[i]] = Utf8(form_.boxText(BoxOf(Input(i))));
    }
    const AnalysisInputs inputs = analysis_.inputs();
    design[DesignKey::Span] = Utf8(inputs.span);
    design[DesignKey::MapSpan] = Utf8(inputs.mapSpan);
    for (std::size_t t = 0; t < 2; ++t) {
        for (std::size_t end = 0; end < 2; ++end) {
            design[RangeKeys[t][end]] = Utf8(inputs.ranges[t][end]);
        }
    }
    for (std::size_t i = 0; i < QKeys.size(); ++i) {
        design[QKeys[i]] = Utf8(inputs.parts.q[i]);
    }
    design[DesignKey::Series] = Utf8(inputs.parts.series);
    PutTransistors(form_, form_.transistors().state(), design);
    for (std::size_t i = 0; i < SpreadKeys.size(); ++i) {
        design[SpreadKeys[i]] = Utf8(inputs.yield.spread[i]);
    }
    for (const auto& [key, text] : YieldSettingKeys()) {
        design[key] = Utf8(inputs.yield.*text);
    }
    if (const std::string tooLong = TooLongMessage(design); !tooLong.empty()) {
        ShowMessage(Std(tooLong) + u'.');
        return false;
    }
    const std::string bytes = WriteDesign(design);
    const WriteOutcome written =
        WriteFileSafely(path, QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!written.ok) {
        ShowMessage(written.message);
        return false;
    }
    path_ = path;
    analysis_.setDesignFile(QFileInfo(path).fileName());
    return true;
}

} // namespace tarvosel
