/*
 * Runs one broadcast tick on a single picture object. The capture service writes the frame bitmap;
 * the object loads it, is renamed to the JPEG name, is scaled and drawn on through its text box,
 * and is saved. Tick reads the shared broadcast state both to choose the banner and to stop the
 * frame timer after a stop or pause. While the community upload reports busy, Tick skips every
 * step except the overlays. Optional callbacks observe each step, hear of a save failure once per
 * run of failures, and receive the saved bytes and picture.
 */
#include "broadcast/FramePipeline.h"

#include "OvAPI/Bstr.h"
#include "broadcast/BroadcastState.h"
#include "broadcast/PictureRotation.h"
#include "capture/CaptureService.h"

#include <QFile>
#include <QLocale>
#include <QTimer>

#include <optional>

namespace ov {

namespace {

constexpr std::int32_t kFormatCentredLine = 37; // DT_CENTER | DT_VCENTER | DT_SINGLELINE
constexpr std::int32_t kFormatTopLeft = 0;
constexpr int kFontSizeDispId = 2;
constexpr int kFontBoldDispId = 3;

// Places a rectangle the way the program always does: top and left first, then the size.
void PlaceBox(IOvRectX* box, int left, int top, int width, int height) {
    box->put_Top(top);
    box->put_Left(left);
    box->put_Width(width);
    box->put_Height(height);
}

void PutText(IOvTextX* text, HRESULT (IOvTextX::*put)(BSTR), const QString& value) {
    // The text is converted to Latin-1 first, so characters outside that set come out as '?'.
    Bstr bstr = Bstr::attach(BstrFromLatin1(value.toLatin1().toStdString()));
    (text->*put)(bstr.get());
}

// Font size and weight go through the font's dispatch interface, as any font client's would.
void SetFont(IOvTextX* text, int size, bool bold) {
    ComPtr<IFontDisp> font;
    // With no font, size and weight stay as they were.
    if (FAILED(text->get_Font(font.put())) || !font)
        return;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = size;
    DispatchPut(font.get(), kFontSizeDispId, value);
    // The same VARIANT is reused: first an I4 for the size, then a BOOL for the weight.
    value.vt = VT_BOOL;
    value.boolVal = bold ? VARIANT_TRUE : VARIANT_FALSE;
    DispatchPut(font.get(), kFontBoldDispId, value);
}

} // namespace

struct FramePipeline::Overlay {
    int size;
    QString text;
    QString colorString;
    std::optional<QString> fillColorString;
    bool fill;
    int left, top, width, height;
};

QString DateTimeStampText(const QDateTime& when) {
    const QLocale locale = QLocale::system();
    // The long time format without the time zone, as a clock shows it.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Removing 't' drops the zone from, for example, "h:mm:ss AP t". The trim below then removes
    // the blank left behind.
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), timeFormat.trimmed());
}

const char* FrameStepName(FrameStep step) {
    switch (step) {
    case FrameStep::Grab:
        return "grab";
    case FrameStep::Load:
        return "load";
    case FrameStep::Scale:
        return "scale";
    case FrameStep::Overlays:
        return "overlays";
    case FrameStep::Rotate:
        return "rotate";
    case FrameStep::Save:
        return "save";
    }
    // Reached only for a value outside the enum.
    return "";
}

FramePipeline::FramePipeline(const PictureFiles& files, ComPtr<IOvGraphicX> frameGraphic,
                             CaptureService& capture, const BroadcastState& broadcast,
                             QTimer* frameTimer, Settings settings)
    : files_(files), graphic_(std::move(frameGraphic)), capture_(capture), broadcast_(broadcast),
      frameTimer_(frameTimer), settings_(std::move(settings)),
      clock_([] { return QDateTime::currentDateTime(); }) {}

void FramePipeline::SetCommunityUpload(std::function<bool()> busy, std::function<void()> upload) {
    uploadBusy_ = std::move(busy);
    upload_ = std::move(upload);
}

template <class Step> void FramePipeline::Run(FrameStep step, Step&& run) {
    if (observer_)
        observer_(step, false);
    run();
    if (observer_)
        observer_(step, true);
}

