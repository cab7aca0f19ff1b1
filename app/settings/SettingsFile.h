#pragma once

// The settings file and its side file. The settings file is Latin-1 text with CR LF line ends:
// the main window's position in twips ("Form1-Form.Top = 1200"), then one "key=value" line per
// setting in the order of the key table. The welcome message lives in a side file of its own,
// as Rich Text.
//
//     ov::SettingsFiles files{programFolder, QStringLiteral("Orvanta WebCam")};
//     ov::Settings settings = ov::ReadSettings(files, defaults);
//     ...
//     ov::WriteSettings(files, settings); // throws std::runtime_error

#include "settings/Settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ov {

// Where the settings live: folder/title.ini, and folder/title_txtWebCamWelcomeMessage.ini for
// the welcome message.
struct SettingsFiles {
    QString folder;
    QString title;
};

QString SettingsFilePath(const SettingsFiles& files);
QString WelcomeMessageFilePath(const SettingsFiles& files);

// A number as the settings file writes it: the shortest text that reads back the same ("1",
// "0.5", "7.5").
QString SettingNumberText(double value);

// The stored keys, in the order the file lists them.
QStringList SettingsKeys();

// The settings file's text for these settings. A line break inside a value is written as a
// blank, so that no value can add lines (and settings) of its own.
QByteArray EncodeSettings(const Settings& settings);

// The settings of a file's text laid over `base`: each line sets the setting of its key; the
// last line of a key wins; lines without "=", unknown keys and values that do not fit their
// setting (no number, an index below -1, a check state other than 0, 1, 2) are skipped.
// `lineCount` receives the number of lines, empty ones included. A text with lines but without
// the passive mode's line (a file from before that choice) gives active mode.
Settings DecodeSettings(const QByteArray& text, Settings base, qsizetype* lineCount = nullptr);

// Completes a save that was cut short after it was committed, and removes what an unfinished
// one left behind, so that the two files on disk belong to one save. Never fails (a completion
// that fails is logged and left for the next time).
void FinishInterruptedSave(const SettingsFiles& files);

// Reads both files over `base`, after FinishInterruptedSave. A missing settings file changes
// nothing; so does an empty one, which means that nothing was ever saved: only then is the side
// file ignored too. Never fails.
Settings ReadSettings(const SettingsFiles& files, const Settings& base);

// Writes both files, readable by the owner only, so that a reader (after
// FinishInterruptedSave) finds both from this save or both from the one before, never one of
// each, even when the program is killed part-way. Throws std::runtime_error naming the file and
// the cause; a save that fails before its commit leaves the old files as they were.
void WriteSettings(const SettingsFiles& files, const Settings& settings);

} // namespace ov
