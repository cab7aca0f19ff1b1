/*
 * A pure FTP upload state machine. FtpReplyReader cuts control-connection bytes, arriving in any
 * pieces, into whole single-line or multi-line replies and fails on over-long lines or replies.
 * NextFtpAction maps a whole reply and the awaited step to a command to send, or an action for the
 * caller, plus the next step. An unexpected 4xx or 5xx reply fails the upload; any other
 * unexpected reply is ignored and keeps the step. Helpers parse the passive data port and build
 * the active PORT line.
 */
#include "publishing/FtpDialogue.h"

#include <QRegularExpression>

#include <cctype>
#include <utility>

namespace ov {

namespace {

FtpAction SendLine(QString line, int nextStep) {
    return {FtpAction::Send, std::move(line), nextStep};
}

// A reply shorter than three characters never counts as a refusal, so it is ignored.
bool IsRefusal(const QByteArray& code) {
    return code.size() == 3 && (code[0] == '4' || code[0] == '5');
}

// A 229 or 227 reply that names no usable port fails the upload instead of connecting.
FtpAction SendData(const FtpScript& script, const QByteArray& reply) {
    const int port = FtpPassivePort(reply);
    if (port == 0)
        return {FtpAction::Fail, {}, ftpTransfer};
    // STOR rides with ConnectData, so the caller sends it after starting the data connection.
    return {FtpAction::ConnectData, QStringLiteral("STOR ") + script.remoteName, ftpTransfer,
            port};
}

FtpAction AfterLogin(const FtpScript& script) {
    return script.encrypt ? SendLine(QStringLiteral("PBSZ 0"), ftpAwaitBufferSizeOk)
                          : SendLine(QStringLiteral("TYPE I"), ftpAwaitTypeOk);
}

FtpAction ScriptedAction(const QByteArray& reply, int step, const FtpScript& script) {
    const QByteArray code = reply.left(3);
    switch (step) {
    case ftpAwaitGreeting:
        if (code == "220")
            return script.encrypt ? SendLine(QStringLiteral("AUTH TLS"), ftpAwaitTls)
                                  : FtpLoginAction(script);
        break;
    case ftpAwaitTls:
        // The step stays at ftpAwaitTls; USER is sent by the caller once TLS is up, and that moves
        // the step on.
        if (code == "234")
            return {FtpAction::StartTls, {}, ftpAwaitTls};
        break;
    case ftpAwaitUserOk:
        if (code == "331")
            return SendLine(QStringLiteral("PASS ") + script.password, ftpAwaitLoggedIn);
        // A 230 here means the server logged the user in without asking for a password.
        if (code == "230")
            return AfterLogin(script);
        break;
    case ftpAwaitLoggedIn:
        if (code == "230")
            return AfterLogin(script);
        break;
    case ftpAwaitBufferSizeOk:
        if (code == "200")
            return SendLine(QStringLiteral("PROT P"), ftpAwaitProtectionOk);
        break;
    case ftpAwaitProtectionOk:
        if (code == "200")
            return SendLine(QStringLiteral("TYPE I"), ftpAwaitTypeOk);
        break;
    case ftpAwaitTypeOk:
        // Passive mode tries EPSV first; active mode sends script.portLine, which must be filled
        // in before this reply arrives.
        if (code == "200")
            return script.passive ? SendLine(QStringLiteral("EPSV"), ftpAwaitExtendedPassive)
                                  : SendLine(script.portLine, ftpAwaitPortOk);
        break;
    case ftpAwaitPortOk:
        if (code == "200")
            return SendLine(QStringLiteral("STOR ") + script.remoteName, ftpTransfer);
        break;
    case ftpAwaitExtendedPassive:
        if (code == "229")
            return SendData(script, reply);
        // A server that does not know EPSV (500, 502) or will not use it may still know PASV.
        if (code.startsWith('5'))
            return SendLine(QStringLiteral("PASV"), ftpAwaitPassive);
        break;
    case ftpAwaitPassive:
        if (code == "227")
            return SendData(script, reply);
        break;
    case ftpTransfer:
        // 125 instead of 150 when the server had opened the data connection already.
        if (code == "150" || code == "125")
            return {FtpAction::StartData, {}, ftpTransfer};
        // 226 only reports Complete; whether the whole file was sent is for the caller to judge.
        if (code == "226")
            return {FtpAction::Complete, {}, ftpTransfer};
        break;
    default:
        break;
    }
    // Any reply not matched above lands here with its step unchanged.
    if (IsRefusal(code))
        return {FtpAction::Fail, {}, step};
    return {FtpAction::Ignore, {}, step};
}

bool IsCode(const QByteArray& text) {
    return text.size() >= 3 && std::isdigit(static_cast<unsigned char>(text[0])) &&
           std::isdigit(static_cast<unsigned char>(text[1])) &&
           std::isdigit(static_cast<unsigned char>(text[2]));
}

// "nnn-" opens a reply of several lines; any other line is a reply of its own.
bool OpensBlock(const QByteArray& line) {
    return IsCode(line) && line.size() > 3 && line[3] == '-';
}

// The last line of a block repeats its code, followed by a blank or by nothing.
bool EndsBlock(const QByteArray& code, const QByteArray& line) {
    // startsWith guarantees at least three bytes, so line[3] is read only when a fourth byte
    // exists. Example with code "211": "211" and "211 End" end the block, while "2110" and
    // "211-more" do not.
    return line.startsWith(code) && (line.size() == 3 || line[3] == ' ');
}

} // namespace

QList<QByteArray> FtpReplyReader::Take(const QByteArray& bytes) {
    QList<QByteArray> replies;
    // After a failure, every input is dropped until Clear.
    if (failed_)
        return replies;
    pending_ += bytes;
    for (;;) {
        // The search starts at lineStart_, so the finished lines of an open block are not scanned
        // again.
        const qsizetype end = pending_.indexOf('\n', lineStart_);
        // The length without the line end; an unfinished line may still end in its CR.
        const qsizetype lineEnd = end < 0 ? pending_.size() : end;
        const qsizetype lineLength =
            lineEnd - lineStart_ - (lineEnd > lineStart_ && pending_[lineEnd - 1] == '\r' ? 1 : 0);
        // The length check also applies to a line still missing its LF, so an endless line fails
        // once it passes kMaxLineLength. The count check fails on the 201st finished line of one
        // reply.
        if (lineLength > kMaxLineLength || (end >= 0 && lines_ + 1 > kMaxLines)) {
            failed_ = true;
            pending_.clear();
            return replies;
        }
        // Without an LF, the bytes wait for the next call.
        if (end < 0)
            return replies;
        ++lines_;
        QByteArray line = pending_.mid(lineStart_, end - lineStart_);
        if (line.endsWith('\r'))
            line.chop(1);
        // The first line decides: unless it opens a block, it is a reply on its own. Later lines
        // close the block when they begin with the first line's three bytes followed by a blank or
        // nothing.
        const bool whole = lines_ == 1 ? !OpensBlock(line) : EndsBlock(pending_.left(3), line);
        if (whole) {
            // Each reply keeps its line ends, and for a block every line.
            replies << pending_.left(end + 1);
            pending_.remove(0, end + 1);
            lineStart_ = 0;
            lines_ = 0;
        } else {
            lineStart_ = end + 1;
        }
    }
}

// Clearing also lifts a failure, so the reader can be used again.
void FtpReplyReader::Clear() {
    pending_.clear();
    lineStart_ = 0;
    lines_ = 0;
    failed_ = false;
}

FtpAction NextFtpAction(const QByteArray& reply, int step, const FtpScript& script) {
    FtpAction action = ScriptedAction(reply, step, script);
    // A line break inside a field would let it send commands of its own.
    if ((action.kind == FtpAction::Send || action.kind == FtpAction::ConnectData) &&
        (action.line.contains(QLatin1Char('\r')) || action.line.contains(QLatin1Char('\n'))))
        return {FtpAction::Fail, {}, step};
    return action;
}

FtpAction FtpLoginAction(const FtpScript& script) {
    return SendLine(QStringLiteral("USER ") + script.login, ftpAwaitUserOk);
}

int FtpPassivePort(const QByteArray& reply) {
    const QByteArray firstLine = reply.left(reply.indexOf('\n'));
    if (reply.startsWith("229")) {
        // The pattern is "(", one delimiter repeated three times, 1 to 5 digits, the delimiter,
        // then ")". Example: "229 Entering (|||6446|)" gives 6446, and a port above 65535 gives 0.
        static const QRegularExpression extended(QStringLiteral(R"(\((.)\1\1(\d{1,5})\1\))"));
        const QRegularExpressionMatch m = extended.match(QString::fromLatin1(firstLine));
        const int port = m.hasMatch() ? m.captured(2).toInt() : 0;
        return port <= 65535 ? port : 0;
    }
    if (reply.startsWith("227")) {
        static const QRegularExpression passive(
            QStringLiteral(R"((\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}))"));
        // Example: "227 Entering (10,0,0,1,19,137)" gives 19*256+137 = 5001. A port byte above 255
        // gives 0.
        const QRegularExpressionMatch m = passive.match(QString::fromLatin1(firstLine.mid(3)));
        if (!m.hasMatch())
            return 0;
        const int high = m.captured(5).toInt();
        const int low = m.captured(6).toInt();
        return high <= 255 && low <= 255 ? high * 256 + low : 0;
    }
    return 0;
}

QString FtpPortLine(const QString& dottedAddress, int dataPort) {
    QString address = dottedAddress;
    address.replace(QLatin1Char('.'), QLatin1Char(','));
    return QStringLiteral("PORT %1,%2,%3").arg(address).arg(dataPort / 256).arg(dataPort % 256);
}

} // namespace ov
