#include "CaptionColor.h"

#include <QColor>

namespace ovshell {

namespace {

QString hexComponent(std::int32_t value) {
    // A negative value shows its 32-bit pattern, as a hexadecimal dump of the number would.
    return QString::number(static_cast<std::uint32_t>(value), 16).toUpper().rightJustified(2, '0');
}

QString complaintFor(std::int32_t value) {
    // A value that is not negative is written with a leading blank, where its sign would go.
    return QStringLiteral(
               "Assertion Falure:\rColorComponentValue < 0 or > 255.  Invalid value of:") +
           (value >= 0 ? QStringLiteral(" ") : QString()) + QString::number(value);
}

} // namespace

CaptionColorTexts CaptionColorFromDialog(DialogColor c) {
    CaptionColorTexts out;
    const std::int32_t components[] = {c & 255, (c >> 8) & 255, c / 65536};
    for (const std::int32_t value : components) {
        if (value < 0 || value > 255)
            out.complaints << complaintFor(value);
        out.captionColor += hexComponent(value);
    }
    return out;
}

DialogColor DialogColorFromQColor(const QColor& color) {
    if (!color.isValid())
        return 0;
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

QColor QColorFromDialogColor(DialogColor c) {
    return QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255);
}

} // namespace ovshell
