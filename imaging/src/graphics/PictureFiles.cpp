// Loading and saving picture files: kept apart from the other picture operations because
// only these need the codecs.
#include "graphics/PictureOps.h"

#include "codecs/Codecs.h"
#include "graphics/BitmapGraphic.h"
#include "graphics/FileIO.h"
#include "graphics/IconGraphic.h"
#include "graphics/JpegGraphic.h"
#include "graphics/MetafileGraphic.h"
#include "core/OvErrors.h"
#include "metafile/Metafile.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <variant>

namespace ov {

namespace {

// The text after the last dot of the file name part, without the dot ("" when there is none).
std::string ExtensionOf(const std::string& path) {
    // Only '/' separates directories, so a dot in a directory name is not taken: for
    // "pics.v1/photo" the dot is at 4, the name starts at 8, and the result is "".
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
        return std::string();
    return path.substr(dot + 1);
}

// Each char goes through unsigned char before tolower, so bytes above 127 are valid arguments.
std::string AsciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

enum class FileKind { Unknown, Bitmap, Jpeg, Icon, Metafile };

FileKind KindOfExtension(const std::string& extension) {
    // Matching ignores case: "JPEG" and "Jpg" both give Jpeg.
    const std::string ext = AsciiLower(extension);
    if (ext == "bmp")
        return FileKind::Bitmap;
    if (ext == "jpg" || ext == "jpeg")
        return FileKind::Jpeg;
    if (ext == "ico")
        return FileKind::Icon;
    if (ext == "wmf" || ext == "emf")
        return FileKind::Metafile;
    return FileKind::Unknown;
}

} // namespace

GraphicPtr LoadGraphicFile(const std::string& path) {
    const std::string extension = ExtensionOf(path);
    const FileKind kind = KindOfExtension(extension);
    // An unknown extension is rejected before any file is opened, so for example ".png" never
    // causes a read.
    if (kind == FileKind::Unknown)
        throw EPictureFile("Unknown picture file extension (." + extension + ")");

    // A read failure throws EPictureFile here, before any graphic is built.
    QByteArray file = ReadWholeFile(path);
    switch (kind) {
    case FileKind::Bitmap:
        // ReadBmp returns one of several pixel forms; whichever one it holds is moved into the
        // BitmapGraphic constructor for that type.
        return std::visit(
            [](auto&& pixels) -> GraphicPtr {
                return std::make_shared<BitmapGraphic>(std::move(pixels));
            },
            ReadBmp(file));
    case FileKind::Jpeg:
        return std::make_shared<JpegGraphic>(std::move(file));
    case FileKind::Icon:
        return std::make_shared<IconGraphic>(std::move(file));
    case FileKind::Metafile:
        // The metafile is parsed from the bytes here, and a parse failure throws before a graphic
        // is made.
        return std::make_shared<MetafileGraphic>(Metafile::Parse(file));
    case FileKind::Unknown:
        break;
    }
    throw EPictureFile("Unknown picture file extension (." + extension + ")");
}

SavedPicture SavePicture(const PictureHolder& picture, const std::string& path,
                         std::int32_t saveType, std::int32_t quality) {
    // An empty holder gives a null image; an opaque bitmap or decoded JPEG comes back shared
    // rather than copied.
    const QImage image = RenderPicture(picture);
    SavedPicture saved;
    // Only the low byte selects the format: saveType 0x100 has low byte 0, so it writes a bitmap.
    saved.jpeg = (saveType & 0xFF) != 0;
    if (!saved.jpeg)
        saved.file = EncodeBmp24(image);
    else if (!image.isNull())
        // Nothing is compressed from a picture without pixels: the file stays empty.
        saved.file = EncodeJpeg(image, quality & 0xFF);
    // The file is written even when it is empty; if writing fails, this throws and the old file
    // stays in place.
    WriteFileReplacing(path, saved.file);
    return saved;
}

} // namespace ov
