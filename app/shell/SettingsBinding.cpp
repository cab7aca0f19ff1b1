/*
 * Keeps ov::Settings and the window's controls in step in both directions. Each Bind overload
 * copies the control's current value into its field at once. It connects the control's change
 * signal to write the field on each edit, and queues in show_ a closure that writes the field back
 * to the control. Show runs those closures in binding order, so after the settings change outside
 * the controls it puts them on screen. Each write there fires the change signal again, storing the
 * same value.
 */
#include "SettingsBinding.h"

#include "MainWindowUi.h"
#include "OptionsWindow.h"
#include "settings/SettingsFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>

namespace ovshell {

namespace {

// Greyed maps to the partly checked state; Unchecked and any value not matched map to unchecked.
Qt::CheckState QtCheckState(ov::CheckState state) {
    switch (state) {
    case ov::CheckState::Checked:
        return Qt::Checked;
    case ov::CheckState::Greyed:
        return Qt::PartiallyChecked;
    case ov::CheckState::Unchecked:
        break;
    }
    return Qt::Unchecked;
}

ov::CheckState StoredCheckState(Qt::CheckState state) {
    switch (state) {
    case Qt::Checked:
        return ov::CheckState::Checked;
    case Qt::PartiallyChecked:
        return ov::CheckState::Greyed;
    case Qt::Unchecked:
        break;
    }
    return ov::CheckState::Unchecked;
}

} // namespace

SettingsBinding::SettingsBinding(ov::Settings& settings, const MainWindowUi& ui, QObject* parent)
    : QObject(parent), settings_(settings) {
    const OptionsControls& o = ui.optionsWindow->controls();
    // Fields are taken from the controls in this order, and Show writes them back in the same
    // order.
    Bind(ui.cmboBroadcastTo, &ov::Settings::broadcastTo);
    Bind(ui.txtVidCaption, &ov::Settings::caption);
    Bind(ui.cmboSource, &ov::Settings::source);
    BindTimeLapse(ui.txtTimeLapseFrames);
    Bind(ui.txtServerURL, &ov::Settings::serverUrl);
    Bind(ui.txtViewPassword, &ov::Settings::viewPassword);
    Bind(ui.txtAdminPassword, &ov::Settings::adminPassword);
    BindWelcomeMessage(ui.txtWebCamWelcomeMessage);
    Bind(o.chkAutoStartHTTPServerPrgLoad, &ov::Settings::autoStartServerAtLoad);
    Bind(o.chkDateTimeStamp, &ov::Settings::dateTimeStamp);
    Bind(o.chkAutoStartBroadcast, &ov::Settings::autoStartBroadcast);
    Bind(o.chkAutoStartHTTPServer, &ov::Settings::autoStartServerWithBroadcast);
    Bind(o.chkIdleStop, &ov::Settings::idleStop);
    Bind(o.txtHTTPServerPort, &ov::Settings::httpServerPort);
    Bind(o.txtCommunityHost, &ov::Settings::communityHost);
    Bind(o.txtRemoteFTPHost, &ov::Settings::ftpHost);
    Bind(o.txtRemoteFTPPort, &ov::Settings::ftpPort);
    Bind(o.txtFTPLogin, &ov::Settings::ftpLogin);
    Bind(o.txtFTPPassword, &ov::Settings::ftpPassword);
    Bind(o.txtFTPFileName, &ov::Settings::ftpFileName);
    Bind(o.chkFTPPassive, &ov::Settings::ftpPassive);
    Bind(o.chkFTPEncrypt, &ov::Settings::ftpEncrypt);
}

void SettingsBinding::Show() {
    for (const auto& show : show_)
        show();
}

void SettingsBinding::Bind(QLineEdit* edit, QString ov::Settings::*field) {
    settings_.*field = edit->text();
    connect(edit, &QLineEdit::textChanged, this,
            [this, field](const QString& text) { settings_.*field = text; });
    show_.push_back([this, edit, field] { edit->setText(settings_.*field); });
}

void SettingsBinding::Bind(QCheckBox* box, ov::CheckState ov::Settings::*field) {
    settings_.*field = StoredCheckState(box->checkState());
    // The box's state is read again rather than taken from the signal's int argument.
    connect(box, &QCheckBox::stateChanged, this,
            [this, box, field] { settings_.*field = StoredCheckState(box->checkState()); });
    show_.push_back([this, box, field] { box->setCheckState(QtCheckState(settings_.*field)); });
}

void SettingsBinding::Bind(QComboBox* list, int ov::Settings::*field) {
    settings_.*field = list->currentIndex();
    connect(list, &QComboBox::currentIndexChanged, this,
            [this, field](int index) { settings_.*field = index; });
    show_.push_back([this, list, field] {
        const int index = settings_.*field;
        // -1 (no selection) is accepted, while an index past the list is not applied; the next
        // line then stores whatever index the list shows. Example: 5 stored with 3 entries and
        // entry 0 shown leaves 0 in the setting.
        if (index >= -1 && index < list->count())
            list->setCurrentIndex(index);
        settings_.*field = list->currentIndex();
    });
}

void SettingsBinding::BindTimeLapse(QLineEdit* edit) {
    // The count while it is being typed: a text that is no number counts as one
    // picture.
    auto take = [this](const QString& text) {
        bool ok = false;
        const double count = text.toDouble(&ok);
        // Example: "2.5" gives 2.5, while "" or "abc" gives 1.
        settings_.timeLapseFrames = ok ? count : 1;
    };
    take(edit->text());
    connect(edit, &QLineEdit::textChanged, this, take);
    show_.push_back(
        [this, edit] { edit->setText(ov::SettingNumberText(settings_.timeLapseFrames)); });
}

void SettingsBinding::BindWelcomeMessage(QTextEdit* edit) {
    settings_.welcomeMessage = edit->toPlainText();
    // QTextEdit's textChanged carries no text, so the plain text is read from the edit itself.
    connect(edit, &QTextEdit::textChanged, this,
            [this, edit] { settings_.welcomeMessage = edit->toPlainText(); });
    show_.push_back([this, edit] { edit->setPlainText(settings_.welcomeMessage); });
}

} // namespace ovshell
