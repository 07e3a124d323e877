#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

class QWidget;

// The toolkit's standard file dialogs as the program uses them: in Italian, sized so that no
// column is cut, leaving no history of their own behind; and the one way a window saves bytes.

namespace tarvosel {

// Called before any standard dialog opens (the functions below do it themselves). The first
// call loads the toolkit's Italian translations, so start-up never pays for them, and keeps the
// toolkit's own settings (the file dialog's history) out of the user's configuration: the
// program stores no settings at all.
void PrepareStandardDialogs();

// The standard context menus (a box's "Copia", "Incolla") in Italian too: the first one to open
// prepares the standard dialogs first. Costs nothing until then but a look at each event's type.
void PrepareStandardTextsOnFirstContextMenu();

// Where a save or an open asks for its file name; an empty answer means the user gave up.
// Tests answer in place of the dialog. Each returns the previous chooser; empty restores the
// dialog.
using PathChooser = std::function<QString(QWidget* parent, const QString& caption,
                                          const QString& suggested, const QString& filter)>;
PathChooser SetSavePathChooser(PathChooser chooser);
PathChooser SetOpenPathChooser(PathChooser chooser);

// The name to save under, suggested as a path in a folder; a regular file already there is
// replaced only after "Sì" to the overwrite question. Empty when the user gave up.
QString AskSavePath(QWidget* parent, const QString& caption, const QString& suggested,
                    const QString& filter);

// An existing file to open, starting in folder (or at a suggested file). Empty when the user
// gave up.
QString AskOpenPath(QWidget* parent, const QString& caption, const QString& folder,
                    const QString& filter);

// WriteFileSafely, with its Italian message in a box over parent when it fails.
bool SaveBytes(QWidget* parent, const QString& path, QByteArrayView bytes);

} // namespace tarvosel
