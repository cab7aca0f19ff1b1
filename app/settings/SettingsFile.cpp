#include "settings/SettingsFile.h"

#include "settings/AtomicFile.h"
#include "settings/RtfText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <stdexcept>

namespace ov {
namespace {

// Window positions are stored in twips.
constexpr int kTwipsPerPixel = 15;
const QLatin1StringView kTopKey("Form1-Form.Top");
const QLatin1StringView kLeftKey("Form1-Form.Left");

// One stored setting: its key, how its value is written, and how a stored text is read back
// (false, leaving the setting as it was, when the text does not fit).
struct Key {
    QLatin1StringView key;
    QString (*write)(const Settings&);
    bool (*read)(Settings&, const QString&);
};

bool ReadInt(const QString& text, int& value) {
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (ok)
        value = number;
    return ok;
}

template <QString Settings::*M> Key Text(const char* key) {
    return {QLatin1StringView(key), [](const Settings& s) { return s.*M; },
            [](Settings& s, const QString& v) {
                s.*M = v;
                return true;
            }};
}

// A list position: -1 for none, or an index the list must hold (which the window checks).
template <int Settings::*M> Key Index(const char* key) {
    return {QLatin1StringView(key), [](const Settings& s) { return QString::number(s.*M); },
            [](Settings& s, const QString& v) {
                int index = 0;
                if (!ReadInt(v, index) || index < -1)
                    return false;
                s.*M = index;
                return true;
            }};
}

template <CheckState Settings::*M> Key Check(const char* key) {
    return {QLatin1StringView(key),
            [](const Settings& s) { return QString::number(static_cast<int>(s.*M)); },
            [](Settings& s, const QString& v) {
                int state = 0;
                if (!ReadInt(v, state) || state < 0 || state > 2)
                    return false;
                s.*M = static_cast<CheckState>(state);
                return true;
            }};
}

bool ReadNumber(const QString& text, double& value) {
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

// Every stored setting, in the order of its line.
const std::array<Key, 27> kKeys{{
    Index<&Settings::broadcastTo>("Form1.cmboBroadcastTo"),
    Text<&Settings::caption>("Form1.txtVidCaption"),
    Index<&Settings::source>("Form1.cmboSource"),
    {QLatin1StringView("Form1.txtBroadcastRate"),
     [](const Settings& s) {
         return s.broadcastRate_s ? SettingNumberText(*s.broadcastRate_s) : QString();
     },
     [](Settings& s, const QString& v) {
         double seconds = 0;
         if (!ReadNumber(v, seconds))
             return false;
         s.broadcastRate_s = seconds;
         return true;
     }},
    {QLatin1StringView("Form1.txtTimeLapseFrames"),
     [](const Settings& s) { return SettingNumberText(s.timeLapseFrames); },
     [](Settings& s, const QString& v) { return ReadNumber(v, s.timeLapseFrames); }},
    Text<&Settings::serverUrl>("Form1.txtServerURL"),
    Text<&Settings::viewPassword>("Form1.txtViewPassword"),
    Text<&Settings::adminPassword>("Form1.txtAdminPassword"),
    Text<&Settings::captionColor>("Form1.txtCaptionColor"),
    {QLatin1StringView("Form1.txtCaptionColor2"),
     [](const Settings& s) {
         return s.captionColorNumber ? QString::number(*s.captionColorNumber) : QString();
     },
     [](Settings& s, const QString& v) {
         int number = 0;
         if (!ReadInt(v, number))
             return false;
         s.captionColorNumber = number;
         return true;
     }},
    {QLatin1StringView("Form1.txtVidQuality"),
     [](const Settings& s) {
         switch (s.quality) {
         case QualityChoice::Low:
             return QStringLiteral("Hi");
         case QualityChoice::High:
             return QStringLiteral("Low");
         case QualityChoice::None:
             break;
         }
         return QString();
     },
     [](Settings& s, const QString& v) {
         if (v == QLatin1StringView("Hi"))
             s.quality = QualityChoice::Low;
         else if (v == QLatin1StringView("Low"))
             s.quality = QualityChoice::High;
         else
             s.quality = QualityChoice::None;
         return true;
     }},
    {QLatin1StringView("Form1.txtPreviewOnOff"),
     [](const Settings& s) {
         if (!s.previewHidden)
             return QString();
         return *s.previewHidden ? QStringLiteral("True") : QStringLiteral("False");
     },
     [](Settings& s, const QString& v) {
         if (v != QLatin1StringView("True") && v != QLatin1StringView("False"))
             return false;
         s.previewHidden = v == QLatin1StringView("True");
         return true;
     }},
    Check<&Settings::autoStartServerAtLoad>("Form1.chkAutoStartHTTPServerPrgLoad"),
    Check<&Settings::dateTimeStamp>("Form1.chkDateTimeStamp"),
    Check<&Settings::autoStartBroadcast>("Form1.chkAutoStartBroadcast"),
    Check<&Settings::autoStartServerWithBroadcast>("Form1.chkAutoStartHTTPServer"),
    Text<&Settings::httpServerPort>("Form1.txtHTTPServerPort"),
    Text<&Settings::communityHost>("Form1.txtCommunityHost"),
    Text<&Settings::ftpHost>("Form1.txtRemoteFTPHost"),
    Text<&Settings::ftpPort>("Form1.txtRemoteFTPPort"),
    Text<&Settings::ftpLogin>("Form1.txtFTPLogin"),
    Text<&Settings::ftpPassword>("Form1.txtFTPPassword"),
    Text<&Settings::ftpFileName>("Form1.txtFTPFileName"),
    Check<&Settings::idleStop>("Form1.chkIdleStop"),
    Check<&Settings::ftpPassive>("Form1.chkFTPPassive"),
    Check<&Settings::ftpEncrypt>("Form1.chkFTPEncrypt"),
    Text<&Settings::ftpTrustedCertificates>("Form1.txtFTPTrustedCertificates"),
}};

void AppendLine(QByteArray& out, QString line) {
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    out += line.toLatin1();
    out += "\r\n";
}

// A position line: twips, a position above or left of the screen coming back as 0.
bool ReadPosition(const QString& text, std::optional<int>& pixels) {
    double twips = 0;
    if (!ReadNumber(text, twips))
        return false;
    pixels = twips < 0 ? 0 : qRound(twips / kTwipsPerPixel);
    return true;
}

void ApplyLine(Settings& settings, const QString& key, const QString& value) {
    const QString trimmedKey = key.trimmed();
    if (trimmedKey == kTopKey) {
        ReadPosition(value, settings.windowTop);
        return;
    }
    if (trimmedKey == kLeftKey) {
        ReadPosition(value, settings.windowLeft);
        return;
    }
    for (const Key& k : kKeys)
        if (key == k.key)
            k.read(settings, value);
}

} // namespace

QString SettingNumberText(double value) {
    return QString::number(value, 'g', 15);
}

QString SettingsFilePath(const SettingsFiles& files) {
    const QString separator = files.folder.endsWith(u'/') ? QString() : QStringLiteral("/");
    return files.folder + separator + files.title + QLatin1String(".ini");
}

QString WelcomeMessageFilePath(const SettingsFiles& files) {
    return files.folder + u'/' + files.title + QLatin1String("_txtWebCamWelcomeMessage.ini");
}

QStringList SettingsKeys() {
    QStringList keys{kTopKey, kLeftKey};
    for (const Key& k : kKeys)
        keys << k.key;
    return keys;
}

QByteArray EncodeSettings(const Settings& settings) {
    QByteArray out;
    AppendLine(out, kTopKey + QLatin1String(" = ") +
                        QString::number(settings.windowTop.value_or(0) * kTwipsPerPixel));
    AppendLine(out, kLeftKey + QLatin1String(" = ") +
                        QString::number(settings.windowLeft.value_or(0) * kTwipsPerPixel));
    for (const Key& k : kKeys)
        AppendLine(out, k.key + u'=' + k.write(settings));
    return out;
}

Settings DecodeSettings(const QByteArray& text, Settings base, qsizetype* lineCount) {
    // The last line may lack its line end; an empty text has no lines at all.
    QList<QByteArray> lines = text.split('\n');
    if (text.isEmpty() || text.endsWith('\n'))
        lines.removeLast();
    if (lineCount)
        *lineCount = lines.size();
    // A file written before the passive mode could be chosen has no line for it: the uploads
    // go on in active mode, as they did. Only where nothing was saved does the base count.
    if (!lines.isEmpty())
        base.ftpPassive = CheckState::Unchecked;
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype equals = line.indexOf('=');
        if (equals >= 0)
            ApplyLine(base, QString::fromLatin1(line.left(equals)),
                      QString::fromLatin1(line.mid(equals + 1)));
    }
    return base;
}

namespace {

// A save is made in two steps so that the two files always belong to the same save: both are
// written completely under their pending names (the side file first), and the settings file's
// pending name appearing commits the save; then both are renamed over the old files. A save
// cut short before its commit leaves the old files as they were; one cut short after it is
// finished by the next reader.
const QLatin1StringView kPending(".new");

// Renames the pending files of a committed save over the old ones.
void FinishCommittedSave(const SettingsFiles& files) {
    const QString settings = SettingsFilePath(files);
    const QString side = WelcomeMessageFilePath(files);
    if (QFile::exists(side + kPending))
        RenameOver(side + kPending, side);
    RenameOver(settings + kPending, settings);
}

// What a killed save leaves: the temporary files of WriteFileAtomically (name + ".XXXXXX"), and
// a pending side file without a pending settings file.
void RemoveLeftovers(const SettingsFiles& files) {
    QDir folder(files.folder);
    for (const QString& path : {SettingsFilePath(files), WelcomeMessageFilePath(files)}) {
        const QString name = QFileInfo(path).fileName();
        for (const QString& pattern :
             {name + QLatin1String(".??????"), name + kPending + QLatin1String(".??????")})
            for (const QString& leftover : folder.entryList({pattern}, QDir::Files | QDir::Hidden))
                folder.remove(leftover);
    }
    QFile::remove(WelcomeMessageFilePath(files) + kPending);
}

} // namespace

void FinishInterruptedSave(const SettingsFiles& files) {
    if (QFile::exists(SettingsFilePath(files) + kPending)) {
        try {
            FinishCommittedSave(files);
        } catch (const std::exception& e) {
            qWarning("The settings of the last save could not be put in place: %s", e.what());
            return;
        }
    }
    RemoveLeftovers(files);
}

Settings ReadSettings(const SettingsFiles& files, const Settings& base) {
    FinishInterruptedSave(files);
    QFile file(SettingsFilePath(files));
    if (!file.open(QIODevice::ReadOnly))
        return base;
    qsizetype lineCount = 0;
    Settings settings = DecodeSettings(file.readAll(), base, &lineCount);
    if (lineCount == 0)
        return base;
    QFile side(WelcomeMessageFilePath(files));
    if (side.open(QIODevice::ReadOnly))
        settings.welcomeMessage = PlainTextFromRtf(side.readAll());
    return settings;
}

void WriteSettings(const SettingsFiles& files, const Settings& settings) {
    const QString settingsPath = SettingsFilePath(files);
    const QString sidePath = WelcomeMessageFilePath(files);
    try {
        WriteFileAtomically(sidePath + kPending, RtfFromPlainText(settings.welcomeMessage));
        WriteFileAtomically(settingsPath + kPending, EncodeSettings(settings));
    } catch (...) {
        QFile::remove(sidePath + kPending);
        throw;
    }
    FinishCommittedSave(files);
}

} // namespace ov
