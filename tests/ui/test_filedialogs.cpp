// The standard dialogs as the program opens them: the toolkit's file dialog in Italian with
// every column whole, the overwrite question's "Sì"/"No" (for the figures' saves too), and no
// settings file left behind.
// HOME and XDG_CONFIG_HOME point into a fresh folder before the first dialog, which must stay
// empty.

#include "fieldtext/fieldtext.h"
#include "messagebox/messagebox.h"
#include "plot/figure.h"
#include "ui/analysis.h"
#include "ui/filedialogs.h"
#include "ui/form1.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Runs look on the next modal widget to open, from the event loop that widget runs.
void OnNextModal(std::function<void(QWidget*)> look) {
    QTimer::singleShot(0, [look = std::move(look)] {
        QWidget* modal = nullptr;
        if (!QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()); })) {
            return;
        }
        look(modal);
    });
}

QStringList ButtonTexts(const QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* button : box.buttons()) {
        texts << button->text();
    }
    texts.sort();
    return texts;
}

QStringList EverythingUnder(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << it.next();
    }
    return found;
}

// What the file dialog showed while it was open.
struct SeenDialog {
    bool seen = false;
    QString acceptText, rejectText, fileNameLabel, fileTypeLabel, lookInLabel;
    QStringList headers;
    QStringList types;       // the type column's texts, row by row
    QStringList sizes;       // the size column's, files only
    QStringList dates;       // the date column's
    QStringList cutColumns;  // columns narrower than their texts, or past the view's right edge
    QStringList texts;       // every text on show: labels, buttons and their tips, lists, cells
    bool fixedPitch = false; // the dialog's face, as found
};

// Whole words of the toolkit's English texts for the file dialog, its lists, sizes and dates.
const QRegularExpression English(
    uR"(\b(Folder|Drive|Shortcut|Unknown|File name|Files of type|Look in|Name|Size|Type|)"
    uR"(Date Modified|Kind|bytes|Back|Forward|Parent Directory|Create New Folder|List View|)"
    uR"(Detail View|Save|Open|Cancel|Choose|Recent Places|My Computer|AM|PM|document|)"
    uR"(Mon|Tue|Wed|Thu|Fri|Sat|Sun|Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\b)"_s);

QStringList TextsOn(const QFileDialog& dialog) {
    QStringList texts;
    for (const QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&dialog)) {
            continue;
        }
        texts << widget->toolTip() << widget->accessibleName();
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            texts << label->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            texts << button->text();
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i) {
                texts << combo->itemText(i);
            }
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
            const QAbstractItemModel* model = view->model();
            for (int row = 0; model && row < model->rowCount(view->rootIndex()); ++row) {
                for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                    texts << model->index(row, column, view->rootIndex()).data().toString();
                }
            }
        }
    }
    texts.removeAll(QString());
    return texts;
}

SeenDialog LookAt(QFileDialog* dialog) {
    SeenDialog seen;
    seen.seen = true;
    auto* view = dialog->findChild<QTreeView*>(u"treeView"_s);
    auto* box = dialog->findChild<QDialogButtonBox*>(u"buttonBox"_s);
    if (!view || !box) {
        return seen;
    }
    // The folder's rows arrive from a thread of the model's own.
    if (!QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 2; })) {
        return seen;
    }
    QTest::qWait(50);
    for (QAbstractButton* button : box->buttons()) {
        (box->buttonRole(button) == QDialogButtonBox::AcceptRole ? seen.acceptText
                                                                 : seen.rejectText) =
            button->text();
    }
    seen.fileNameLabel = dialog->findChild<QLabel*>(u"fileNameLabel"_s)->text();
    seen.fileTypeLabel = dialog->findChild<QLabel*>(u"fileTypeLabel"_s)->text();
    seen.lookInLabel = dialog->findChild<QLabel*>(u"lookInLabel"_s)->text();
    seen.texts = TextsOn(*dialog);
    seen.fixedPitch = QFontInfo(dialog->font()).fixedPitch();
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
        const auto cell = [&](int column) {
            return view->model()->index(row, column, view->rootIndex()).data().toString();
        };
        seen.types << cell(2);
        seen.dates << cell(3);
        if (!cell(1).isEmpty()) {
            seen.sizes << cell(1);
        }
    }
    const QHeaderView* header = view->header();
    for (int section = 0; section < header->count(); ++section) {
        const QString name = view->model()->headerData(section, Qt::Horizontal).toString();
        seen.headers << name;
        // A long name may be elided within its column; every other column shows its texts whole,
        // every heading is whole, and no column runs past the view's right edge.
        const QFontMetrics metrics = header->fontMetrics();
        const int heading = metrics.horizontalAdvance(name) + 2 * metrics.height();
        const int contents =
            section == 0 ? 0
                         : static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(section);
        const int needed = std::max(heading, contents);
        const int right = header->sectionViewportPosition(section) + header->sectionSize(section);
        if (header->isSectionHidden(section) || header->sectionSize(section) < needed ||
            right > view->viewport()->width()) {
            seen.cutColumns << name;
        }
    }
    return seen;
}

} // namespace

class TestFileDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void nothingLoadedBeforeADialog();
    void contextMenuSpeaksItalian();
    void saveDialogSpeaksItalianWithWholeColumns();
    void openDialogFindsAFile();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void figureSavesAskAndWriteAlike();
    void exportsUnderAFileSizeLimit_data();
    void exportsUnderAFileSizeLimit();
    void cleanupTestCase();

private:
    std::unique_ptr<QTemporaryDir> home_;
    QTemporaryDir folder_;
};

void TestFileDialogs::initTestCase() {
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid() && folder_.isValid());
    qputenv("HOME", QFile::encodeName(home_->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_->filePath(u".config"_s)));
    QFile existing(folder_.filePath(u"esistente.csv"_s));
    QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write("1,2\n") == 4);
    existing.close();
    QVERIFY(QDir(folder_.path()).mkdir(u"una cartella dal nome piuttosto lungo"_s));
}

// Start-up does not pay for the translations: the main window stands and shows, and nothing
// is loaded until a dialog opens.
void TestFileDialogs::nothingLoadedBeforeADialog() {
    tarvosel::Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "&Save"), u"&Save"_s);
}

// A box's context menu, the first thing to need the toolkit's texts, already has them.
void TestFileDialogs::contextMenuSpeaksItalian() {
    tarvosel::PrepareStandardTextsOnFirstContextMenu();
    QLineEdit box(u"470"_s);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&box, &event);
    QWidget* popup = nullptr;
    QTRY_VERIFY((popup = QApplication::activePopupWidget()));
    QStringList actions;
    for (const QAction* action : popup->actions()) {
        if (!action->isSeparator()) {
            actions << QString(action->text().split(u'\t').constFirst()).remove(u'&');
        }
    }
    popup->close();
    QCOMPARE(actions, (QStringList{u"Annulla"_s, u"Rifai"_s, u"Taglia"_s, u"Copia"_s, u"Incolla"_s,
                                   u"Elimina"_s, u"Seleziona tutto"_s}));
}

void TestFileDialogs::saveDialogSpeaksItalianWithWholeColumns() {
    const QString existing = folder_.filePath(u"esistente.csv"_s);
    SeenDialog seen;
    QStringList questionButtons;
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        seen = LookAt(dialog);
        // The name typed over the suggested one is a file already there: the question follows.
        OnNextModal([&](QWidget* question) {
            if (auto* box = qobject_cast<QMessageBox*>(question)) {
                questionButtons = ButtonTexts(*box);
                box->button(QMessageBox::Yes)->click();
            } else {
                question->close();
            }
        });
        dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(u"esistente.csv"_s);
        QTest::keyClick(dialog->findChild<QLineEdit*>(u"fileNameEdit"_s), Qt::Key_Return);
    });
    const QString chosen =
        tarvosel::AskSavePath(nullptr, u"Esporta CSV"_s, folder_.filePath(u"nuovo.csv"_s),
                              u"CSV (*.csv);;Tutti i file (*)"_s);
    QVERIFY(seen.seen);
    QCOMPARE(chosen, existing);
    QCOMPARE(questionButtons, (QStringList{u"No"_s, u"Sì"_s}));
    QCOMPARE(seen.acceptText, u"&Salva"_s);
    QCOMPARE(seen.rejectText, u"Annulla"_s);
    QCOMPARE(seen.headers,
             (QStringList{u"Nome"_s, u"Dimensione"_s, u"Tipo"_s, u"Data di modifica"_s}));
    QVERIFY2(!seen.fileNameLabel.contains(u"File name"_s), qPrintable(seen.fileNameLabel));
    QVERIFY2(!seen.fileTypeLabel.contains(u"type"_s), qPrintable(seen.fileTypeLabel));
    QVERIFY2(!seen.lookInLabel.contains(u"Look in"_s), qPrintable(seen.lookInLabel));
    QVERIFY2(seen.cutColumns.isEmpty(), qPrintable(seen.cutColumns.join(u", "_s)));
    // A folder's type and a file's in Italian, whatever the locale the tests run in.
    QVERIFY2(seen.types.contains(u"Cartella"_s), qPrintable(seen.types.join(u", "_s)));
    QVERIFY2(!seen.fixedPitch, qPrintable(QFontInfo(QApplication::font()).family()));
    // Sizes and dates as an Italian writes them, not as the user's locale would.
    QCOMPARE(seen.sizes, QStringList{u"4 byte"_s});
    for (const QString& date : seen.dates) {
        QVERIFY2(QRegularExpression(uR"(^\d\d/\d\d/\d\d \d\d:\d\d$)"_s).match(date).hasMatch(),
                 qPrintable(date));
    }
    QVERIFY2(seen.texts.filter(English).isEmpty(),
             qPrintable(seen.texts.filter(English).join(u" | "_s)));
    for (const QString& type : seen.types) {
        for (const QString& english : {u"Folder"_s, u"document"_s, u"file"_s}) {
            QVERIFY2(!type.contains(english), qPrintable(type));
        }
    }
}

