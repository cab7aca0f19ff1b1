// The picture object: fresh state, inner objects by reference, and the OLE picture exchange.

#include "ObjectTestSupport.h"

#include "objects/OlePicture.h"
#include "objects/OvGraphicX.h"

namespace {

using namespace ovtest;
using ov::com::MakeObject;

// Fails the calling test if get_Picture does not succeed, and hands back the picture, which may be
// empty.
ComPtr<IPictureDisp> PictureOf(IOvGraphicX& graphic) {
    ComPtr<IPictureDisp> picture;
    EXPECT_EQ(graphic.get_Picture(picture.put()), S_OK);
    return picture;
}

class GraphicObject : public ObjectTest {};

// Each output is first set to a non-default value (TRUE, JPEG, -1, "x"), so the checks show that
// every getter really wrote its result.
TEST_F(GraphicObject, StartsEmpty) {
    auto graphic = MakeObject<ov::GraphicObject>();
    VARIANT_BOOL loaded = VARIANT_TRUE;
    TxOvImageType saveType = ovitJpeg;
    std::int32_t quality = -1;
    Bstr filename("x");
    graphic->get_IsLoaded(&loaded);
    graphic->get_SaveType(&saveType);
    graphic->get_CompressionQuality(&quality);
    graphic->get_Filename(filename.put());
    EXPECT_EQ(loaded, VARIANT_FALSE);
    EXPECT_EQ(saveType, ovitBitmap);
    EXPECT_EQ(quality, 0);
    EXPECT_EQ(filename.length(), 0u);
    EXPECT_EQ(RectOf(DestOf(*graphic).get()), ov::Rect{});
    EXPECT_EQ(RectOf(SourceOf(*graphic).get()), ov::Rect{});
}

// Both gets return one rectangle object, so a change made through one pointer is seen through the
// other; the source rectangle is a separate object.
TEST_F(GraphicObject, DestRectIsHandedOutByReference) {
    auto graphic = MakeObject<ov::GraphicObject>();
    ComPtr<IOvRectX> first = DestOf(*graphic);
    ASSERT_EQ(first->put_Width(320), S_OK);
    ComPtr<IOvRectX> second = DestOf(*graphic);
    std::int32_t width = 0;
    second->get_Width(&width);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_NE(first.get(), SourceOf(*graphic).get());
}

TEST_F(GraphicObject, TextBoxIsTheSameObjectOnEveryGet) {
    auto graphic = MakeObject<ov::GraphicObject>();
    ComPtr<IOvTextX> first, second;
    graphic->get_TextBox(first.put());
    graphic->get_TextBox(second.put());
    EXPECT_EQ(first.get(), second.get());
}

// put_TextBox reports success but keeps the graphic's own text layer and its text; nothing is
// taken from the object passed in.
TEST_F(GraphicObject, TextBoxPutSucceedsAndCopiesNothing) {
    auto graphic = MakeObject<ov::GraphicObject>();
    ComPtr<IOvTextX> own;
    graphic->get_TextBox(own.put());
    own->put_Text(Bstr("own").get());
    auto other = MakeObject<ov::TextBoxObject>();
    other->put_Text(Bstr("other").get());
    EXPECT_EQ(graphic->put_TextBox(other.get()), S_OK);
    ComPtr<IOvTextX> after;
    graphic->get_TextBox(after.put());
    EXPECT_EQ(after.get(), own.get());
    Bstr text;
    after->get_Text(text.put());
    EXPECT_EQ(text.latin1(), "own");
}

// Given is {1, 2, 51, 102}: width 50, height 100. Copied as Height, Width, Top, Left, the
// destination (Left 10, Top 20) gets Bottom 20 + 100 = 120 and Right 10 + 50 = 60, and then its
// left and top edges are moved to 1 and 2. The empty source gets Right 50 and Bottom 100.
TEST_F(GraphicObject, RectanglePutsCopyThroughTheProperties) {
    auto graphic = MakeObject<ov::GraphicObject>();
    DestOf(*graphic)->put_Left(10);
    DestOf(*graphic)->put_Top(20);
    auto given = MakeObject<ov::RectObject>();
    given->rect() = {1, 2, 51, 102};
    ASSERT_EQ(graphic->put_DestRect(given.get()), S_OK);
    EXPECT_EQ(RectOf(DestOf(*graphic).get()), (ov::Rect{1, 2, 60, 120}));
    ASSERT_EQ(graphic->put_SourceRect(given.get()), S_OK);
    EXPECT_EQ(RectOf(SourceOf(*graphic).get()), (ov::Rect{1, 2, 50, 100}));
    // A null rectangle is rejected with E_POINTER.
    EXPECT_EQ(graphic->put_DestRect(nullptr), E_POINTER);
}

// ObjectCount counts live library objects. Only after both held pointers are released does it
// return to its starting value, so each inner object lives on its own references, not its owner's.
TEST_F(GraphicObject, InnerObjectsOutliveTheirOwnerWhileHeld) {
    const long before = ov::com::ObjectCount();
    ComPtr<IOvRectX> dest;
    ComPtr<IOvTextX> text;
    {
        auto graphic = MakeObject<ov::GraphicObject>();
        dest = DestOf(*graphic);
        graphic->get_TextBox(text.put());
        dest->put_Width(77);
    }
    // The rectangle and the text layer with its box remain; the owner and its source are gone.
    EXPECT_EQ(ov::com::ObjectCount(), before + 3);
    std::int32_t width = 0;
    dest->get_Width(&width);
    EXPECT_EQ(width, 77);
    EXPECT_EQ(text->put_Text(Bstr("still here").get()), S_OK);
    dest = nullptr;
    text = nullptr;
    EXPECT_EQ(ov::com::ObjectCount(), before);
}

// ---- the OLE picture exchange ----

class PictureExchange : public ObjectTest {};

// While the graphic is unchanged, each get returns the same picture object. TestGraphic reports
// the Bitmap kind, which the picture shows as PICTYPE_BITMAP.
TEST_F(PictureExchange, GetReturnsTheSamePictureUntilThePictureChanges) {
    auto graphic = MakeObject<ov::GraphicObject>();
    graphic->picture().setGraphic(MakeTestGraphic(640, 480));
    ComPtr<IPictureDisp> first = PictureOf(*graphic);
    EXPECT_EQ(PictureOf(*graphic).get(), first.get());
    PICTYPE type = PICTYPE_NONE;
    std::int32_t width = 0, height = 0;
    first->get_Type(&type);
    first->get_Width(&width);
    first->get_Height(&height);
    EXPECT_EQ(type, PICTYPE_BITMAP);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    // A new graphic gives a new picture object on the next get, while the old object keeps the old
    // size.
    graphic->picture().setGraphic(MakeTestGraphic(320, 240));
    ComPtr<IPictureDisp> second = PictureOf(*graphic);
    EXPECT_NE(second.get(), first.get());
    // The earlier picture keeps what it showed.
    first->get_Width(&width);
    EXPECT_EQ(width, 640);
    second->get_Width(&width);
    EXPECT_EQ(width, 320);
}

// The picture put in is not copied: the receiver wraps the same graphic in an OlePictureGraphic,
// its own 10 by 10 graphic is replaced, and the next get returns the very picture object that was
// put.
TEST_F(PictureExchange, PutSharesTheGraphicAndGetReturnsThePicturePut) {
    auto frame = MakeObject<ov::GraphicObject>();
    frame->picture().setGraphic(MakeTestGraphic(160, 120));
    const ov::GraphicPtr original = frame->picture().graphic();
    ComPtr<IPictureDisp> picture = PictureOf(*frame);

    auto shown = MakeObject<ov::GraphicObject>();
    shown->picture().setGraphic(MakeTestGraphic(10, 10));
    ASSERT_EQ(shown->put_Picture(picture.get()), S_OK);

    auto* wrapped = dynamic_cast<const ov::OlePictureGraphic*>(shown->picture().graphic().get());
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->kind(), ov::GraphicKind::OlePicture);
    EXPECT_EQ(wrapped->shared(), original) << "the pixels are shared, not copied";
    EXPECT_EQ(PictureOf(*shown).get(), picture.get());

