#include "publishing/FtpDialogue.h"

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

} // namespace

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
