#include "ConfigINI.h"

#include "settings/AtomicFile.h"
#include "settings/RtfText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>

#include <vector>

namespace ovshell {
namespace {

// Window positions are stored in twips.
constexpr int kTwipsPerPixel = 15;

const QLatin1String kTopSuffix("-Form.Top");
const QLatin1String kLeftSuffix("-Form.Left");

enum class ControlKind { NotKept, OptionButton, TextBox, CheckBox, RichTextBox, ComboBox };

// Multi-line plain text (QPlainTextEdit) holds no setting, so it falls through to NotKept.
ControlKind KindOf(QWidget* control) {
    if (qobject_cast<QRadioButton*>(control))
        return ControlKind::OptionButton;
    if (qobject_cast<QLineEdit*>(control))
        return ControlKind::TextBox;
    if (qobject_cast<QCheckBox*>(control))
        return ControlKind::CheckBox;
    if (qobject_cast<QTextEdit*>(control))
        return ControlKind::RichTextBox;
    if (qobject_cast<QComboBox*>(control))
        return ControlKind::ComboBox;
    return ControlKind::NotKept;
}

struct Control {
    QWidget* widget;
    ControlKind kind;
};

// The window's own controls, depth first in creation order. Unnamed widgets and the parts Qt
// builds inside its composite widgets (named "qt_...", such as a spin box's line edit) are not
// controls the program placed.
std::vector<Control> ControlsOf(QWidget* form) {
    std::vector<Control> controls;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        const ControlKind kind = KindOf(widget);
        if (kind != ControlKind::NotKept)
            controls.push_back({widget, kind});
    }
    return controls;
}

// Qt and the file agree on unchecked; the other two states are numbered the other way round.
QString CheckBoxValue(Qt::CheckState state) {
    switch (state) {
    case Qt::Checked:
        return QStringLiteral("1");
    case Qt::PartiallyChecked:
        return QStringLiteral("2");
    case Qt::Unchecked:
        break;
    }
    return QStringLiteral("0");
}

QString OptionKey(const QString& window, QRadioButton* button) {
    return window + u'.' + button->objectName() + u'.' + button->text();
}

// One entry per line: a line break inside a value (a caption set from a web page, say) would
// otherwise smuggle in lines of its own, so it is stored as a blank.
void AppendLine(QByteArray& out, QString line) {
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    out += line.toLatin1();
    out += "\r\n";
}

struct Entry {
    QString key;
    QString value;
};

// Splits each line at its first "="; lines without one say nothing and are dropped.
std::vector<Entry> ParseEntries(const QByteArray& content, qsizetype& lineCount) {
    // The last line may lack its line end; an empty file has no lines at all.
    QList<QByteArray> lines = content.split('\n');
    if (content.isEmpty() || content.endsWith('\n'))
        lines.removeLast();
    lineCount = lines.size();
    std::vector<Entry> entries;
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        entries.push_back(
            {QString::fromLatin1(line.left(equals)), QString::fromLatin1(line.mid(equals + 1))});
    }
    return entries;
}

void SetCheckBox(QCheckBox* box, const QString& value) {
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    if (!ok)
        return;
    switch (number) {
    case 0:
        box->setCheckState(Qt::Unchecked);
        break;
    case 1:
        box->setCheckState(Qt::Checked);
        break;
    case 2:
        box->setCheckState(Qt::PartiallyChecked);
        break;
    default:
        break;
    }
}

void SetOptionButton(QRadioButton* button, const QString& value) {
    const QString word = value.trimmed();
    if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        button->setChecked(true);
    } else if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 &&
               button->isChecked()) {
        // Qt will not uncheck the chosen button of an exclusive set, but a stored "False" for
        // every button of the set means that none was chosen, and that is what comes back.
        QButtonGroup* group = button->group();
        const bool groupExclusive = group && group->exclusive();
        const bool autoExclusive = button->autoExclusive();
        if (group)
            group->setExclusive(false);
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(autoExclusive);
        if (group)
            group->setExclusive(groupExclusive);
    }
}

// An index the list does not hold is refused and leaves the selection as it was; -1 clears it.
void SetComboBox(QComboBox* list, const QString& value) {
    bool ok = false;
    const int index = value.trimmed().toInt(&ok);
    if (ok && index >= -1 && index < list->count())
        list->setCurrentIndex(index);
}

void ApplyToControl(const QString& window, const Control& control, const Entry& entry) {
    if (control.kind == ControlKind::OptionButton) {
        auto* button = static_cast<QRadioButton*>(control.widget);
        if (OptionKey(window, button) == entry.key)
            SetOptionButton(button, entry.value);
        return;
    }
    if (window + u'.' + control.widget->objectName() != entry.key)
        return;
    switch (control.kind) {
    case ControlKind::TextBox:
        static_cast<QLineEdit*>(control.widget)->setText(entry.value);
        break;
    case ControlKind::CheckBox:
        SetCheckBox(static_cast<QCheckBox*>(control.widget), entry.value);
        break;
    case ControlKind::ComboBox:
        SetComboBox(static_cast<QComboBox*>(control.widget), entry.value);
        break;
    case ControlKind::NotKept:
    case ControlKind::OptionButton:
    case ControlKind::RichTextBox:
        break;
    }
}

