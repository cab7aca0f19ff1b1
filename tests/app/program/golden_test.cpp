// The real program against recorded answers: the settings file it writes for a given settings
// file and a given set of remote-control requests, and the web server's responses to a fixed
// table of requests, byte for byte. The records in tests/data/golden were taken from the
// program before its state moved out of its widgets; they guard that nothing a user or a
// browser sees changed with it.
//
// OV_RECORD_GOLDEN=1 writes the records anew instead of comparing.
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using ovtest::ReadAll;
using ovtest::WriteAll;

const QString kGoldenDir = QStringLiteral(OV_TEST_DATA_DIR "/golden");
const QString kSettingsName = QStringLiteral("Orvanta WebCam.ini");
const QString kWelcomeName = QStringLiteral("Orvanta WebCam_txtWebCamWelcomeMessage.ini");

bool Recording() {
    return qEnvironmentVariableIntValue("OV_RECORD_GOLDEN") == 1;
}

// Compares with the record, or writes it when recording.
void ExpectGolden(const QString& name, const QByteArray& actual) {
    const QString path = kGoldenDir + u'/' + name;
    if (Recording()) {
        QDir().mkpath(kGoldenDir);
        WriteAll(path, actual);
        return;
    }
    const QByteArray expected = ReadAll(path);
    ASSERT_FALSE(expected.isEmpty()) << "no record " << path.toStdString();
    EXPECT_EQ(actual.toStdString(), expected.toStdString()) << name.toStdString();
}

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One request on its own connection; the server answers and closes.
QByteArray Exchange(quint16 port, const QByteArray& request) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return "no connection";
    socket.write(request);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    answer += socket.readAll();
    return answer;
}

// What changes from run to run: the cookies' expiry (a day after the moment of the response),
// the session tokens they carry (drawn at random), the port drawn for the server and the
// machine's address in the server's URL.
QByteArray Normalized(const QByteArray& text, quint16 port) {
    static const QRegularExpression expires(QStringLiteral("expires=[^;\r\n]*"));
    static const QRegularExpression token(QStringLiteral("Set-Cookie: (VP|AP)=[0-9a-f]{32};"));
    const QString portText = QString::number(port);
    const QRegularExpression url(QStringLiteral("http://[^/:\r\n]*:") + portText +
                                 QStringLiteral("\\b"));
    const QRegularExpression number(QStringLiteral("\\b") + portText + QStringLiteral("\\b"));
    return QString::fromLatin1(text)
        .replace(expires, QStringLiteral("expires=*"))
        .replace(token, QStringLiteral("Set-Cookie: \\1=TOKEN;"))
        .replace(url, QStringLiteral("http://ADDRESS:PORT"))
        .replace(number, QStringLiteral("PORT"))
        .toLatin1();
}

class Program {
public:
    explicit Program(const QString& home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OV_WEBCAM_HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Dates in the pages and the settings do not depend on the machine's language.
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(OV_WEBCAM_EXE), {});
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool Started() { return process_.waitForStarted(10000); }
    bool Terminate() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        return process_.waitForFinished(15000) && process_.exitStatus() == QProcess::NormalExit &&
               process_.exitCode() == 0;
    }

private:
    QProcess process_;
};

