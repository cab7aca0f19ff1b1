#pragma once

// The one place where DrawText flags become Qt text flags.

#include <cstdint>

namespace ov {

struct QtTextFormat {
    int flags = 0;            // Qt::AlignmentFlag | Qt::TextFlag
    bool measureOnly = false; // DT_CALCRECT: compute the rectangle, draw nothing
    bool clip = true;         // without DT_NOCLIP nothing is drawn outside the box
};

// Horizontal: left, DT_CENTER, DT_RIGHT (centre wins when both are set). Vertical: DT_VCENTER
// and DT_BOTTOM count only with DT_SINGLELINE (centre wins when both are set); text of several
// lines always starts at the top. DT_SINGLELINE keeps line breaks from breaking,
// DT_WORDBREAK breaks lines between words at the box's right edge, DT_EXPANDTABS expands
// tabs, and unless DT_NOPREFIX an ampersand underlines the character after it ("&&" shows one
// ampersand). Flags without an equivalent here (ellipses, right-to-left reading, tab stops,
// external leading) are ignored.
QtTextFormat MapDrawTextFormat(std::int32_t format);

} // namespace ov
