#pragma once

// Keeps the settings value and the window's controls in step. Show() puts the
// value into the controls through their setters, so that whatever a control's
// change starts (choosing a capture source connects it) happens as after a
// user's choice; from then on every edit of a control updates the value at
// once. Settings without a control of their own (window position, caption
// colour, quality, preview, the server's address) are kept up to date by the
// window's actions.

#include "settings/Settings.h"

#include <QObject>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTextEdit;

namespace ovshell {

struct MainWindowUi;

class SettingsBinding : public QObject {
public:
    SettingsBinding(ov::Settings& settings, const MainWindowUi& ui, QObject* parent = nullptr);

    // Settings -> controls. A list position the list does not hold is refused:
    // the control keeps its choice and the value follows it.
    void Show();

private:
    void Bind(QLineEdit* edit, QString ov::Settings::*field);
    void Bind(QCheckBox* box, ov::CheckState ov::Settings::*field);
    void Bind(QComboBox* list, int ov::Settings::*field);
    void BindTimeLapse(QLineEdit* edit);
    void BindWelcomeMessage(QTextEdit* edit);

    ov::Settings& settings_;
    std::vector<std::function<void()>> show_; // one per control, in the key table's order
};

} // namespace ovshell
