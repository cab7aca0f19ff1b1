// The control's component stream: what is written, that it reads back into an equal control,
// and that damaged streams are refused without changing the control.

#include "ControlTestSupport.h"

#include "codecs/Codecs.h"
#include "control/ComponentStream.h"
#include "graphics/JpegGraphic.h"
#include "core/OvErrors.h"

#include <string>
#include <vector>

namespace {

using namespace ovtest;
using ov::LoadComponentStream;
using ov::SaveComponentStream;

// ---- a reader of our own, to see the stream as its bytes say ----

struct Entry {
    // The property name, read as a length-prefixed string just before its type tag.
    std::string name;
    // The type tag byte, which decides how many value bytes follow.
    int tag;
    std::string value; // the value's bytes as they stand
};

// The header strings and property list that one Decode pass finds.
struct Decoded {
    std::string signature, className, componentName;
    std::vector<Entry> properties;
    // True only when the property list's closing zero is followed by exactly one more zero and the
    // stream ends there.
    bool endsWithTwoZeros = false;
};

// Reads four signature bytes, then the class and component names as length-prefixed strings, then
// properties until a zero byte. Every read goes through s.at, so a stream cut short throws
// out_of_range instead of reading past the end.
Decoded Decode(const QByteArray& bytes) {
    const std::string s = bytes.toStdString();
    Decoded d;
    std::size_t at = 0;
    // Reads one length byte, then that many characters. For example "\x08TOvImage" gives
    // "TOvImage" and moves 9 bytes on.
    auto shortString = [&] {
        const std::size_t n = static_cast<unsigned char>(s.at(at));
        std::string text = s.substr(at + 1, n);
        at += 1 + n;
        return text;
    };
    // Reads four bytes little-endian: 08 00 00 80 gives 0x80000008.
    auto u32 = [&] {
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n |= std::uint32_t(static_cast<unsigned char>(s.at(at + i))) << (8 * i);
        at += 4;
        return n;
    };
    d.signature = s.substr(0, 4);
    at = 4;
    d.className = shortString();
    d.componentName = shortString();
    while (s.at(at) != 0) {
        Entry e;
        e.name = shortString();
        e.tag = static_cast<unsigned char>(s.at(at++));
        // Tags 2, 3 and 4 hold integers of 1, 2 and 4 bytes. Slots 0 and 1 are filler so the tag
        // can index the table directly.
        const std::size_t sizes[] = {0, 0, 1, 2, 4};
        if (e.tag >= 2 && e.tag <= 4) {
            e.value = s.substr(at, sizes[e.tag]);
            at += sizes[e.tag];
        } else if (e.tag == 6 || e.tag == 7) {
            e.value = shortString();
        } else if (e.tag == 10 || e.tag == 12) {
            const std::uint32_t n = u32();
            e.value = s.substr(at, n);
            at += n;
        }
        d.properties.push_back(e);
    }
    // After the loop, at points to the property list's zero. The stream must hold exactly that
    // zero and one more.
    d.endsWithTwoZeros = at + 2 == s.size() && s[at] == 0 && s[at + 1] == 0;
    return d;
}

// Builds raw bytes from ints so that zeros and values above 127 can be written in a brace list.
std::string Bytes(std::initializer_list<int> values) {
    std::string text;
    for (int v : values)
        text += static_cast<char>(v);
    return text;
}

class ComponentStream : public ControlTest {};

// The program's own control as its window stores it.
TEST_F(ComponentStream, WritesTheChangedPropertiesWithTypedValues) {
    auto control = NewControl();
    // Hosting gives the control a place and size, so the four geometry entries are written first.
    host(*control, 10, 51, 160, 120);
    ASSERT_EQ(control->put_HelpType(htKeyword), S_OK);
    ASSERT_EQ(control->put_Color(0), S_OK);
    ASSERT_EQ(control->put_StretchExpand(VARIANT_TRUE), S_OK);
    ASSERT_EQ(control->put_StretchShrink(VARIANT_TRUE), S_OK);
    ASSERT_EQ(control->put_Transparent(VARIANT_TRUE), S_OK);
    ComPtr<IPictureDisp> picture = SolidPicture(4, 3, Qt::blue);
    ASSERT_EQ(control->put_Picture(picture.get()), S_OK);

    const QByteArray stream = SaveComponentStream(control->image());
    EXPECT_TRUE(stream.startsWith("TPF0"));
    EXPECT_TRUE(stream.contains("TOvImage"));
    EXPECT_TRUE(stream.contains("Picture.Data"));

    const Decoded d = Decode(stream);
    EXPECT_EQ(d.signature, "TPF0");
    EXPECT_EQ(d.className, "TOvImage");
    // The control has no component name, so the name is an empty string, written as a single zero
    // length byte.
    EXPECT_EQ(d.componentName, "");
    EXPECT_TRUE(d.endsWithTwoZeros);
    struct Expected {
        const char* name;
        int tag;
        std::string value;
    };
    // Entries are compared index by index, so the writer's order matters. Integers take the
    // smallest tag that holds them as signed values: 10, 51, 120 and 0 fit in one byte, while 160
    // needs two bytes, A0 00.
    const std::vector<Expected> expected = {
        {"Left", 2, Bytes({10})},      {"Top", 2, Bytes({51})},
        {"Width", 3, Bytes({160, 0})}, // beyond 8 bits: 16
        {"Height", 2, Bytes({120})},   {"HelpType", 7, "htKeyword"},
        {"Picture.Data", 10, ""}, // checked below
        {"StretchExpand", 9, ""},      {"StretchShrink", 9, ""},
        {"Transparent", 9, ""},        {"Color", 2, Bytes({0})},
    };
    ASSERT_EQ(d.properties.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(d.properties[i].name, expected[i].name);
        EXPECT_EQ(d.properties[i].tag, expected[i].tag);
        // Picture.Data holds a whole bitmap file, so its bytes are checked separately.
        if (expected[i].tag != 10) {
            EXPECT_EQ(d.properties[i].value, expected[i].value);
        }
    }
    // The picture: its class name with a length byte, then its own bitmap file.
    const std::string data = d.properties[5].value;
    ASSERT_GT(data.size(), 8u);
    // 0x07 is the length of "TBitmap", so the class name takes the first 8 bytes and the bitmap
    // file starts at offset 8.
    EXPECT_EQ(data.substr(0, 8), "\x07TBitmap");
    const QImage pixels = ov::DecodeBmp(QByteArray::fromStdString(data.substr(8)));
    EXPECT_EQ(pixels.size(), QSize(4, 3));
    // (3, 2) is the bottom-right pixel of the 4 × 3 picture.
    EXPECT_EQ(QColor(pixels.pixel(3, 2)), QColor(Qt::blue));
}

TEST_F(ComponentStream, ValuesTakeTheSmallestIntegerTypeAndLongTexts) {
    auto control = NewControl();
    // 0x80000008 needs four bytes (tag 4), written low byte first. 300 is 0x012C, which gives 2C
    // 01 under tag 3. -21 fits in one signed byte as 0xEB.
    ASSERT_EQ(control->put_Color(0x80000008u), S_OK); // a system colour: 32 bits
    ASSERT_EQ(control->put_DragCursor(300), S_OK);    // 16 bits
    ASSERT_EQ(control->put_Cursor(-21), S_OK);        // 8 bits
    ASSERT_EQ(control->put_FixedAspect(VARIANT_FALSE), S_OK);
    ASSERT_EQ(control->put_DragMode(dmAutomatic), S_OK);
    // 300 characters exceed the 255 a length byte can count, so the keyword must use tag 12 with a
    // 32-bit length.
    const std::string keyword(300, 'k');
    ASSERT_EQ(control->put_HelpKeyword(Bstr(keyword).get()), S_OK);

    const Decoded d = Decode(SaveComponentStream(control->image()));
    // Returns the first entry with that name. A missing name records a failure and returns a
    // value-initialised Entry whose tag 0 fails the checks that follow.
    auto find = [&](const std::string& name) {
        for (const Entry& e : d.properties)
            if (e.name == name)
                return e;
        ADD_FAILURE() << name << " not written";
        return Entry{};
    };
    EXPECT_EQ(find("Color").tag, 4);
    EXPECT_EQ(find("Color").value, Bytes({0x08, 0, 0, 0x80}));
    EXPECT_EQ(find("DragCursor").tag, 3);
    EXPECT_EQ(find("DragCursor").value, Bytes({0x2C, 0x01}));
    EXPECT_EQ(find("Cursor").tag, 2);
    EXPECT_EQ(find("Cursor").value, Bytes({0xEB}));
    EXPECT_EQ(find("FixedAspect").tag, 8);
    // An enumerated value is written as the text of its identifier.
    EXPECT_EQ(find("DragMode").value, "dmAutomatic");
    EXPECT_EQ(find("HelpKeyword").tag, 12);
    EXPECT_EQ(find("HelpKeyword").value, keyword);
    // None of these properties was changed, so none of them may appear in the stream.
    for (const char* unchanged : {"Center", "Transparent", "Picture.Data", "Enabled", "Visible",
                                  "HelpType", "AutoSize", "IncrementalDisplay"})
        for (const Entry& e : d.properties)
            EXPECT_NE(e.name, unchanged) << "a default was written";
}

// Every readable value of the control, late bound.
std::vector<std::string> Readings(IOvImageX* control) {
    std::vector<std::string> readings;
    // Takes every dispatch member that has a getter except Picture, whose pixels are compared
    // separately. Each reading is "name=value" in dispatch order, so two controls compare as two
    // lists.
    for (const auto& row : ov::com::DispatchMembers<IOvImageX>()) {
        if (!row.get || row.id == OvImageXDispId::Picture)
            continue;
        ComVariant value;
        EXPECT_EQ(DispatchGet(control, row.id, value.put()), S_OK) << row.name;
        ComVariant text;
        // Converts each value to text with the same VariantChangeType the variant tests cover.
        VariantChangeType(&text, &value, 0, VT_BSTR);
        readings.push_back(std::string(row.name) + "=" + Latin1FromBstr(text.bstrVal));
    }
    return readings;
}

TEST_F(ComponentStream, AControlLoadedFromTheStreamEqualsTheFirst) {
    // Many properties are set away from their defaults, so most of them travel through the stream.
    auto first = NewControl();
    host(*first, 3, 4, 150, 110);
    ASSERT_EQ(first->put_Center(VARIANT_TRUE), S_OK);
    ASSERT_EQ(first->put_IncrementalDisplay(VARIANT_TRUE), S_OK);
    ASSERT_EQ(first->put_StretchShrink(VARIANT_TRUE), S_OK);
    ASSERT_EQ(first->put_FixedAspect(VARIANT_FALSE), S_OK);
    ASSERT_EQ(first->put_Color(0x00336699), S_OK);
    ASSERT_EQ(first->put_DragCursor(-13), S_OK);
    ASSERT_EQ(first->put_DragMode(dmAutomatic), S_OK);
    ASSERT_EQ(first->put_Enabled(VARIANT_FALSE), S_OK);
    ASSERT_EQ(first->put_Cursor(-4), S_OK);
    ASSERT_EQ(first->put_HelpType(htKeyword), S_OK);
    ASSERT_EQ(first->put_HelpKeyword(Bstr("frames").get()), S_OK);
    ComPtr<IPictureDisp> picture = QuadrantPicture(64, 48);
    ASSERT_EQ(first->put_Picture(picture.get()), S_OK);
    const QByteArray stream = SaveComponentStream(first->image());

    auto second = NewControl();
    // The second control is never hosted, so its geometry can only come from the stream.
    LoadComponentStream(second->image(), stream);
    EXPECT_EQ(Readings(second.get()), Readings(first.get()));
    EXPECT_EQ(second->image().geometry(), QRect(3, 4, 150, 110));
    // The Cursor value -4 saved from the first control must come back as Qt::IBeamCursor.
    EXPECT_EQ(second->image().cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(second->image().placementRect(), first->image().placementRect());
    EXPECT_EQ(second->image().opaque(), first->image().opaque());

    // The picture reads back as a bitmap of the same pixels.
    const ov::GraphicPtr& loaded = second->image().picture().graphic();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->kind(), ov::GraphicKind::Bitmap);
    EXPECT_EQ(ov::RenderPicture(second->image().picture()),
              ov::RenderPicture(first->image().picture()));
    // Saving the loaded control must reproduce the stream byte for byte.
    EXPECT_EQ(SaveComponentStream(second->image()), stream);

    // Hidden and auto-sized controls come back so too.
    ASSERT_EQ(first->put_Visible(VARIANT_FALSE), S_OK);
    // With AutoSize on, the reloaded control takes the picture's 64 × 48 instead of the stored 150
    // × 110.
    ASSERT_EQ(first->put_AutoSize(VARIANT_TRUE), S_OK);
    auto third = NewControl();
    LoadComponentStream(third->image(), SaveComponentStream(first->image()));
    EXPECT_EQ(Readings(third.get()), Readings(first.get()));
    EXPECT_EQ(third->image().size(), QSize(64, 48));
}

TEST_F(ComponentStream, AJpegPictureKeepsItsKindAndData) {
    QImage pixels(40, 30, QImage::Format_RGB32);
    pixels.fill(Qt::darkYellow);
    const QByteArray jpeg = ov::EncodeJpeg(pixels, 85);
    auto control = NewControl();
    // The JPEG graphic is set on the picture directly. The round trip must keep its kind and its
    // exact file bytes rather than turning it into a bitmap.
    control->image().picture().setGraphic(std::make_shared<ov::JpegGraphic>(jpeg));

    auto loaded = NewControl();
    LoadComponentStream(loaded->image(), SaveComponentStream(control->image()));
    const ov::GraphicPtr& graphic = loaded->image().picture().graphic();
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->kind(), ov::GraphicKind::Jpeg);
    EXPECT_EQ(graphic->fileData(), jpeg);
}