    // Both rectangles now cover the whole picture.
    EXPECT_EQ(RectOf(SourceOf(*shown).get()), (ov::Rect{0, 0, 160, 120}));
    EXPECT_EQ(RectOf(DestOf(*shown).get()), (ov::Rect{0, 0, 160, 120}));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    shown->get_IsLoaded(&loaded);
    EXPECT_EQ(loaded, VARIANT_TRUE);
}

// The receiver's wrapper holds its own transparency flag, so setting it leaves the shared graphic
// of the sending object unchanged.
TEST_F(PictureExchange, TransparencyOfTheShownPictureStaysWithTheReceiver) {
    auto frame = MakeObject<ov::GraphicObject>();
    frame->picture().setGraphic(MakeTestGraphic(16, 16));
    auto shown = MakeObject<ov::GraphicObject>();
    ASSERT_EQ(shown->put_Picture(PictureOf(*frame).get()), S_OK);
    shown->picture().graphic()->setTransparent(true);
    EXPECT_FALSE(frame->picture().graphic()->transparent());
}

// The picture travels as a VARIANT from a late-bound get into a late-bound put. The two sides are
// compared through Identity, because pdispVal and an IPictureDisp pointer to the same object need
// not be equal.
TEST_F(PictureExchange, LateBoundPutFromOneObjectToAnother) {
    auto frame = MakeObject<ov::GraphicObject>();
    frame->picture().setGraphic(MakeTestGraphic(64, 48));
    ComVariant picture;
    ASSERT_EQ(DispatchGet(frame.get(), OvGraphicXDispId::Picture, picture.put()), S_OK);
    auto shown = MakeObject<ov::GraphicObject>();
    ASSERT_EQ(DispatchPut(shown.get(), OvGraphicXDispId::Picture, picture), S_OK);
    EXPECT_EQ(Identity(PictureOf(*shown).get()), Identity(picture.pdispVal));
}

