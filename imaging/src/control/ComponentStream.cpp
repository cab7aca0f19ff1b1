/*
 * Saves an ImageWidget's published properties as a component stream and loads them back.
 * StreamWriter appends tag bytes and little-endian numbers to a QByteArray; StreamReader reads
 * them back and throws EOvError through Invalid whenever data runs out. The kProperties table
 * drives both directions: each row gives a name, a value kind, a getter that returns nullopt for a
 * default value, and a prepare function that checks a read value and turns it into a deferred
 * change. Loading reads and checks the whole stream and collects every change before any is
 * applied between beginLoading and endLoading, so a failure part way through leaves the widget as
 * it was.
 */
#include "control/ComponentStream.h"

#include "codecs/Codecs.h"
#include "control/OvImage.h"
#include "graphics/BitmapGraphic.h"
#include "graphics/IconGraphic.h"
#include "graphics/JpegGraphic.h"
#include "graphics/MetafileGraphic.h"
#include "core/OvErrors.h"
#include "metafile/Metafile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ov {

namespace {

constexpr char kSignature[] = "TPF0";
constexpr const char* kClassName = "TOvImage";

// Type tags of the values.
enum ValueTag : std::uint8_t {
    vaNull = 0,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaLString = 12,
};

// The kind decides which tag the writer emits and which tags the reader accepts for a property.
enum class Kind { Flag, Integer, Identifier, Text, Binary };

// Identifiers and texts are both strings.
using Value = std::variant<bool, std::int32_t, std::string, QByteArray>;
using Change = std::function<void(ImageWidget&)>;

class StreamWriter {
public:
    void bytes(const char* data, std::size_t size) { out_.append(data, qsizetype(size)); }
    void byte(std::uint8_t value) { out_.append(char(value)); }
    // Least significant byte first: 0x1234 is written as 34 12.
    void int16(std::int16_t value) { little(std::uint16_t(value), 2); }
    void int32(std::int32_t value) { little(std::uint32_t(value), 4); }
    // A length byte and the characters (at most 255).
    void shortString(const std::string& text) {
        byte(std::uint8_t(text.size()));
        bytes(text.data(), text.size());
    }

    // Each integer takes the smallest of the three integer types that holds it.
    void value(Kind kind, const Value& value) {
        switch (kind) {
        case Kind::Flag:
            byte(std::get<bool>(value) ? vaTrue : vaFalse);
            break;
        case Kind::Integer: {
            const std::int32_t n = std::get<std::int32_t>(value);
            // 100 gives vaInt8 and one byte, 300 gives vaInt16 and the bytes 2C 01, and 70000
            // gives vaInt32 and four bytes.
            if (n >= INT8_MIN && n <= INT8_MAX) {
                byte(vaInt8);
                byte(std::uint8_t(std::int8_t(n)));
            } else if (n >= INT16_MIN && n <= INT16_MAX) {
                byte(vaInt16);
                int16(std::int16_t(n));
            } else {
                byte(vaInt32);
                int32(n);
            }
            break;
        }
        case Kind::Identifier:
            byte(vaIdent);
            shortString(std::get<std::string>(value));
            break;
        case Kind::Text: {
            const std::string& text = std::get<std::string>(value);
            // Longer texts use vaLString with a 32-bit length, because a short string's single
            // length byte cannot hold their size.
            if (text.size() <= 255) {
                byte(vaString);
                shortString(text);
            } else {
                byte(vaLString);
                int32(std::int32_t(text.size()));
                bytes(text.data(), text.size());
            }
            break;
        }
        case Kind::Binary: {
            const QByteArray& data = std::get<QByteArray>(value);
            // Binary data is its tag, a 32-bit size and the raw bytes.
            byte(vaBinary);
            int32(std::int32_t(data.size()));
            out_.append(data);
            break;
        }
        }
    }

    const QByteArray& result() const { return out_; }

private:
    void little(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            byte(std::uint8_t(value >> (8 * i)));
    }

    QByteArray out_;
};

// Every truncated or damaged stream ends in this one error.
[[noreturn]] void Invalid() {
    throw EOvError("Invalid stream format");
}

class StreamReader {
public:
    explicit StreamReader(const QByteArray& in) : in_(in) {}