TEST_F(ComponentStream, PropertiesTheStreamLacksKeepTheirValues) {
    auto control = NewControl();
    ASSERT_EQ(control->put_Center(VARIANT_TRUE), S_OK);
    // The stream holds only Transparent = true: length 8 and "TOvImage", an empty component name,
    // length 11 and "Transparent", tag 9, then the two closing zeros. Center was set before
    // loading and is not in the stream, so it must stay true.
    const std::string stream = "TPF0" + Bytes({8}) + "TOvImage" + Bytes({0}) + Bytes({11}) +
                               "Transparent" + Bytes({9, 0, 0});
    LoadComponentStream(control->image(), QByteArray::fromStdString(stream));
    VARIANT_BOOL value = VARIANT_FALSE;
    control->get_Transparent(&value);
    EXPECT_EQ(value, VARIANT_TRUE);
    control->get_Center(&value);
    EXPECT_EQ(value, VARIANT_TRUE);
}

// A stream of a ImageWidget with the given properties (each its name and value bytes).
QByteArray StreamWith(const std::string& properties, const std::string& end = Bytes({0, 0})) {
    // Builds the header with an empty component name. The default end is the property list's zero
    // followed by the final zero.
    return QByteArray::fromStdString("TPF0" + Bytes({8}) + "TOvImage" + Bytes({0}) + properties +
                                     end);
}

