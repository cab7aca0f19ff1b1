/*
 * Runs a headless Chromium as a child process and drives it over the DevTools protocol through two
 * pipes, each message being compact JSON ended by a NUL byte. The constructor spawns the browser,
 * creates and attaches to one page target, and keeps the session id that page-level Calls add to
 * their commands; it returns early if any step fails. Call writes a command with a fresh id and
 * waits for the answer with that id, while Read drains the pipe into pending_, which keeps answers
 * and page load events. Open, Evaluate, PressKey and Screenshot are built on Call, and the
 * destructor asks the browser to close, then reaps it or kills it.
 */
#include "DevToolsBrowser.h"

#include "EventLoop.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the browser inherits the test's environment.
extern char** environ;

namespace ovtest {

namespace {

// How long Call and Open wait for an answer or a load: 30 seconds.
constexpr int kAnswer_ms = 30000;

// The browser's end of the pipes: it reads commands from 3 and writes answers to 4.
constexpr int kBrowserReads = 3;
constexpr int kBrowserWrites = 4;

} // namespace

// The window size becomes one flag, for example width 800 and height 600 give
// "--window-size=800,600".
QStringList HeadlessChromiumArguments(const QString& profileFolder, int width, int height) {
    return {"--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--hide-scrollbars",
            "--user-data-dir=" + profileFolder,
            QStringLiteral("--window-size=%1,%2").arg(width).arg(height)};
}

DevToolsBrowser::DevToolsBrowser(const QString& profileFolder, int width, int height) {
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        return;
    // Both pipes are close-on-exec; only the ends duplicated onto 3 and 4 reach the browser, since
    // dup2 clears that flag on the new descriptors.
    int commands[2];
    int answers[2];
    if (pipe2(commands, O_CLOEXEC) != 0)
        return;
    if (pipe2(answers, O_CLOEXEC) != 0) {
        close(commands[0]);
        close(commands[1]);
        return;
    }
    // The encoded strings stay in arguments, so the char pointers in argv remain valid until
    // posix_spawn has run.
    QList<QByteArray> arguments{QFile::encodeName(chromium)};
    for (const QString& a : HeadlessChromiumArguments(profileFolder, width, height) +
                                QStringList{"--remote-debugging-pipe", "about:blank"})
        arguments << QFile::encodeName(a);
    std::vector<char*> argv;
    for (const QByteArray& a : arguments)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, commands[0], kBrowserReads);
    posix_spawn_file_actions_adddup2(&actions, answers[1], kBrowserWrites);
    // The browser's stdout and stderr are sent to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the browser's ends and keeps the command write end and the answer read
    // end.
    close(commands[0]);
    close(answers[1]);
    toBrowser_ = commands[1];
    fromBrowser_ = answers[0];
    // Non-blocking, so Read takes what is waiting and returns instead of blocking on an empty
    // pipe.
    fcntl(fromBrowser_, F_SETFL, fcntl(fromBrowser_, F_GETFL) | O_NONBLOCK);
    if (spawned != 0) {
        // pid_ is set to -1 so the destructor does not wait for a process that never started.
        pid_ = -1;
        return;
    }

    // Target commands go without a session (toBrowser true). flatten true lets later page commands
    // share this pipe, tagged with sessionId.
    const QString target =
        Call(QStringLiteral("Target.createTarget"), {{"url", "about:blank"}}, true)
            .value("targetId")
            .toString();
    if (target.isEmpty())
        return;
    const QString session = Call(QStringLiteral("Target.attachToTarget"),
                                 {{"targetId", target}, {"flatten", true}}, true)
                                .value("sessionId")
                                .toString();
    if (session.isEmpty())
        return;
    // session_ is set only after both answers, so page-level Calls before this point return an
    // empty object.
    session_ = session;
    Call(QStringLiteral("Page.enable"));
    Call(QStringLiteral("Page.setLifecycleEventsEnabled"), {{"enabled", true}});
    Call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
         {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", width < 600}});
}

DevToolsBrowser::~DevToolsBrowser() {
    if (toBrowser_ >= 0) {
        // Browser.close is sent as a browser-level command; a failed write is ignored because the
        // wait below ends the process anyway.
        const QByteArray close =
            QJsonDocument(QJsonObject{{"id", nextId_++}, {"method", "Browser.close"}})
                .toJson(QJsonDocument::Compact) +
            '\0';
        (void)!write(toBrowser_, close.constData(), static_cast<size_t>(close.size()));
        ::close(toBrowser_);
    }
    if (pid_ > 0) {
        // Polls every 20 ms for up to 10 seconds, then sends SIGKILL and waits with blocking so no
        // zombie is left.
        const QDeadlineTimer deadline(10000);
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (deadline.hasExpired()) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                break;
            }
            QThread::msleep(20);
        }
    }
    if (fromBrowser_ >= 0)
        ::close(fromBrowser_);
}

