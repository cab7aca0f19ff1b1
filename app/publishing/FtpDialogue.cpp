#include "publishing/FtpDialogue.h"

#include <cctype>
#include <utility>

namespace ov {

namespace {

FtpAction SendLine(QString line, int nextStep) {
    return {FtpAction::Send, std::move(line), nextStep};
}

bool IsRefusal(const QByteArray& code) {
    return code.size() == 3 && (code[0] == '4' || code[0] == '5');
}

FtpAction ScriptedAction(const QByteArray& reply, int step, const FtpScript& script) {
    const QByteArray code = reply.left(3);
    // A reply line "nnn-..." opens a multi-line reply whose last line repeats the code; either
    // form releases the step.
    switch (step) {
    case ftpAwaitGreeting:
        if (code == "220")
            return SendLine(QStringLiteral("USER ") + script.login, ftpAwaitUserOk);
        break;
    case ftpAwaitUserOk:
        if (code == "331")
            return SendLine(QStringLiteral("PASS ") + script.password, ftpAwaitLoggedIn);
        if (code == "230")
            return SendLine(QStringLiteral("TYPE I"), ftpAwaitTypeOk);
        break;
    case ftpAwaitLoggedIn:
        if (code == "230")
            return SendLine(QStringLiteral("TYPE I"), ftpAwaitTypeOk);
        break;
    case ftpAwaitTypeOk:
        if (code == "200")
            return SendLine(script.portLine, ftpAwaitPortOk);
        break;
    case ftpAwaitPortOk:
        if (code == "200")
            return SendLine(QStringLiteral("STOR ") + script.remoteName, ftpTransfer);
        break;
    case ftpTransfer:
        // 125 instead of 150 when the server had opened the data connection already.
        if (code == "150" || code == "125")
            return {FtpAction::StartData, {}, ftpTransfer};
        if (code == "226")
            return {FtpAction::Complete, {}, ftpTransfer};
        break;
    default:
        break;
    }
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
    return line.startsWith(code) && (line.size() == 3 || line[3] == ' ');
}

} // namespace

QList<QByteArray> FtpReplyReader::Take(const QByteArray& bytes) {
    QList<QByteArray> replies;
    if (failed_)
        return replies;
    pending_ += bytes;
    for (;;) {
        const qsizetype end = pending_.indexOf('\n', lineStart_);
        // The length without the line end; an unfinished line may still end in its CR.
        const qsizetype lineEnd = end < 0 ? pending_.size() : end;
        const qsizetype lineLength =
            lineEnd - lineStart_ - (lineEnd > lineStart_ && pending_[lineEnd - 1] == '\r' ? 1 : 0);
        if (lineLength > kMaxLineLength || (end >= 0 && lines_ + 1 > kMaxLines)) {
            failed_ = true;
            pending_.clear();
            return replies;
        }
        if (end < 0)
            return replies;
        ++lines_;
        QByteArray line = pending_.mid(lineStart_, end - lineStart_);
        if (line.endsWith('\r'))
            line.chop(1);
        const bool whole = lines_ == 1 ? !OpensBlock(line) : EndsBlock(pending_.left(3), line);
        if (whole) {
            replies << pending_.left(end + 1);
            pending_.remove(0, end + 1);
            lineStart_ = 0;
            lines_ = 0;
        } else {
            lineStart_ = end + 1;
        }
    }
}

void FtpReplyReader::Clear() {
    pending_.clear();
    lineStart_ = 0;
    lines_ = 0;
    failed_ = false;
}

FtpAction NextFtpAction(const QByteArray& reply, int step, const FtpScript& script) {
    FtpAction action = ScriptedAction(reply, step, script);
    // A line break inside a field would let it send commands of its own.
    if (action.kind == FtpAction::Send &&
        (action.line.contains(QLatin1Char('\r')) || action.line.contains(QLatin1Char('\n'))))
        return {FtpAction::Fail, {}, step};
    return action;
}

QString FtpPortLine(const QString& dottedAddress, int dataPort) {
    QString address = dottedAddress;
    address.replace(QLatin1Char('.'), QLatin1Char(','));
    return QStringLiteral("PORT %1,%2,%3").arg(address).arg(dataPort / 256).arg(dataPort % 256);
}

} // namespace ov