std::string Name(const std::string& name) {
    // Puts a one-byte length before the name, which limits names to 255 characters.
    return static_cast<char>(name.size()) + name;
}

TEST_F(ComponentStream, DamagedStreamsAreRefusedAndTheControlStaysAsItWas) {
    // "BM" followed by 20 zero bytes, too short a body to decode as a bitmap.
    const std::string bitmapData = Name("TBitmap") + "BM" + std::string(20, '\0');
    const std::string notAPicture = Name("TPNGImage") + "\x89PNG";
    // Writes tag 10, the size as four bytes low byte first, then the data. Five bytes of data, for
    // example, give 0A 05 00 00 00.
    auto binary = [](const std::string& data) {
        const std::uint32_t n = static_cast<std::uint32_t>(data.size());
        return Bytes(
                   {10, int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF), int(n >> 24)}) +
               data;
    };
    struct Case {
        const char* name;
        QByteArray stream;
    };
    // Each stream is damaged at one point. "unknown tag" uses 5, "binary longer than the stream"
    // declares 65535 bytes, and "children" ends with 1 where the final zero belongs.
    const Case cases[] = {
        {"other signature", QByteArray("TPF1\x08TOvImage\x00\x00\x00", 15)},
        {"other class", QByteArray::fromStdString("TPF0" + Name("TOvGraphic") + Bytes({0, 0, 0}))},
        {"unknown property", StreamWith(Name("Stretch") + Bytes({9}))},
        {"integer for a flag", StreamWith(Name("Center") + Bytes({2, 1}))},
        {"flag for an integer", StreamWith(Name("Color") + Bytes({9}))},
        {"unknown identifier", StreamWith(Name("HelpType") + Bytes({7}) + Name("htNone"))},
        {"unknown tag", StreamWith(Name("Color") + Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))},
        {"binary longer than the stream",
         StreamWith(Name("Picture.Data") + Bytes({10, 0xFF, 0xFF, 0, 0}))},
        {"damaged bitmap", StreamWith(Name("Picture.Data") + binary(bitmapData))},
        {"unknown picture class", StreamWith(Name("Picture.Data") + binary(notAPicture))},
        {"children", StreamWith(Name("Center") + Bytes({9}), Bytes({0, 1}))},
    };
    auto control = NewControl();
    ASSERT_EQ(control->put_StretchExpand(VARIANT_TRUE), S_OK);
    ComPtr<IPictureDisp> picture = SolidPicture(6, 5, Qt::red);
    ASSERT_EQ(control->put_Picture(picture.get()), S_OK);
    // The saved bytes and the picture pointer taken here are what every refused load must leave in
    // place.
    const QByteArray before = SaveComponentStream(control->image());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each damaged stream must throw EOvError and change nothing: neither the saved bytes nor
        // the picture object may differ afterwards.
        EXPECT_THROW(LoadComponentStream(control->image(), c.stream), ov::EOvError);
        EXPECT_EQ(SaveComponentStream(control->image()), before);
        ComPtr<IPictureDisp> still;
        control->get_Picture(still.put());
        EXPECT_EQ(still.get(), picture.get());
    }

    // Every stream cut short is refused.
    auto other = NewControl();
    ASSERT_EQ(other->put_Center(VARIANT_TRUE), S_OK);
    ASSERT_EQ(other->put_HelpKeyword(Bstr("cut").get()), S_OK);
    const QByteArray whole = SaveComponentStream(other->image());
    // Every prefix, from 0 bytes up to one byte short, must be refused. The check after the loop
    // shows that none of them changed the control.
    for (qsizetype size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_THROW(LoadComponentStream(control->image(), whole.left(size)), ov::EOvError);
    }
    EXPECT_EQ(SaveComponentStream(control->image()), before);
}

} // namespace
