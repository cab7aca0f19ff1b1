/*
 * Installs filter rules that turn off the browser's page-console output below error and its
 * context reports, plus a message handler that drops three known start-up notes. Every other
 * message goes on to the handler it replaced.
 */
#include "BrowserChatter.h"

#include <QLoggingCategory>
#include <QString>

#include <array>

namespace ovshell {

namespace {

// What the embedded browser says without a category when it starts as root or without a GPU.
constexpr std::array<const char*, 3> kStartNotes{
    "Sandboxing disabled by user.",
    "WebEngineContext used before QtWebEngineCore::initialize() or OpenGL context creation "
    "failed.",
    "No suitable graphics backend found",
};

QtMessageHandler previousHandler = nullptr;

void DropStartNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Only info and warning messages in the "default" category are checked, and the text is
    // trimmed before an exact match.
    if ((type == QtInfoMsg || type == QtWarningMsg) && qstrcmp(context.category, "default") == 0)
        for (const char* note : kStartNotes)
            if (message.trimmed() == QLatin1String(note))
                return;
    previousHandler(type, context, message);
}

} // namespace

void SilenceBrowserChatter() {
    QLoggingCategory::setFilterRules(QStringLiteral("js.debug=false\n"
                                                    "js.info=false\n"
                                                    "js.warning=false\n"
                                                    "qt.webenginecontext.info=false\n"
                                                    "qt.webenginecontext.debug=false"));
    // The replaced handler is kept so DropStartNotes can hand on every message it does not drop.
    previousHandler = qInstallMessageHandler(DropStartNotes);
}

} // namespace ovshell