// A position line only moves its own window: with several windows, each keeps its own place.
// A position above or left of the screen comes back as 0.
void ApplyToWindow(QWidget* form, const Entry& entry) {
    const QString key = entry.key.trimmed();
    const bool top = key == form->objectName() + kTopSuffix;
    const bool left = key == form->objectName() + kLeftSuffix;
    if (!top && !left)
        return;
    bool ok = false;
    const double twips = entry.value.trimmed().toDouble(&ok);
    if (!ok)
        return;
    const int pixels = twips < 0 ? 0 : qRound(twips / kTwipsPerPixel);
    if (top)
        form->move(form->x(), pixels);
    else
        form->move(pixels, form->y());
}

void LoadRichText(QTextEdit* editor, const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        editor->setPlainText(ov::PlainTextFromRtf(file.readAll()));
}

} // namespace

QString SettingsFilePath(const SettingsFiles& files) {
    const QString separator = files.folder.endsWith(u'/') ? QString() : QStringLiteral("/");
    return files.folder + separator + files.title + QLatin1String(".ini");
}

QString RichTextFilePath(const SettingsFiles& files, const QString& controlName) {
    return files.folder + u'/' + files.title + u'_' + controlName + QLatin1String(".ini");
}

void SaveFormSettings(const QList<QWidget*>& forms, const SettingsFiles& files) {
    struct SideFile {
        QString path;
        QByteArray content;
    };
    QByteArray settings;
    std::vector<SideFile> sideFiles;
    for (QWidget* form : forms) {
        const QString window = form->objectName();
        AppendLine(settings, window + kTopSuffix + QLatin1String(" = ") +
                                 QString::number(form->y() * kTwipsPerPixel));
        AppendLine(settings, window + kLeftSuffix + QLatin1String(" = ") +
                                 QString::number(form->x() * kTwipsPerPixel));
        for (const Control& control : ControlsOf(form)) {
            const QString key = window + u'.' + control.widget->objectName();
            switch (control.kind) {
            case ControlKind::OptionButton: {
                auto* button = static_cast<QRadioButton*>(control.widget);
                AppendLine(settings, OptionKey(window, button) + u'=' +
                                         (button->isChecked() ? QLatin1String("True")
                                                              : QLatin1String("False")));
                break;
            }
            case ControlKind::TextBox:
                AppendLine(settings, key + u'=' + static_cast<QLineEdit*>(control.widget)->text());
                break;
            case ControlKind::CheckBox:
                AppendLine(
                    settings,
                    key + u'=' +
                        CheckBoxValue(static_cast<QCheckBox*>(control.widget)->checkState()));
                break;
            case ControlKind::RichTextBox:
                sideFiles.push_back(
                    {RichTextFilePath(files, control.widget->objectName()),
                     ov::RtfFromPlainText(static_cast<QTextEdit*>(control.widget)->toPlainText())});
                break;
            case ControlKind::ComboBox:
                AppendLine(
                    settings,
                    key + u'=' +
                        QString::number(static_cast<QComboBox*>(control.widget)->currentIndex()));
                break;
            case ControlKind::NotKept:
                break;
            }
        }
    }
    ov::WriteFileAtomically(SettingsFilePath(files), settings);
    for (const SideFile& side : sideFiles)
        ov::WriteFileAtomically(side.path, side.content);
}

void LoadFormSettings(const QList<QWidget*>& forms, const SettingsFiles& files) {
    QFile file(SettingsFilePath(files));
    if (!file.open(QIODevice::ReadOnly))
        return;
    qsizetype lineCount = 0;
    const std::vector<Entry> entries = ParseEntries(file.readAll(), lineCount);
    file.close();

    std::vector<std::vector<Control>> controls;
    for (QWidget* form : forms)
        controls.push_back(ControlsOf(form));

    // Every line is offered to every control, so controls that share a key all take it and the
    // last line with a key wins.
    for (const Entry& entry : entries) {
        for (qsizetype f = 0; f < forms.size(); ++f) {
            const QString window = forms[f]->objectName();
            for (const Control& control : controls[f])
                ApplyToControl(window, control, entry);
            ApplyToWindow(forms[f], entry);
        }
    }

    // Rich text comes from the side files whatever the lines say, but an empty settings file
    // means that no settings were ever saved.
    if (lineCount == 0)
        return;
    for (const std::vector<Control>& formControls : controls)
        for (const Control& control : formControls)
            if (control.kind == ControlKind::RichTextBox)
                LoadRichText(static_cast<QTextEdit*>(control.widget),
                             RichTextFilePath(files, control.widget->objectName()));
}

} // namespace ovshell