void TestFileDialogs::openDialogFindsAFile() {
    SeenDialog seen;
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        seen = LookAt(dialog);
        dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(u"esistente.csv"_s);
        QTest::keyClick(dialog->findChild<QLineEdit*>(u"fileNameEdit"_s), Qt::Key_Return);
    });
    const QString chosen =
        tarvosel::AskOpenPath(nullptr, u"Apri progetto"_s, folder_.path(), u"CSV (*.csv)"_s);
    QCOMPARE(chosen, folder_.filePath(u"esistente.csv"_s));
    QCOMPARE(seen.acceptText, u"&Apri"_s);
    QVERIFY2(seen.cutColumns.isEmpty(), qPrintable(seen.cutColumns.join(u", "_s)));
}

// The question comes only for a regular file already there, and only "Sì" replaces it.
void TestFileDialogs::overwriteQuestion_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("answer"); // QMessageBox::NoButton: no question expected
    QTest::addColumn<bool>("kept");
    QTest::newRow("Sì replaces") << u"esistente.csv"_s << int(QMessageBox::Yes) << true;
    QTest::newRow("No gives up") << u"esistente.csv"_s << int(QMessageBox::No) << false;
    QTest::newRow("a new name asks nothing")
        << u"nuovo.csv"_s << int(QMessageBox::NoButton) << true;
    QTest::newRow("a folder asks nothing")
        << u"una cartella dal nome piuttosto lungo"_s << int(QMessageBox::NoButton) << true;
}

void TestFileDialogs::overwriteQuestion() {
    QFETCH(QString, name);
    QFETCH(int, answer);
    QFETCH(bool, kept);
    const QString path = folder_.filePath(name);
    const tarvosel::PathChooser previous = tarvosel::SetSavePathChooser(
        [&](QWidget*, const QString&, const QString&, const QString&) { return path; });
    QString question;
    if (answer != QMessageBox::NoButton) {
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) {
                modal->close();
                return;
            }
            question = box->text();
            box->button(QMessageBox::StandardButton(answer))->click();
        });
    }
    const QString chosen = tarvosel::AskSavePath(nullptr, u"Esporta CSV"_s, path, u"*"_s);
    tarvosel::SetSavePathChooser(previous);
    QCOMPARE(chosen, kept ? path : QString());
    if (answer != QMessageBox::NoButton) {
        QCOMPARE(question, u"Il file «%1» esiste già. Vuoi sostituirlo?"_s.arg(name));
    }
    QVERIFY(!QApplication::activeModalWidget());
}