void FramePipeline::Tick() {
    // Busy is asked once per tick, so both guards below see the same answer.
    const bool uploading = uploadBusy_ && uploadBusy_();
    if (!uploading) {
        Run(FrameStep::Grab, [this] { Grab(); });
        Run(FrameStep::Load, [this] { Load(); });
        Run(FrameStep::Scale, [this] { Scale(); });
    }
    // The last tick until the broadcast starts again: it leaves the off-air or paused picture.
    if (!broadcast_.broadcasting())
        frameTimer_->stop();
    // Without a settings source the defaults apply: no caption, no date stamp, and one picture
    // kept.
    const FrameSettings settings = settings_ ? settings_() : FrameSettings{};
    // Overlays run even during an upload, on whatever picture the object still holds.
    Run(FrameStep::Overlays, [&] { DrawOverlays(settings); });
    if (!uploading) {
        Run(FrameStep::Rotate, [&] { Rotate(settings.timeLapseCount); });
        Run(FrameStep::Save, [this] { Save(); });
    }
    // The upload runs at the end of every tick, including ticks whose other steps were skipped.
    if (upload_)
        upload_();
}

void FramePipeline::Grab() {
    capture_.GrabToFile(files_.BitmapPath());
}

// From here on a failed step leaves the picture as it is and the tick goes on.
void FramePipeline::Load() {
    // Without a picture object, a tick only grabs the bitmap and updates the upload.
    if (!graphic_)
        return;
    auto name = [](const QString& path) {
        return Bstr::attach(BstrFromLatin1(path.toLatin1().toStdString()));
    };
    const QString bitmap = files_.BitmapPath();
    graphic_->put_Filename(name(bitmap).get());
    graphic_->Load();
    // Saved under the bitmap's name as a JPEG.
    QString jpeg = bitmap;
    // "frame.bmp" becomes "frame.jpg", so Save writes the JPEG under that name. A path without
    // ".bmp" keeps its name.
    jpeg.replace(QStringLiteral(".bmp"), QStringLiteral(".jpg"));
    graphic_->put_Filename(name(jpeg).get());
}

void FramePipeline::Scale() {
    if (!graphic_)
        return;
    ComPtr<IOvRectX> source;
    std::int32_t width = 0, height = 0;
    // If the source rectangle is not available, the size stays 0×0, which ScaleToFit returns
    // unchanged.
    if (SUCCEEDED(graphic_->get_SourceRect(source.put())) && source) {
        source->get_Width(&width);
        source->get_Height(&height);
    }
    picture_ = ScaleToFit({width, height});
    ComPtr<IOvRectX> dest;
    if (SUCCEEDED(graphic_->get_DestRect(dest.put())) && dest) {
        PlaceBox(dest.get(), 0, 0, picture_.width, picture_.height);
        graphic_->Resize();
    }
}

void FramePipeline::DrawOverlays(const FrameSettings& settings) {
    ComPtr<IOvTextX> text;
    if (graphic_)
        graphic_->get_TextBox(text.put());
    if (!text)
        return;
    const bool paused = broadcast_.mode == BroadcastMode::Paused;
    // Both the stopped and paused states use the centred format, but only a stopped broadcast
    // paints the off-air picture.
    if (!broadcast_.broadcasting()) {
        text->put_Format(kFormatCentredLine);
        if (!paused)
            DrawOffAirPicture(text.get());
    }
    if (!settings.caption.isEmpty()) {
        text->put_Format(kFormatTopLeft);
        // On a 640×480 picture the caption box sits at left 2, top 465, 636×18, along the bottom
        // edge.
        DrawOverlay(text.get(),
                    {8, settings.caption, settings.captionColor, QStringLiteral("000000"), false, 2,
                     picture_.height - 15, picture_.width - 4, 18});
    }
    if (settings.dateStamp) {
        text->put_Format(kFormatTopLeft);
        DrawOverlay(text.get(), {8, DateTimeStampText(clock_()), QStringLiteral("FFFFFF"),
                                 QStringLiteral("000000"), true, 5, 2, 150, 14});
    }
    if (paused) {
        text->put_Format(kFormatTopLeft);
        ComPtr<IOvRectX> source;
        std::int32_t sourceWidth = 0;
        // A text box exists only when graphic_ is set, so graphic_ is safe to use here. The strip
        // follows the source width: with 640, it spans left 593 to 638.
        if (SUCCEEDED(graphic_->get_SourceRect(source.put())) && source)
            source->get_Width(&sourceWidth);
        DrawOverlay(text.get(), {8, QStringLiteral("Paused"), QStringLiteral("000000"),
                                 QStringLiteral("CCCC00"), true, sourceWidth - 47, 2, 45, 14});
    }
}

