/*
 * Turns a DrawText-style flag word into Qt alignment and text flags. It also sets two switches
 * that Qt flags cannot carry: whether only the rectangle is measured, and whether output is
 * clipped to the box.
 */
#include "graphics/TextFormat.h"

#include "graphics/PictureOps.h"

#include <Qt>

namespace ov {

QtTextFormat MapDrawTextFormat(std::int32_t format) {
    const auto has = [format](std::int32_t flag) { return (format & flag) != 0; };
    QtTextFormat result;

    // Example: DT_CENTER | DT_SINGLELINE | DT_VCENTER gives AlignHCenter | TextSingleLine |
    // AlignVCenter | TextShowMnemonic, and clip stays true.
    if (has(DT_CENTER))
        result.flags |= Qt::AlignHCenter;
    else if (has(DT_RIGHT))
        result.flags |= Qt::AlignRight;
    else
        result.flags |= Qt::AlignLeft;

    if (has(DT_SINGLELINE)) {
        result.flags |= Qt::TextSingleLine;
        if (has(DT_VCENTER))
            result.flags |= Qt::AlignVCenter;
        else if (has(DT_BOTTOM))
            result.flags |= Qt::AlignBottom;
        else
            result.flags |= Qt::AlignTop;
    } else {
        result.flags |= Qt::AlignTop;
        if (has(DT_WORDBREAK))
            result.flags |= Qt::TextWordWrap;
    }

    if (has(DT_EXPANDTABS))
        result.flags |= Qt::TextExpandTabs;
    if (!has(DT_NOPREFIX))
        result.flags |= Qt::TextShowMnemonic;
    if (has(DT_NOCLIP)) {
        result.flags |= Qt::TextDontClip;
        result.clip = false;
    }
    result.measureOnly = has(DT_CALCRECT);
    return result;
}

} // namespace ov