    // take throws at the end of the data, so a stream cut short anywhere stops with Invalid.
    std::uint8_t byte() { return std::uint8_t(take(1)[0]); }
    std::int32_t little(int count) {
        const char* data = take(std::size_t(count));
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= std::uint32_t(std::uint8_t(data[i])) << (8 * i);
        // Sign-extends from the stored width: FF read as one byte gives -1, so a value the writer
        // stored in its smallest type reads back unchanged.
        if (count == 1)
            return std::int8_t(value);
        if (count == 2)
            return std::int16_t(value);
        return std::int32_t(value);
    }
    std::string chars(std::size_t count) { return std::string(take(count), count); }
    std::string shortString() { return chars(byte()); }

    // A value of the kind a property has; nullopt when the tag is of another kind.
    std::optional<Value> value(Kind kind) {
        // The tag is consumed even when nullopt is returned; the caller throws in that case.
        const std::uint8_t tag = byte();
        switch (kind) {
        case Kind::Flag:
            if (tag == vaFalse || tag == vaTrue)
                return Value(tag == vaTrue);
            break;
        case Kind::Integer:
            if (tag == vaInt8)
                return Value(little(1));
            if (tag == vaInt16)
                return Value(little(2));
            if (tag == vaInt32)
                return Value(little(4));
            break;
        case Kind::Identifier:
            if (tag == vaIdent)
                return Value(shortString());
            break;
        case Kind::Text:
            if (tag == vaString)
                return Value(shortString());
            if (tag == vaLString)
                return Value(chars(length()));
            break;
        case Kind::Binary:
            if (tag == vaBinary) {
                const std::size_t size = length();
                // length has already checked that the size fits in what remains, so take cannot
                // fail here.
                return Value(QByteArray(take(size), qsizetype(size)));
            }
            break;
        }
        return std::nullopt;
    }

private:
    // A 32-bit length that the rest of the stream can hold.
    std::size_t length() {
        // Unsigned, so a length with its high bit set counts as huge and is rejected before
        // anything is allocated.
        const std::uint32_t size = std::uint32_t(little(4));
        if (size > remaining())
            Invalid();
        return size;
    }
    // position_ never passes the end, because take checks before advancing.
    std::size_t remaining() const { return std::size_t(in_.size()) - position_; }
    const char* take(std::size_t count) {
        if (count > remaining())
            Invalid();
        const char* data = in_.constData() + position_;
        position_ += count;
        return data;
    }

