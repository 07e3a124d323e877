#include "ui/filedialogs.h"

#include "appframe/identity.h"
#include "filewrite/filewrite.h"
#include "ui/controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QModelIndex>
#include <QScreen>
#include <QSettings>
#include <QSize>
#include <QSplitter>
#include <QTranslator>
#include <QTreeView>
#include <QVariant>

#include <algorithm>
#include <utility>

namespace tarvosel {
namespace {

using namespace Qt::StringLiterals;

const QString Caption = ApplicationCaption.toString();

PathChooser& SaveChooser() {
    static PathChooser chooser;
    return chooser;
}

PathChooser& OpenChooser() {
    static PathChooser chooser;
    return chooser;
}

// The dialog's language: its sizes and dates as well as its words, whatever the user's locale.
QLocale DialogLocale() {
    return QLocale(QLocale::Italian, QLocale::Italy);
}

// The detail view's columns as the dialog shows them. The model writes sizes and dates in the
// system's locale ("4 bytes", "1/2/27 4:20 PM" under en_US), so they are written again here in
// the dialog's. The header's own estimate leaves a heading only just room for its text beside
// the sort arrow, and with some fonts less: every heading but the name's asks for its text in
// the header's font, bold or not, plus an arrow's and a margin's worth of lines.
class DialogColumns : public QIdentityProxyModel {
public:
    DialogColumns(const QFont& font, QObject* parent)
        : QIdentityProxyModel(parent)
        , font_(font) {}

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3)) {
            return QIdentityProxyModel::data(index, role);
        }
        const QModelIndex source = mapToSource(index);
        if (index.column() == 3) {
            return DialogLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        }
        return files->isDir(source)
                   ? QIdentityProxyModel::data(index, role)
                   : QVariant(DialogLocale().formattedDataSize(files->size(source)));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::SizeHintRole || orientation != Qt::Horizontal || section == 0) {
            return QIdentityProxyModel::headerData(section, orientation, role);
        }
        const QString text = headerData(section, orientation, Qt::DisplayRole).toString();
        QFont bold = font_;
        bold.setBold(true);
        const QFontMetrics plain(font_);
        const int widest =
            std::max(plain.horizontalAdvance(text), QFontMetrics(bold).horizontalAdvance(text));
        // No height of its own: the name's heading sets the header's.
        return QSize(widest + 3 * plain.height(), 0);
    }

private:
    QFont font_;
};