void FramePipeline::DrawOffAirPicture(IOvTextX* text) {
    const QString offAir = QStringLiteral("OFF THE AIR");
    // The first draw fills the picture black. The 25 offsets from -2 to 2, 0 included, then leave
    // red around the letters, and the last unfilled draw restores the white.
    const int w = picture_.width, h = picture_.height;
    // Black picture with the words in white...
    DrawOverlay(text,
                {14, offAir, QStringLiteral("FFFFFF"), QStringLiteral("000000"), true, 0, 0, w, h});
    // ...a red border two pixels wide around them...
    for (int x = -2; x <= 2; ++x)
        for (int y = -2; y <= 2; ++y)
            DrawOverlay(text,
                        {14, offAir, QStringLiteral("FF0000"), std::nullopt, false, x, y, w, h});
    // ...and the white words again on top.
    DrawOverlay(text, {14, offAir, QStringLiteral("FFFFFF"), std::nullopt, false, 0, 0, w, h});
}

void FramePipeline::DrawOverlay(IOvTextX* text, const Overlay& o) {
    // Every overlay is drawn bold. The fill colour changes only when one is given; otherwise the
    // text box keeps the last colour set.
    SetFont(text, o.size, true);
    PutText(text, &IOvTextX::put_Text, o.text);
    PutText(text, &IOvTextX::put_ColorString, o.colorString);
    ComPtr<IOvRectX> box;
    if (SUCCEEDED(text->get_Box(box.put())) && box)
        PlaceBox(box.get(), o.left, o.top, o.width, o.height);
    if (o.fillColorString)
        PutText(text, &IOvTextX::put_FillColorString, *o.fillColorString);
    text->put_Fill(o.fill ? VARIANT_TRUE : VARIANT_FALSE);
    // Each call draws into the picture at once, so later overlays cover earlier ones.
    graphic_->DrawTextBox();
}

void FramePipeline::Rotate(int timeLapseCount) {
    if (!graphic_)
        return;
    // Rotation runs before Save within a tick.
    RotatePictures(files_.folder, files_.baseName, timeLapseCount);
}

void FramePipeline::Save() {
    if (!graphic_)
        return;
    const bool failed = FAILED(graphic_->Save());
    // The callback fires only when the state goes from working to failing. Three failures in a row
    // report once, and a success rearms the report.
    if (failed && !saveFailing_ && saveFailed_)
        saveFailed_(files_.PicturePath(1));
    saveFailing_ = failed;
    if (failed)
        return;
    // The saved bytes are reported before the file check below.
    if (pictureSaved_)
        ReportSavedPicture();
    if (!QFile::exists(files_.PicturePath(1)))
        return;
    ComPtr<IPictureDisp> picture;
    if (showPicture_ && SUCCEEDED(graphic_->get_Picture(picture.put())) && picture)
        showPicture_(picture.get());
}

void FramePipeline::ReportSavedPicture() {
    const ComPtr<IOvSavedJpeg> saved = graphic_.query<IOvSavedJpeg>();
    std::uint32_t size = 0;
    // The first call, with no buffer, asks only for the size. An answer other than S_OK, or a size
    // of zero, means nothing is reported.
    if (!saved || saved->CopySavedJpeg(nullptr, 0, &size) != S_OK || size == 0)
        return;
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (saved->CopySavedJpeg(reinterpret_cast<std::uint8_t*>(bytes.data()), size, &size) != S_OK)
        return;
    Bstr path;
    // This is the JPEG name set in Load.
    graphic_->get_Filename(path.put());
    pictureSaved_(QString::fromLatin1(path.latin1()), bytes);
}

} // namespace ov