    // A reference: in both uses in this file the array outlives the reader.
    const QByteArray& in_;
    std::size_t position_ = 0;
};

// ---- the graphic inside Picture.Data ----

QByteArray PictureData(const Graphic& graphic) {
    // The file data has no length of its own; it runs to the end of the Binary value that holds
    // it.
    StreamWriter writer;
    writer.shortString(graphic.className().toStdString());
    const QByteArray file = graphic.fileData();
    writer.bytes(file.constData(), std::size_t(file.size()));
    return writer.result();
}

GraphicPtr GraphicFromPictureData(const QByteArray& data) {
    StreamReader reader(data);
    const std::string className = reader.shortString();
    // Skips the length byte and the name: after "TBitmap" (7 characters) the file starts at offset
    // 8.
    const QByteArray file = data.mid(qsizetype(className.size()) + 1);
    if (className == "TBitmap")
        return std::make_shared<BitmapGraphic>(DecodeBmp(file));
    if (className == "TJPEGImage")
        return std::make_shared<JpegGraphic>(file);
    if (className == "TIcon")
        return std::make_shared<IconGraphic>(file);
    if (className == "TMetafile")
        return std::make_shared<MetafileGraphic>(Metafile::Parse(file));
    // Any other class name throws, which makes the Picture.Data prepare fail before the control
    // changes.
    throw EOvError("Unknown picture format " + className);
}

// ---- the published properties ----

std::string DragModeName(TxDragMode mode) {
    // Any mode other than dmAutomatic is written as dmManual.
    return mode == dmAutomatic ? "dmAutomatic" : "dmManual";
}
std::string HelpTypeName(TxHelpType type) {
    return type == htKeyword ? "htKeyword" : "htContext";
}
// first gives the enum value 0 and second gives 1; any other name throws.
template <class Enum>
Enum EnumFromName(const std::string& name, const char* first, const char* second) {
    if (name == first)
        return Enum(0);
    if (name == second)
        return Enum(1);
    throw EOvError("Invalid property value " + name);
}

struct PublishedProperty {
    const char* name;
    Kind kind;
    // The value to store; nullopt while it is the default.
    std::optional<Value> (*get)(const ImageWidget& image);
    // Checks a read value and makes the change that sets it (or throws).
    Change (*prepare)(const Value& value);
};

// Default values are left out of the stream, so loading it leaves those properties as they are.
template <class T> std::optional<Value> Unless(T value, T byDefault) {
    if (value == byDefault)
        return std::nullopt;
    return Value(value);
}

// Builds a flag row from a getter, a setter and the default; the value is stored only when it
// differs from Default.
template <auto Get, auto Set, bool Default> constexpr PublishedProperty Flag(const char* name) {
    return {name, Kind::Flag,
            [](const ImageWidget& image) { return Unless<bool>((image.*Get)(), Default); },
            [](const Value& value) -> Change {
                // The flag is captured by value, so the change does not refer to the Value it came
                // from.
                return [on = std::get<bool>(value)](ImageWidget& image) { (image.*Set)(on); };
            }};
}

// Position and size have no default: they are always stored.
template <int (QWidget::*Get)() const> std::optional<Value> Always(const ImageWidget& image) {
    return Value(std::int32_t((image.*Get)()));
}

// In the order in which the properties are published.
const PublishedProperty kProperties[] = {
    {"Left", Kind::Integer, &Always<&QWidget::x>,
     [](const Value& v) -> Change {
         // Moves only horizontally and keeps the current y, so Left and Top applied in stream
         // order together give the full position.
         return [n = std::get<std::int32_t>(v)](ImageWidget& image) { image.move(n, image.y()); };
     }},
    {"Top", Kind::Integer, &Always<&QWidget::y>,
     [](const Value& v) -> Change {
         return [n = std::get<std::int32_t>(v)](ImageWidget& image) { image.move(image.x(), n); };
     }},
    {"Width", Kind::Integer, &Always<&QWidget::width>,
     [](const Value& v) -> Change {
         return
             [n = std::get<std::int32_t>(v)](ImageWidget& image) { image.resize(n, image.height()); };
     }},
    {"Height", Kind::Integer, &Always<&QWidget::height>,
     [](const Value& v) -> Change {
         return
             [n = std::get<std::int32_t>(v)](ImageWidget& image) { image.resize(image.width(), n); };
     }},
    {"Cursor", Kind::Integer,
     [](const ImageWidget& image) { return Unless<std::int32_t>(image.cursorId(), 0); },
     [](const Value& v) -> Change {
         // Read as a 32-bit integer and narrowed to 16 bits before it is stored.
         return [n = std::int16_t(std::get<std::int32_t>(v))](ImageWidget& image) {
             image.setCursorId(n);
         };
     }},
    {"HelpType", Kind::Identifier,
     [](const ImageWidget& image) {
         // Comparing names makes every help type other than htKeyword count as the default.
         return Unless<std::string>(HelpTypeName(image.helpType), HelpTypeName(htContext));
     },
     [](const Value& v) -> Change {
         const auto type =
             EnumFromName<TxHelpType>(std::get<std::string>(v), "htKeyword", "htContext");
         return [type](ImageWidget& image) { image.helpType = type; };
     }},
    {"HelpKeyword", Kind::Text,
     [](const ImageWidget& image) { return Unless<std::string>(image.helpKeyword, ""); },
     [](const Value& v) -> Change {
         return [text = std::get<std::string>(v)](ImageWidget& image) { image.helpKeyword = text; };
     }},
    Flag<&ImageWidget::center, &ImageWidget::setCenter, false>("Center"),
    Flag<&ImageWidget::incrementalDisplay, &ImageWidget::setIncrementalDisplay, false>(
        "IncrementalDisplay"),
    {"Picture.Data", Kind::Binary,
     [](const ImageWidget& image) -> std::optional<Value> {
         // Without a graphic the property is left out, and loading such a stream keeps the
         // widget's current picture.
         if (!image.picture().hasGraphic())
             return std::nullopt;
         return Value(PictureData(*image.picture().graphic()));
     },
     [](const Value& v) -> Change {
         // The graphic is decoded while the change is prepared, so damaged picture data throws
         // before the control changes.
         return [graphic = GraphicFromPictureData(std::get<QByteArray>(v))](ImageWidget& image) {
             image.picture().setGraphic(graphic);
         };
     }},
    Flag<&ImageWidget::stretchExpand, &ImageWidget::setStretchExpand, false>("StretchExpand"),
    Flag<&ImageWidget::stretchShrink, &ImageWidget::setStretchShrink, false>("StretchShrink"),
    Flag<&ImageWidget::transparent, &ImageWidget::setTransparent, false>("Transparent"),
    Flag<&ImageWidget::fixedAspect, &ImageWidget::setFixedAspect, true>("FixedAspect"),
    {"Color", Kind::Integer,
     [](const ImageWidget& image) {
         return Unless<std::int32_t>(std::int32_t(image.color()), std::int32_t(kWindowColor));
     },
     [](const Value& v) -> Change {
         return
             [color = Color(std::get<std::int32_t>(v))](ImageWidget& image) { image.setColor(color); };
     }},
    Flag<&ImageWidget::autoSize, &ImageWidget::setAutoSize, false>("AutoSize"),
    {"DragCursor", Kind::Integer,
     [](const ImageWidget& image) { return Unless<std::int32_t>(image.dragCursor, -12); },
     [](const Value& v) -> Change {
         return [n = std::int16_t(std::get<std::int32_t>(v))](ImageWidget& image) {
             image.dragCursor = n;
         };
     }},
    {"DragMode", Kind::Identifier,
     [](const ImageWidget& image) {
         return Unless<std::string>(DragModeName(image.dragMode), DragModeName(dmManual));
     },
     [](const Value& v) -> Change {
         const auto mode =
             EnumFromName<TxDragMode>(std::get<std::string>(v), "dmManual", "dmAutomatic");
         return [mode](ImageWidget& image) { image.dragMode = mode; };
     }},
    Flag<&ImageWidget::controlEnabled, &ImageWidget::setEnabled, true>("Enabled"),
    Flag<&ImageWidget::controlVisible, &ImageWidget::setControlVisible, true>("Visible"),
};

// Exact, case-sensitive match on the name; nullptr for a name the table does not have.
const PublishedProperty* FindProperty(const std::string& name) {
    for (const PublishedProperty& property : kProperties)
        if (name == property.name)
            return &property;
    return nullptr;
}

} // namespace