void DevToolsBrowser::Read() {
    char buffer[65536];
    for (;;) {
        // A result of zero or less ends the loop: end of file, an error, or an empty non-blocking
        // pipe.
        const ssize_t n = read(fromBrowser_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        received_.append(buffer, n);
    }
    qsizetype end = 0;
    // Every complete message ends with NUL; a partial tail stays in received_ until a later Read
    // completes it.
    while ((end = received_.indexOf('\0')) >= 0) {
        const QJsonObject message = QJsonDocument::fromJson(received_.left(end)).object();
        received_.remove(0, end + 1);
        // Answers, and the ends of page loads; other events are not kept.
        if (message.contains("id") || (message.value("method") == "Page.lifecycleEvent" &&
                                       message.value("params").toObject().value("name") == "load"))
            pending_.append(message);
    }
}

QJsonObject DevToolsBrowser::Call(const QString& method, const QJsonObject& params,
                                  bool toBrowser) {
    if (toBrowser_ < 0 || (!toBrowser && session_.isEmpty()))
        return {};
    // Ids come from nextId_ in rising order, so each answer matches exactly one command.
    const int id = nextId_++;
    QJsonObject command{{"id", id}, {"method", method}, {"params", params}};
    if (!toBrowser)
        command.insert("sessionId", session_);
    const QByteArray bytes = QJsonDocument(command).toJson(QJsonDocument::Compact) + '\0';
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(toBrowser_, bytes.constData() + written,
                                static_cast<size_t>(bytes.size() - written));
        // An interrupted write is retried, and only positive counts advance written.
        if (n < 0 && errno != EINTR)
            return {};
        written += n > 0 ? n : 0;
    }
    QJsonObject answer;
    // Answers with other ids stay in pending_ for their own Calls. If the time runs out, answer
    // stays empty and so does the result.
    WaitUntil(
        [&] {
            Read();
            for (qsizetype i = 0; i < pending_.size(); ++i) {
                if (pending_[i].value("id").toInt() == id) {
                    answer = pending_.takeAt(i);
                    return true;
                }
            }
            return false;
        },
        kAnswer_ms);
    // An error answer carries no "result", so it also yields an empty object.
    return answer.value("result").toObject();
}

bool DevToolsBrowser::WaitForLoad(const QString& loader, int timeout_ms) {
    return WaitUntil(
        [&] {
            Read();
            // Every message looked at is removed, including load events of other loaders and
            // answers that no Call is waiting for.
            while (!pending_.isEmpty()) {
                const QJsonObject message = pending_.takeFirst();
                if (message.value("params").toObject().value("loaderId") == loader)
                    return true;
            }
            return false;
        },
        timeout_ms);
}

bool DevToolsBrowser::Open(const QString& url) {
    const QJsonObject navigated = Call(QStringLiteral("Page.navigate"), {{"url", url}});
    // An errorText in the answer means the navigation itself failed, so no load is waited for.
    if (navigated.isEmpty() || navigated.contains("errorText"))
        return false;
    // The load of this navigation, not the end of one the page started before.
    return WaitForLoad(navigated.value("loaderId").toString(), kAnswer_ms);
}

QJsonValue DevToolsBrowser::Evaluate(const QString& expression) {
    const QJsonObject result =
        Call(QStringLiteral("Runtime.evaluate"),
             {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
    // An exception thrown in the page, or no answer at all, gives Null.
    if (result.isEmpty() || result.contains("exceptionDetails"))
        return QJsonValue::Null;
    return result.value("result").toObject().value("value");
}

void DevToolsBrowser::PressKey(const QString& key, int keyCode, const QString& text) {
    // The key name is also used as the code, and the same key code fills both the Windows and the
    // native field.
    QJsonObject event{{"type", "keyDown"},
                      {"key", key},
                      {"code", key},
                      {"windowsVirtualKeyCode", keyCode},
                      {"nativeVirtualKeyCode", keyCode}};
    if (!text.isEmpty())
        event.insert("text", text);
    Call(QStringLiteral("Input.dispatchKeyEvent"), event);
    // The keyUp event is the same event without text.
    event.insert("type", "keyUp");
    event.remove("text");
    Call(QStringLiteral("Input.dispatchKeyEvent"), event);
}

QImage DevToolsBrowser::Screenshot(const QRect& area) {
    // The clip is taken at scale 1; the answer's base64 data is decoded as PNG, and an empty
    // answer gives a null image.
    const QJsonObject shot = Call(QStringLiteral("Page.captureScreenshot"),
                                  {{"format", "png"},
                                   {"clip", QJsonObject{{"x", area.x()},
                                                        {"y", area.y()},
                                                        {"width", area.width()},
                                                        {"height", area.height()},
                                                        {"scale", 1}}}});
    return QImage::fromData(QByteArray::fromBase64(shot.value("data").toString().toLatin1()),
                            "PNG");
}

} // namespace ovtest
