#pragma once

// Debian's Chromium, headless, driven through its DevTools protocol on a pair of pipes
// (--remote-debugging-pipe): one tab, whose page a test can size, open, question with script,
// type into and photograph while the event loop keeps serving (the server under test runs in
// the test's own thread).

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QRect>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace ovtest {

// Chromium's arguments for a headless run with the profile in `profileFolder` (fresh on first
// use, its cookies kept from one run to the next), no network of its own and a window of the
// given size.
QStringList HeadlessChromiumArguments(const QString& profileFolder, int width, int height);

class DevToolsBrowser {
public:
    // Starts the browser with a fresh profile in `profileFolder` and opens a tab of the given
    // size (CSS pixels); Started() says whether it worked.
    DevToolsBrowser(const QString& profileFolder, int width, int height);
    ~DevToolsBrowser();
    DevToolsBrowser(const DevToolsBrowser&) = delete;
    DevToolsBrowser& operator=(const DevToolsBrowser&) = delete;

    bool Started() const { return !session_.isEmpty(); }
    // Loads `url` in the tab and waits for its load event.
    bool Open(const QString& url);
    // The value of a script expression in the page (a promise is awaited); null on an error.
    QJsonValue Evaluate(const QString& expression);
    // Presses and releases a key ("Enter", "Escape", "Tab") in the focused element; `text` is
    // what the key types ("\r" for Enter), if anything.
    void PressKey(const QString& key, int keyCode, const QString& text = {});
    // What the tab shows in `area` (CSS pixels of the viewport).
    QImage Screenshot(const QRect& area);

private:
    // Sends one command (to the tab unless `toBrowser`) and waits for its answer's "result";
    // empty on an error or when no answer comes.
    QJsonObject Call(const QString& method, const QJsonObject& params = {}, bool toBrowser = false);
    // Reads what the browser has sent; the messages are kept in `pending_`.
    void Read();
    // Waits for the end of the page load `loader`, dropping what came before it.
    bool WaitForLoad(const QString& loader, int timeout_ms);

    pid_t pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    QByteArray received_;
    QList<QJsonObject> pending_;
    int nextId_ = 1;
    QString session_;
};

} // namespace ovtest