// A figure's own "save as PNG" in the analysis window asks the same question and writes the
// same safe way: a folder under the chosen name is refused and stays, a file is replaced.
void TestFileDialogs::figureSavesAskAndWriteAlike() {
    QStringList messages;
    const tarvosel::MessagePresenter presenter =
        tarvosel::SetMessagePresenter([&](const QString& message) { messages << message; });
    QString chosen;
    const tarvosel::PathChooser previous = tarvosel::SetSavePathChooser(
        [&](QWidget*, const QString&, const QString&, const QString&) { return chosen; });
    tarvosel::Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.findChild<QWidget*>(u"Command2"_s), Qt::LeftButton);
    QTest::mouseClick(form.findChild<QWidget*>(u"Command5"_s), Qt::LeftButton);
    tarvosel::plot::Figure* figure = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* analysis = qobject_cast<tarvosel::AnalysisWindow*>(top)) {
            figure = analysis->findChild<tarvosel::plot::Figure*>(u"smithChart"_s);
        }
    }
    QVERIFY(figure);

    chosen = folder_.filePath(u"una cartella dal nome piuttosto lungo"_s);
    figure->saveAsPng();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(u"è una cartella, non un file"_s), qPrintable(messages[0]));
    QVERIFY(QFileInfo(chosen).isDir());

    chosen = folder_.filePath(u"esistente.csv"_s);
    QString question;
    OnNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        question = box ? box->text() : QString();
        box ? box->button(QMessageBox::Yes)->click() : void(modal->close());
    });
    figure->saveAsPng();
    tarvosel::SetSavePathChooser(previous);
    tarvosel::SetMessagePresenter(presenter);
    QCOMPARE(question, u"Il file «esistente.csv» esiste già. Vuoi sostituirlo?"_s);
    QCOMPARE(messages.size(), 1);
    QFile png(chosen);
    QVERIFY(png.open(QIODevice::ReadOnly));
    QVERIFY(png.read(8) == QByteArray("\x89PNG\r\n\x1a\n"));
}

// The analysis window's exports onto an existing file while a file-size limit is in force, as
// under `ulimit -f 1`: the old file stays byte for byte, and the failure is said in Italian. The
// soft limit is lowered in this process alone and raised back at once.
void TestFileDialogs::exportsUnderAFileSizeLimit_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("netlist") << u"exportNetlist"_s;
    QTest::newRow("CSV") << u"exportCsv"_s;
    QTest::newRow("PDF report") << u"exportReport"_s;
}

void TestFileDialogs::exportsUnderAFileSizeLimit() {
    QFETCH(QString, button);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"vecchio"_s);
    const QByteArray old = "what was there before\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
    file.close();
    const tarvosel::PathChooser previous = tarvosel::SetSavePathChooser(
        [&](QWidget*, const QString&, const QString&, const QString&) { return path; });
    tarvosel::Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.findChild<QWidget*>(u"Command2"_s), Qt::LeftButton);
    QTest::mouseClick(form.findChild<QWidget*>(u"Command5"_s), Qt::LeftButton);
    QWidget* exportButton = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* analysis = qobject_cast<tarvosel::AnalysisWindow*>(top)) {
            exportButton = analysis->findChild<QPushButton*>(button);
        }
    }
    QVERIFY(exportButton);

    QStringList boxes;
    OnNextModal([&](QWidget* question) {
        auto* box = qobject_cast<QMessageBox*>(question);
        if (!box) {
            question->close();
            return;
        }
        boxes << box->text();
        OnNextModal([&](QWidget* failure) {
            auto* warning = qobject_cast<QMessageBox*>(failure);
            boxes << (warning ? warning->text() : QString());
            failure->close();
        });
        box->button(QMessageBox::Yes)->click();
    });
    rlimit limit{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &limit) == 0);
    const rlim_t soft = limit.rlim_cur;
    limit.rlim_cur = 512;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
    QTest::mouseClick(exportButton, Qt::LeftButton);
    limit.rlim_cur = soft;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
    tarvosel::SetSavePathChooser(previous);

    QCOMPARE(boxes, (QStringList{u"Il file «vecchio» esiste già. Vuoi sostituirlo?"_s,
                                 u"Non è stato possibile scrivere il file «%1»: limite di "
                                 u"dimensione dei file superato."_s.arg(path)}));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"vecchio"_s});
}

// The dialogs wrote no history, no settings, nothing at all, into the user's home.
void TestFileDialogs::cleanupTestCase() {
    QCOMPARE(EverythingUnder(home_->path()).join(u", "_s), QString());
}

QTEST_MAIN(TestFileDialogs)
#include "test_filedialogs.moc"
