#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class QColor;

namespace ovshell {

// A colour as the colour dialog hands it over: red in the low byte, green in the middle byte,
// blue in the high byte (0x00BBGGRR). A cancelled dialog gives 0, which is black.
using DialogColor = std::int32_t;

// What one choice of caption colour gives: the colour string the caption is drawn in.
struct CaptionColorTexts {
    QString captionColor;   // RRGGBB, upper-case hexadecimal (stored as txtCaptionColor)
    QStringList complaints; // a message-box text for each component outside 0..255
};

// A component outside 0..255 (only blue can be, for a value beyond 24 bits) is complained
// about and then written as it is, in as many hexadecimal digits as it takes.
CaptionColorTexts CaptionColorFromDialog(DialogColor c);

// An invalid QColor is what a cancelled QColorDialog returns: it gives 0, black.
DialogColor DialogColorFromQColor(const QColor& color);
// Only the low 24 bits count.
QColor QColorFromDialogColor(DialogColor c);

} // namespace ovshell
