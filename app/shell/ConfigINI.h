#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace ovshell {

// Where the settings live: the program folder and the program title. The settings file is
// folder/title.ini; each rich-text control keeps its content in folder/title_<control name>.ini.
struct SettingsFiles {
    QString folder;
    QString title;
};

QString SettingsFilePath(const SettingsFiles& files);
QString RichTextFilePath(const SettingsFiles& files, const QString& controlName);

// The settings are the controls themselves: both walks go over each window's named child
// controls in creation order and pick them by kind at run time, so a new control of a kept
// kind becomes a setting without a list to maintain. Kept kinds: single-line text fields
// (QLineEdit, hidden ones too), check boxes, option buttons (QRadioButton, keyed by name and
// caption), drop-down lists (QComboBox, selected index) and rich-text controls (QTextEdit, in a
// side file). Multi-line plain text (QPlainTextEdit) is never kept.

// Writes the settings file (window positions in twips, then one line per kept control) and the
// rich-text side files. Each file is replaced whole, or not at all: a failed save leaves the old
// file as it was. Throws std::runtime_error when a file cannot be written.
void SaveFormSettings(const QList<QWidget*>& forms, const SettingsFiles& files);

// Puts the stored values back into the controls whose keys match. Never fails: a missing file
// changes nothing, and a line or value that does not fit is skipped.
void LoadFormSettings(const QList<QWidget*>& forms, const SettingsFiles& files);

} // namespace ovshell
