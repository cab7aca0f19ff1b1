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
    QString portLine;   // the whole PORT command (active mode)
    QString remoteName; // the name STOR asks the server to store
    bool passive = false; // the program connects to the server for the data (EPSV, PASV)
    bool encrypt = false; // the dialogue and the data in TLS (AUTH TLS, PBSZ 0, PROT P)
};

// Steps of the dialogue: the index of the reply that is awaited.
enum FtpStep : int {
    ftpAwaitGreeting = 0, // 220 releases USER
    ftpAwaitUserOk = 1,   // 331 releases PASS; 230 (no password needed) releases TYPE I
    ftpAwaitLoggedIn = 2, // 230 releases TYPE I
    ftpAwaitTypeOk = 3,   // 200 releases PORT
    ftpAwaitPortOk = 4,   // 200 releases STOR
    ftpTransfer = 5,      // after STOR: 150 (or 125) starts the data, 226 ends the upload
    ftpAwaitExtendedPassive = 6, // 229 gives the data port; a refusal releases PASV
    ftpAwaitPassive = 7,         // 227 gives the data port
    ftpAwaitTls = 8,             // 234: the connection goes on in TLS, then USER
    ftpAwaitBufferSizeOk = 9,    // 200 releases PROT P
    ftpAwaitProtectionOk = 10,   // 200 releases TYPE I
};

struct FtpAction {
    enum Kind {
        Send,      // send `line` + CR LF on the control connection and go on at `nextStep`
        StartTls,  // the server is ready for TLS on the control connection; then FtpLoginAction
        ConnectData, // connect to `dataPort` of the server for the data, and send `line` (STOR)
        StartData, // the server is ready for the data: send the picture on the data connection
        Complete,  // the server has the whole file
        Fail,      // a refusal or an error reply: the upload ends here
        Ignore,    // nothing to do (a continuation line, an informational reply)
    };
    Kind kind = Ignore;
    QString line;
    int nextStep = 0;
    int dataPort = 0;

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

// The first command of the login: USER, awaiting its reply.
FtpAction FtpLoginAction(const FtpScript& script);

// The port of a 229 reply "229 text (|||port|)" (any delimiter in place of "|"), or of a 227
// reply "227 text (h1,h2,h3,h4,p1,p2)"; 0 when the reply names none. The host that 227 names
// is not taken: the data go to the server of the control connection.
int FtpPassivePort(const QByteArray& reply);

// The PORT command for a data port on the given dotted IPv4 address.
QString FtpPortLine(const QString& dottedAddress, int dataPort);

} // namespace ov