QByteArray SaveComponentStream(const ImageWidget& image) {
    StreamWriter writer;
    writer.bytes(kSignature, 4);
    writer.shortString(kClassName);
    writer.shortString(""); // the component's name
    for (const PublishedProperty& property : kProperties) {
        // Rows are visited in table order, so the stream lists properties in publication order.
        if (const std::optional<Value> value = property.get(image)) {
            writer.shortString(property.name);
            writer.value(property.kind, *value);
        }
    }
    writer.byte(vaNull); // end of the properties
    writer.byte(vaNull); // no children
    return writer.result();
}

void LoadComponentStream(ImageWidget& image, const QByteArray& stream) {
    StreamReader reader(stream);
    // chars(4) throws when the stream is shorter than the signature.
    if (reader.chars(4) != kSignature)
        Invalid();
    const std::string className = reader.shortString();
    if (className != kClassName)
        throw EOvError("The stream holds a " + className + ", not a " + kClassName);
    reader.shortString(); // the component's name: the container names its controls itself

    // Everything is read and checked before the control changes.
    std::vector<Change> changes;
    // An empty name, a zero length byte, ends the property list.
    for (std::string name = reader.shortString(); !name.empty(); name = reader.shortString()) {
        const PublishedProperty* property = FindProperty(name);
        if (!property)
            throw EOvError("Error reading " + std::string(kClassName) + "." + name + ": Property " +
                           name + " does not exist");
        // The tag must match the kind of the named property, not merely be a valid tag.
        const std::optional<Value> value = reader.value(property->kind);
        if (!value)
            throw EOvError("Error reading " + std::string(kClassName) + "." + name +
                           ": Invalid property value");
        changes.push_back(property->prepare(*value));
    }
    // The zero byte stands for an empty list of children; anything else is rejected.
    if (reader.byte() != vaNull)
        throw EOvError("A " + std::string(kClassName) + " has no child components");

    // The changes are applied in the order the stream held the properties.
    image.beginLoading();
    for (const Change& change : changes)
        change(image);
    image.endLoading();
}

} // namespace ov
