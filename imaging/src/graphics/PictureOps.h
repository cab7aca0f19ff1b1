#pragma once

// The picture operations of the picture object: load by extension, rescale, save, burn the
// text layer in, and where a picture goes inside a control.

#include "graphics/ColorString.h"
#include "graphics/Graphic.h"

#include <cstdint>
#include <string>

namespace ov {

// DrawText flags keep the platform's numeric values.
enum DrawTextFlag : std::int32_t {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_TABSTOP = 0x80,
    DT_NOCLIP = 0x100,
    DT_EXTERNALLEADING = 0x200,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_INTERNAL = 0x1000,
    DT_EDITCONTROL = 0x2000,
    DT_PATH_ELLIPSIS = 0x4000,
    DT_END_ELLIPSIS = 0x8000,
    DT_MODIFYSTRING = 0x10000,
    DT_RTLREADING = 0x20000,
    DT_WORD_ELLIPSIS = 0x40000,
};

// Reads a file into a new graphic of the kind its extension names (bmp, jpg/jpeg, ico,
// wmf/emf, any case). Throws EPictureFile("Unknown picture file extension (.png)") and the
// like; the caller's picture is untouched on failure.
GraphicPtr LoadGraphicFile(const std::string& path);

// A device bitmap graphic over an image (kept as QImage::Format_RGB32).
GraphicPtr MakeBitmapGraphic(QImage image);

// The picture drawn at 0, 0 into a new 24-bit-colour image of its size (null image when
// the holder is empty). JPEG pictures are decoded once and keep the decoded bitmap. An opaque
// bitmap or a decoded JPEG image is handed out shared, without copying; pixels that a graphic
// leaves out (transparency) are white, as in a fresh bitmap.
QImage RenderPicture(const PictureHolder& picture);

// Replaces the picture by a bitmap of dest's size holding src's region of the old picture,
// nearest-neighbour. The rectangles are used as they stand: a dest whose left or top is not 0
// places the copy off the origin and cuts it at the bitmap's edge; pixels that nothing is copied
// to are white. A bitmap keeps its transparency flag. Throws ENoGraphic("No graphic to
// resize!") when empty; on any later failure the picture is emptied and the failure rethrown.
void ResizePicture(PictureHolder& picture, const Rect& src, const Rect& dest);

// Writes the picture to path: a 24-bit bitmap file when the low 8 bits of saveType are 0,
// else a JPEG at the low 8 bits of quality. The file is written to a temporary file beside
// path and renamed into place. An empty picture saved as JPEG gives an empty file.
struct SavedPicture {
    QByteArray file; // the bytes written, shared with the encoder's output (not copied)
    bool jpeg = false;
};
SavedPicture SavePicture(const PictureHolder& picture, const std::string& path,
                         std::int32_t saveType, std::int32_t quality);

struct FontSpec {
    std::string name = "MS Sans Serif";
    double size = 8.0; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::int16_t charset = 1; // DEFAULT_CHARSET
    Color color = kWindowTextColor;
    bool operator==(const FontSpec&) const = default;
};

struct TextLayer {
    std::string text; // 8-bit text, lines broken at CR LF
    Rect box;
    FontSpec font;
    std::int32_t format = 0; // DT_* flags
    Color fillColor = 0;
    bool fill = false;
};

// Burns the text layer into the picture (the picture becomes a device bitmap); layer.box is
// where the text goes. With DT_CALCRECT only measures, with the layer's own font: box keeps
// layer.box's left and top and gets the text's width and height; the picture is untouched.
// Throws ENoGraphic("No graphic to add text to!") for an empty picture, and a clear EOvError
// when the host has no QGuiApplication (text needs fonts; the picture is then untouched);
// after a later failure the picture is empty. Fonts: sizes in points at 96 dots per inch, the
// default face and unknown faces drawn in DejaVu Sans.
void DrawTextLayer(PictureHolder& picture, const TextLayer& layer, Rect& box);

struct PlacementFlags {
    bool center = false;
    bool stretchExpand = false;
    bool stretchShrink = false;
    bool fixedAspect = true;
};

// Where a graphic of gw × gh goes inside a control of w × h (halves round to even); an empty
// graphic (gw or gh 0) gives 0, 0, 0, 0.
Rect PlacementRect(int gw, int gh, int w, int h, const PlacementFlags& flags);

} // namespace ov