bool WaitForServer(quint16 port) {
    for (int i = 0; i < 300; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Every kept setting with a value other than its default; the broadcast stays off so that no
// picture changes while the records are taken.
QByteArray SettingsFixture(quint16 port) {
    QByteArray s;
    auto line = [&s](const char* text) {
        s += text;
        s += "\r\n";
    };
    line("Form1-Form.Top = 1200");
    line("Form1-Form.Left = 2400");
    line("Form1.cmboBroadcastTo=1");
    line("Form1.txtVidCaption=Garden & pond <live>");
    line("Form1.cmboSource=0");
    line("Form1.txtBroadcastRate=3");
    line("Form1.txtTimeLapseFrames=4");
    line("Form1.txtViewPassword=Viewer1");
    line("Form1.txtAdminPassword=Admin1");
    line("Form1.txtCaptionColor=FFCC00");
    line("Form1.txtCaptionColor2=52479");
    line("Form1.txtVidQuality=Hi");
    line("Form1.txtPreviewOnOff=True");
    line("Form1.chkAutoStartHTTPServerPrgLoad=1");
    line("Form1.chkDateTimeStamp=0");
    line("Form1.chkAutoStartBroadcast=0");
    line("Form1.chkAutoStartHTTPServer=1");
    s += "Form1.txtHTTPServerPort=" + QByteArray::number(port) + "\r\n";
    // The community site on a closed port of 127.0.0.1: no name server is asked for it.
    line("Form1.txtCommunityHost=127.0.0.1:1");
    line("Form1.txtRemoteFTPHost=ftp.example.invalid");
    line("Form1.txtRemoteFTPPort=2121");
    line("Form1.txtFTPLogin=cam");
    line("Form1.txtFTPPassword=secret");
    line("Form1.txtFTPFileName=porch");
    return s;
}

const QByteArray kWelcomeFixture = "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\pard\r\n"
                                   "Hello <b>there</b>\\par\r\nSecond line\\par\r\n}";

QByteArray Post(const char* path, const char* headers, const QByteArray& body) {
    return QByteArray("POST ") + path + " HTTP/1.0\r\n" + headers +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

struct Request {
    const char* name;
    QByteArray text;
};

// In order: each later request sees what the remote control of the earlier ones changed.
const std::vector<Request>& RequestTable() {
    static const std::vector<Request> table{
        {"root without password", "GET / HTTP/1.0\r\n\r\n"},
        {"viewer page with viewer cookie", "GET /index.htm HTTP/1.0\r\nCookie: VP=viewer1\r\n\r\n"},
        {"admin page without password", "GET /AdminDedAzaZer.htm HTTP/1.0\r\n\r\n"},
        {"admin page with admin cookie",
         "GET /AdminDedAzaZer.htm HTTP/1.0\r\nCookie: AP=Admin1\r\n\r\n"},
        {"help page", "GET /help.htm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
        {"missing page", "GET /nothing-here.htm HTTP/1.0\r\n\r\n"},
        {"missing picture", "GET /DedAzaZerImage1.jpg HTTP/1.0\r\nCookie: VP=Viewer1\r\n\r\n"},
        {"posted viewer password", Post("/index.htm", "", "VP=Viewer1")},
        {"remote control by query",
         "GET /AdminDedAzaZer.htm?WCQ=h&TS=on HTTP/1.0\r\nCookie: AP=admin1\r\n\r\n"},
        {"remote control by form",
         Post("/AdminDedAzaZer.htm", "Cookie: AP=Admin1\r\n",
              "VidCapChange=1&VidCap=New+caption%21&WCSpeedChange=1&WCSpeed=7.5&"
              "WCWelcomeMessageChange=1&WCWelcomeMessage=Hi+%3Ci%3Eall%3C%2Fi%3E&x=1")},
        {"viewer page after the changes",
         "GET /index.htm HTTP/1.0\r\nCookie: VP=Viewer1; AP=Admin1\r\n\r\n"},
        {"new viewer password",
         Post("/AdminDedAzaZer.htm", "Cookie: AP=Admin1\r\n", "VPChange=1&VP1=Next2&VP2=Next2")},
        {"mismatched viewer password ignored",
         Post("/AdminDedAzaZer.htm", "Cookie: AP=Admin1\r\n", "VPChange=1&VP1=Other&VP2=Othr")},
        {"old viewer password refused", "GET /index.htm HTTP/1.0\r\nCookie: VP=Viewer1\r\n\r\n"},
        {"traversal", "GET /../../etc/passwd HTTP/1.0\r\n\r\n"},
    };
    return table;
}

TEST(GoldenTest, SettingsAndResponsesMatchTheRecords) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const quint16 port = FreePort();
    WriteAll(home.filePath(kSettingsName), SettingsFixture(port));
    WriteAll(home.filePath(kWelcomeName), kWelcomeFixture);

    Program program(home.path());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitForServer(port));

    QByteArray responses;
    for (const Request& request : RequestTable()) {
        responses += "=== ";
        responses += request.name;
        responses += "\n";
        responses += Normalized(Exchange(port, request.text), port);
        responses += "\n";
    }
    ExpectGolden(QStringLiteral("responses.txt"), responses);

    ASSERT_TRUE(program.Terminate());
    ExpectGolden(QStringLiteral("settings.ini"),
                 Normalized(ReadAll(home.filePath(kSettingsName)), port));
    ExpectGolden(QStringLiteral("welcome.ini"), ReadAll(home.filePath(kWelcomeName)));
}

} // namespace
