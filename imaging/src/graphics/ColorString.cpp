/*
 * Parses hexadecimal colour text into a Color and turns a Color into a QColor. The parsed digits
 * are reordered so that red lands in the lowest byte, which ResolveColor reads back; a Color with
 * the system flag set instead picks a colour from the application palette.
 */
#include "graphics/ColorString.h"

#include "core/OvErrors.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace ov {

namespace {

bool isTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

} // namespace

Color ColorStringToColor(std::string_view text) {
    // Bytes up to the space, control characters included, are stripped from both ends; one left
    // between digits still throws.
    while (!text.empty() && isTrimmed(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back()))
        text.remove_suffix(1);

    std::uint32_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            n += static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            n += static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            n += static_cast<std::uint32_t>(c - 'A' + 10);
        else
            throw EInvalidColorString();
        // The shift only comes between digits; text longer than eight digits keeps just the last
        // eight, since earlier ones shift out of 32 bits.
        if (i + 1 < text.size())
            n <<= 4;
    }
    // The text reads RRGGBB; the colour value keeps red in its lowest byte.
    const std::uint32_t r = (n >> 16) & 0xFF;
    const std::uint32_t g = (n >> 8) & 0xFF;
    const std::uint32_t b = n & 0xFF;
    return r | (g << 8) | (b << 16);
}

QColor ResolveColor(Color color) {
    if (color & kSystemColorFlag) {
        // Without an application instance, a default palette supplies the colours.
        const QPalette palette = QGuiApplication::instance() ? QGuiApplication::palette() : QPalette();
        switch (color & 0xFF) {
        case 5: // window
            return palette.color(QPalette::Base);
        case 8: // window text
            return palette.color(QPalette::Text);
        case 15: // button face
            return palette.color(QPalette::Button);
        case 18: // button text
            return palette.color(QPalette::ButtonText);
        default:
            return palette.color(QPalette::Window);
        }
    }
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

} // namespace ov