// An object with no graphic still hands out a picture, of type PICTYPE_NONE, and the same one on
// every get. Putting that picture, or null, clears the receiver's graphic and resets its
// destination to an empty rectangle.
TEST_F(PictureExchange, EmptyPicturesAndNullEmptyTheReceiver) {
    auto empty = MakeObject<ov::GraphicObject>();
    ComPtr<IPictureDisp> nothing = PictureOf(*empty);
    PICTYPE type = PICTYPE_BITMAP;
    nothing->get_Type(&type);
    EXPECT_EQ(type, PICTYPE_NONE);
    EXPECT_EQ(PictureOf(*empty).get(), nothing.get());

    auto shown = MakeObject<ov::GraphicObject>();
    shown->picture().setGraphic(MakeTestGraphic(30, 20));
    ASSERT_EQ(shown->put_Picture(nothing.get()), S_OK);
    EXPECT_FALSE(shown->picture().hasGraphic());
    EXPECT_EQ(PictureOf(*shown).get(), nothing.get());
    EXPECT_EQ(RectOf(DestOf(*shown).get()), ov::Rect{});

    shown->picture().setGraphic(MakeTestGraphic(30, 20));
    ASSERT_EQ(shown->put_Picture(nullptr), S_OK);
    EXPECT_FALSE(shown->picture().hasGraphic());
}

// An OLE picture from elsewhere: the library cannot draw it.
class ForeignPicture final : public ov::com::ComObject<ForeignPicture, IPictureDisp> {
public:
    // Every dispatch member answers E_NOTIMPL; only the three picture getters below return values.
    HRESULT GetTypeInfoCount(std::uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, std::uint32_t, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, std::uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                   std::uint32_t*) override {
        return E_NOTIMPL;
    }
    // The comma operator stores the value first and then returns S_OK.
    HRESULT get_Type(PICTYPE* type) override { return (*type = PICTYPE_BITMAP), S_OK; }
    HRESULT get_Width(std::int32_t* width) override { return (*width = 8), S_OK; }
    HRESULT get_Height(std::int32_t* height) override { return (*height = 8), S_OK; }
};

// A picture object the library did not make cannot be drawn, so put_Picture fails with an error
// record, and both the graphic and the picture object handed out before stay as they were.
TEST_F(PictureExchange, AForeignPictureIsRefusedAndNothingChanges) {
    auto shown = MakeObject<ov::GraphicObject>();
    shown->picture().setGraphic(MakeTestGraphic(30, 20));
    const ov::GraphicPtr before = shown->picture().graphic();
    ComPtr<IPictureDisp> beforePicture = PictureOf(*shown);
    auto foreign = MakeObject<ForeignPicture>();
    EXPECT_EQ(shown->put_Picture(foreign.get()), E_UNEXPECTED);
    Record record = TakeRecord();
    EXPECT_TRUE(record.present);
    EXPECT_FALSE(record.description.empty());
    EXPECT_EQ(record.source, "OvAPI.OvGraphicX");
    EXPECT_EQ(record.iid, IOvGraphicX::iid);
    EXPECT_EQ(shown->picture().graphic(), before);
    EXPECT_EQ(PictureOf(*shown).get(), beforePicture.get());
}

// After the owner is destroyed, only the picture is still counted, and it still reports the
// 34-pixel height of the graphic it was made from.
TEST_F(PictureExchange, PicturesOutliveTheirObjects) {
    const long before = ov::com::ObjectCount();
    ComPtr<IPictureDisp> picture;
    {
        auto frame = MakeObject<ov::GraphicObject>();
        frame->picture().setGraphic(MakeTestGraphic(12, 34));
        picture = PictureOf(*frame);
    }
    EXPECT_EQ(ov::com::ObjectCount(), before + 1);
    std::int32_t height = 0;
    picture->get_Height(&height);
    EXPECT_EQ(height, 34);
    picture = nullptr;
    EXPECT_EQ(ov::com::ObjectCount(), before);
}

} // namespace