// The detail view's size, type and date columns as wide as their widest text, the name taking
// the rest; the dialog as wide as that needs, within the screen.
void FitColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(u"treeView"_s);
    auto* splitter = dialog.findChild<QSplitter*>(u"splitter"_s);
    if (!view || !splitter) {
        return;
    }
    QHeaderView* header = view->header();
    dialog.setProxyModel(new DialogColumns(header->font(), &dialog));
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    const QFontMetrics metrics(view->font());
    const QString sampleDate = DialogLocale().toString(
        QDateTime(QDate(2028, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
    // Sizes ("123,4 KiB") and types ("File csv") run to about twelve characters, the date last.
    int columns = 0;
    for (int section = 1; section < header->count(); ++section) {
        header->setSectionResizeMode(section, QHeaderView::ResizeToContents);
        const int text = section == header->count() - 1 ? metrics.horizontalAdvance(sampleDate)
                                                        : 12 * metrics.averageCharWidth();
        columns +=
            std::max(header->sectionSizeHint(section), text + 2 * metrics.averageCharWidth());
    }
    const int name = 30 * metrics.averageCharWidth();
    const int sidebar = splitter->count() > 0 ? splitter->widget(0)->sizeHint().width() : 0;
    const int wanted = sidebar + name + columns + 8 * metrics.averageCharWidth();
    QSize size(std::max(dialog.sizeHint().width(), wanted),
               std::max(dialog.sizeHint().height(), 28 * metrics.height()));
    if (const QScreen* screen = dialog.screen()) {
        size = size.boundedTo(screen->availableGeometry().size());
    }
    dialog.resize(size);
}

QString RunDialog(QWidget* parent, const QString& caption, const QString& start,
                  const QString& filter, QFileDialog::AcceptMode mode) {
    PrepareStandardDialogs();
    // The toolkit's own dialog, so it speaks the loaded language and can be driven in tests;
    // the overwrite question is asked afterwards, with the program's own words.
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    if (mode == QFileDialog::AcceptSave) {
        dialog.setDefaultSuffix(QFileInfo(start).suffix());
    }
    dialog.setViewMode(QFileDialog::Detail);
    FitColumns(dialog);
    // The files' types come from the system's descriptions in the default locale's language:
    // Italian while the dialog is open, whatever the user's locale.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    QLocale::setDefault(before);
    if (!accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

bool ConfirmReplace(QWidget* parent, const QString& path) {
    PrepareStandardDialogs();
    QMessageBox box(QMessageBox::Question, Caption,
                    u"Il file «%1» esiste già. Vuoi sostituirlo?"_s.arg(
                        QDir::toNativeSeparators(QFileInfo(path).fileName())),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(u"Sì"_s);
    box.button(QMessageBox::No)->setText(u"No"_s);
    return box.exec() == QMessageBox::Yes;
}

// What the toolkit's Italian texts leave in English: the file dialog's types of a folder, a
// drive and a link.
class MissingTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        struct Row {
            const char* context;
            const char* source;
            const char16_t* text;
        };
        static constexpr Row Rows[] = {
            {"QAbstractFileIconProvider", "Folder", u"Cartella"},
            {"QAbstractFileIconProvider", "Drive", u"Unità"},
            {"QAbstractFileIconProvider", "Shortcut", u"Collegamento"},
            {"QAbstractFileIconProvider", "Unknown", u"Sconosciuto"},
        };
        for (const Row& row : Rows) {
            if (qstrcmp(context, row.context) == 0 && qstrcmp(source, row.source) == 0) {
                return QString::fromUtf16(row.text);
            }
        }
        return {};
    }
};

// Removes itself once it has seen the first context menu event, before any widget builds its
// menu.
class FirstContextMenu : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ContextMenu) {
            PrepareStandardDialogs();
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void PrepareStandardTextsOnFirstContextMenu() {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(new FirstContextMenu(application));
    }
}

void PrepareStandardDialogs() {
    static const bool prepared = [] {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(u"qtbase_it"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator);
        } else {
            delete translator;
        }
        // Asked first, being installed last.
        QCoreApplication::installTranslator(new MissingTexts(QCoreApplication::instance()));
        // Where the system lacks every proportional face the platform's font names, fontconfig
        // falls back to a fixed-pitch one (Liberation Mono, where the Liberation fonts are all
        // there is): dialogs and menus then take the windows' family at the platform's size.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QFont font = QApplication::font();
            if (!font.fixedPitch() && QFontInfo(font).fixedPitch()) {
                font.setFamily(FaceFont(Face::Default).family());
                QApplication::setFont(font);
            }
        }
        // The file dialog keeps its history in the user's settings, always in the native format.
        // Their folder becomes a name that can never be a folder: nothing read, nothing written.
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope, u"/dev/null"_s);
        }
        return true;
    }();
    (void)prepared;
}

PathChooser SetSavePathChooser(PathChooser chooser) {
    return std::exchange(SaveChooser(), std::move(chooser));
}

PathChooser SetOpenPathChooser(PathChooser chooser) {
    return std::exchange(OpenChooser(), std::move(chooser));
}

QString AskSavePath(QWidget* parent, const QString& caption, const QString& suggested,
                    const QString& filter) {
    const QString path =
        SaveChooser() ? SaveChooser()(parent, caption, suggested, filter)
                      : RunDialog(parent, caption, suggested, filter, QFileDialog::AcceptSave);
    // Only a regular file is replaced; anything else there is refused by the write itself.
    if (path.isEmpty() || (QFileInfo(path).isFile() && !ConfirmReplace(parent, path))) {
        return {};
    }
    return path;
}

QString AskOpenPath(QWidget* parent, const QString& caption, const QString& folder,
                    const QString& filter) {
    return OpenChooser() ? OpenChooser()(parent, caption, folder, filter)
                         : RunDialog(parent, caption, folder, filter, QFileDialog::AcceptOpen);
}

bool SaveBytes(QWidget* parent, const QString& path, QByteArrayView bytes) {
    const WriteOutcome outcome = WriteFileSafely(path, bytes);
    if (!outcome.ok) {
        PrepareStandardDialogs();
        QMessageBox::warning(parent, Caption, outcome.message);
    }
    return outcome.ok;
}

} // namespace tarvosel
