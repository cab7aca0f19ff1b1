#pragma once

#include <QByteArray>
#include <QString>

namespace ov {

// The welcome message is HTML typed by the user and kept as plain text; its side file is Rich
// Text Format so that word processors open it. Only the text travels, not the formatting.

// Plain text as an RTF document in white Arial: "\", "{" and "}" escaped, characters 128 to 255
// as \'xx, others beyond 7 bits as \uN?, line breaks as \par.
QByteArray RtfFromPlainText(const QString& text);

// The plain text of an RTF document: groups of fonts, colours, styles, document information and
// every "\*" destination are skipped, as are control words that carry no text; \par and \line
// give a line break, \tab a tab, \'xx a Windows-1252 character, \uN a UTF-16 unit (its fallback
// skipped). Bytes that do not start with "{\rtf" are taken as plain 8-bit text.
QString PlainTextFromRtf(const QByteArray& rtf);

} // namespace ov
