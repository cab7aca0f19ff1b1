#pragma once

// The scripted FTP dialogue of the picture upload: each awaited reply code releases the next
// command. A pure function of the reply and the step, so that the whole script can be checked as
// a table.

#include <QByteArray>
#include <QList>
#include <QString>

namespace ov {

// What the dialogue needs to know to write its commands.
struct FtpScript {
    QString login;      // sent with USER, untrimmed
    QString password;   // sent with PASS, untrimmed
    QString portLine;   // the whole PORT command
    QString remoteName; // the name STOR asks the server to store
};

// Steps of the dialogue: the index of the reply that is awaited.
enum FtpStep : int {
    ftpAwaitGreeting = 0, // 220 releases USER
    ftpAwaitUserOk = 1,   // 331 releases PASS; 230 (no password needed) releases TYPE I
    ftpAwaitLoggedIn = 2, // 230 releases TYPE I
    ftpAwaitTypeOk = 3,   // 200 releases PORT
    ftpAwaitPortOk = 4,   // 200 releases STOR
    ftpTransfer = 5,      // after STOR: 150 (or 125) starts the data, 226 ends the upload
};

struct FtpAction {
    enum Kind {
        Send,      // send `line` + CR LF on the control connection and go on at `nextStep`
        StartData, // the server is ready for the data: send the picture on the data connection
        Complete,  // the server has the whole file
        Fail,      // a refusal or an error reply: the upload ends here
        Ignore,    // nothing to do (a continuation line, an informational reply)
    };
    Kind kind = Ignore;
    QString line;
    int nextStep = 0;

    friend bool operator==(const FtpAction&, const FtpAction&) = default;
};

// Cuts the bytes of the control connection into whole replies: a reply "nnn text" is one line; one
// that opens with "nnn-" goes on to the line that starts with the same code and a blank. Bytes
// may come in any pieces: a reply split over many reads comes out once it is whole, and several
// replies in one read come out one by one, in order.
class FtpReplyReader {
public:
    static constexpr qsizetype kMaxLineLength = 8 * 1024;
    static constexpr int kMaxLines = 200;

    // Takes the next bytes and returns the replies that they complete. A line longer than
    // kMaxLineLength or a reply of more than kMaxLines lines makes the reader fail: it returns
    // nothing more until it is cleared.
    QList<QByteArray> Take(const QByteArray& bytes);
    bool Failed() const { return failed_; }
    void Clear();

private:
    QByteArray pending_; // the bytes of the reply under way
    qsizetype lineStart_ = 0; // where its unfinished line starts in pending_
    int lines_ = 0;           // its whole lines so far
    bool failed_ = false;
};

// The reply's code is its first three characters. Any 4xx or 5xx reply that is not awaited, 530 among them, fails the upload, and
// so does a command that would hold a line break.
FtpAction NextFtpAction(const QByteArray& reply, int step, const FtpScript& script);

// The PORT command for a data port on the given dotted IPv4 address.
QString FtpPortLine(const QString& dottedAddress, int dataPort);

} // namespace ov
