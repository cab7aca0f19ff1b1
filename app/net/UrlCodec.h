#pragma once

// Small text functions shared by the web server and the sharing actions: the lookup of a named
// value in "name=value&name=value" text (a query, a form body, or a cookie header rewritten into
// that shape), and the program's 22-character percent codec. Texts are 8-bit: one byte per
// character, so QByteArray is the natural carrier; QString overloads serve the window's texts.

#include <QByteArray>
#include <QString>

namespace ov {

// The value of the last pair whose name equals `name`, ignoring case; empty when there is none.
// A leading "?" and then a leading "&" are skipped; the lookup stops at the first empty pair and
// reads at most 1000 pairs. Values are returned as they stand (no decoding of any kind).
QByteArray GetParameter(const QByteArray& text, const QByteArray& name);

// Whether the text holds a pair named exactly `name` (letter case counts). Used to decide
// whether a request carries a parameter at all before its value is looked up.
bool HasParameterNamed(const QByteArray& text, const QByteArray& name);

// Each character of the 22-character table (space, quote, # $ % & ' ( ) + , / < > = ? . ! : ;,
// line feed, carriage return) becomes its upper-case escape; all others pass unchanged.
QByteArray URLEncode(const QByteArray& text);
QString URLEncode(const QString& text);

// The inverse: each upper-case escape of the table becomes its character, in one left-to-right
// pass, so a decoded "%" never starts a further escape ("%252F" gives "%2F"). Other escapes,
// lower-case ones included, stay as they are.
QByteArray URLDecode(const QByteArray& text);
QString URLDecode(const QString& text);

// A value as a browser posts it in a form body: "+" is a space and every %HH (either letter
// case) is the byte HH. Malformed escapes stay as they are.
QByteArray FormDecode(const QByteArray& text);

} // namespace ov
