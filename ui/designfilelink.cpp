/*
 * Carries a whole design between the windows and a file, as text. Opening reads the file and
 * parses its transistors into local variables, and touches the windows only after both succeed.
 * Saving goes the other way: the boxes, the analysis inputs and the transistors are gathered into
 * one set of texts, checked for length, then written in one go. Both end by recording the path,
 * which decides where the next plain save goes and where the dialogs start.
 */
#include "ui/designfilelink.h"

#include "calc/circuit.h"
#include "design/commands.h"
#include "designfile/designfile.h"
#include "fieldtext/inputs.h"
#include "filewrite/filewrite.h"
#include "messagebox/messagebox.h"
#include "ui/analysislink.h"
#include "ui/analysisreport.h"
#include "ui/commands.h"
#include "ui/controls.h"
#include "ui/designtexts.h"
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

// Opening a design empties these: they were computed from the previous inputs and would contradict
// the boxes just filled.
const std::array ResultCaptions{Control::C1Result,  Control::C2Result, Control::ReqResult,
                                Control::XeqResult, Control::RResult,  Control::XResult};

// The form becomes the button's parent and deletes it, so callers keep the pointer only for
// wiring.
QPushButton* AddButton(QWidget* form, QStringView name, QStringView text, const Frame& frame) {
    auto* button = new QPushButton(text.toString(), form);
    button->setObjectName(name.toString());
    button->setGeometry(InPixels(frame));
    button->setFont(FaceFont(Face::Bold));
    // With both settings off, Enter pressed elsewhere in a dialog cannot trigger a file command.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

// The link is a child of the form and dies with it; analysis is held by reference and must stay
// alive as long as the link is used.
DesignFileLink::DesignFileLink(Form1& form, AnalysisLink& analysis, QWidget* tabAfter)
    : QObject(&form)
    , form_(form)
    , analysis_(analysis) {
    QPushButton* openButton = AddButton(&form, OpenButtonName, OpenButtonText, OpenButtonFrame);
    QPushButton* saveButton = AddButton(&form, SaveButtonName, SaveButtonText, SaveButtonFrame);
    // Order matters: the second call places the save button after wherever the first has put the
    // open button, giving tabAfter, open, save.
    QWidget::setTabOrder(tabAfter, openButton);
    QWidget::setTabOrder(openButton, saveButton);
    connect(openButton, &QPushButton::clicked, this, &DesignFileLink::open);
    connect(saveButton, &QPushButton::clicked, this, &DesignFileLink::save);

    const std::array<std::pair<QKeySequence, void (DesignFileLink::*)()>, 3> keys{
        {{QKeySequence(Qt::CTRL | Qt::Key_O), &DesignFileLink::open},
         {QKeySequence(Qt::CTRL | Qt::Key_S), &DesignFileLink::save},
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &DesignFileLink::saveAs}}};
    for (const auto& [key, action] : keys) {
        // A shortcut's default context is its parent's window, so the keys work whichever box has
        // the focus.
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
    // The suggestion carries a suffix even before any file is known, because the dialog takes its
    // default suffix from it.
    const QString suggested =
        path_.isEmpty() ? QDir::home().filePath(u"progetto.tarvosel"_s) : path_;
    // The dialog adds the suffix to a name without one, and asks before replacing a file.
    const QString path = AskSavePath(&form_, u"Salva progetto"_s, suggested, Filter);
    if (!path.isEmpty()) {
        savePath(path);
    }
}

// Every failing return comes before the first change to a window, so a refused file leaves boxes,
// results and path_ as they were.
bool DesignFileLink::openPath(const QString& path) {
    const DesignReadOutcome read = ReadDesignFile(QFile::encodeName(path).toStdString());
    const QString named = u"Il progetto «%1»"_s.arg(QFileInfo(path).fileName());
    if (!read.ok) {
        // A file that does not open or read already says so of "il progetto": named here once.
        const QString why = FromUtf8(read.message);
        // For example, "Il progetto non si può leggere" starts with the subject, so its first 11
        // characters are replaced by the name: "Il progetto «a.tarvosel» non si può leggere." Any
        // other reason follows a full sentence of its own.
        const QString subject = u"Il progetto non si può "_s;
        ShowMessage(why.startsWith(subject)
                        ? QString(named + why.mid(u"Il progetto"_s.size()) + u"."_s)
                        : QString(named + u" non si può aprire. "_s + why + u"."_s));
        return false;
    }
    const DesignTexts& design = read.design;
    TransistorState transistors;
    if (const QString bad = ReadTransistors(design, transistors); !bad.isEmpty()) {
        ShowMessage(named + u" non si può aprire. "_s + bad);
        return false;
    }
    // Any text but "serie" selects the parallel model, an empty one included.
    form_.setQ1Model(design[DesignKey::Model] == "serie" ? Q1Model::Series : Q1Model::Parallel);
    for (std::size_t i = 0; i < InputCount; ++i) {
        form_.setBoxText(BoxOf(Input(i)), FromUtf8(design[KeyOf(Input(i))]));
    }
    for (const Control caption : ResultCaptions) {
        form_.setCaption(caption, {});
    }
    analysis_.setInputs(AnalysisInputsOf(design));
    TakeTransistors(form_, design, transistors, form_.transistors().state());
    path_ = path;
    analysis_.setDesignFile(QFileInfo(path).fileName());
    return true;
}

bool DesignFileLink::savePath(const QString& path) {
    DesignTexts design;
    design[DesignKey::Version] = std::to_string(DesignFileVersion);
    // openPath compares against "serie", so the two spellings must stay in step.
    design[DesignKey::Model] = form_.q1Model() == Q1Model::Series ? "serie" : "parallelo";
    for (std::size_t i = 0; i < InputCount; ++i) {
        design[KeyOf(Input(i))] = ToUtf8(form_.boxText(BoxOf(Input(i))));
    }
    PutAnalysisInputs(analysis_.inputs(), design);
    PutTransistors(form_, form_.transistors().state(), design);
    // Checked before writing, so a design with an overlong text never reaches the file already at
    // path.
    if (const std::string tooLong = TooLongMessage(design); !tooLong.empty()) {
        ShowMessage(FromUtf8(tooLong) + u'.');
        return false;
    }
    // The view below does not own its bytes; this named string keeps them alive during the write.
    const std::string bytes = WriteDesign(design);
    const WriteOutcome written =
        WriteFileSafely(path, QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!written.ok) {
        ShowMessage(written.message);
        return false;
    }
    // Reached only after a successful write: a failed "save as" leaves the next save aimed at the
    // former file.
    path_ = path;
    analysis_.setDesignFile(QFileInfo(path).fileName());
    return true;
}

} // namespace tarvosel
