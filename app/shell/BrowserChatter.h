#pragma once

namespace ovshell {

// Keeps the embedded browser's routine chatter off standard error: its pages' console output
// below the error level (category "js"), its start-up report (qt.webenginecontext) and the
// notes it prints when it runs as root or without a GPU (drawing offscreen). Every other message,
// and the browser's errors, pass as before; QT_LOGGING_RULES can turn the categories back on.
// Call once, before the application object is made.
void SilenceBrowserChatter();

} // namespace ovshell
