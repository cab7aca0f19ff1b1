// Real ticks of the frame pipeline with the imaging library made through the class loader and
// the built-in test pattern as the camera: what the pipeline tells of the picture it saved.

#include "FakeDevices.h"
#include "FileSizeLimit.h"
#include "TestFiles.h"

#include "OvAPI/Loader.h"
#include "OvAPI/OvAPI.h"
#include "broadcast/BroadcastState.h"
#include "broadcast/FramePipeline.h"
#include "broadcast/PictureFiles.h"
#include "capture/CaptureService.h"

#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

struct Saved {
    QString path;
    QByteArray bytes;
};

class FramePipelineSaved : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(SUCCEEDED(loader.create(CLSID_OvGraphicX, graphic)) && graphic)
            << loader.lastError();
        graphic->put_SaveType(ovitJpeg);
        graphic->put_CompressionQuality(85);
        capture.EnumerateDrivers();
        ASSERT_TRUE(capture.Connect(0)) << "the test pattern";
        broadcast.mode = ov::BroadcastMode::Broadcasting;
        pipeline.emplace(files, graphic, capture, broadcast, &frameTimer,
                         [] { return ov::FrameSettings{QStringLiteral("caption"),
                                                       QStringLiteral("FFFFFF"), true, 3}; });
        pipeline->SetPictureSaved([this](const QString& path, const QByteArray& bytes) {
            saved.push_back({path, bytes});
        });
    }

    QTemporaryDir dir;
    ov::PictureFiles files = ov::PictureFiles::InFolder(dir.path());
    ovapi::ClassLoader loader{OV_API_LIBRARY};
    ComPtr<IOvGraphicX> graphic;
    FakeDevices devices;
    ov::CaptureService capture{devices};
    ov::BroadcastState broadcast;
    QTimer frameTimer;
    std::optional<ov::FramePipeline> pipeline;
    std::vector<Saved> saved;
};

TEST_F(FramePipelineSaved, EachTickTellsTheBytesOfTheFileItWrote) {
    for (int tick = 1; tick <= 3; ++tick) {
        pipeline->Tick();
        ASSERT_EQ(saved.size(), std::size_t(tick));
        EXPECT_EQ(saved.back().path, files.PicturePath(1));
        EXPECT_TRUE(saved.back().bytes.startsWith("\xFF\xD8")) << tick;
        EXPECT_EQ(saved.back().bytes, ovtest::ReadAll(files.PicturePath(1))) << tick;
        // The picture saved before is now picture 2.
        if (tick > 1) {
            EXPECT_EQ(saved[tick - 2].bytes, ovtest::ReadAll(files.PicturePath(2))) << tick;
        }
    }
}

TEST_F(FramePipelineSaved, NothingIsToldWhenTheSaveFailsOrGivesNoJpeg) {
    pipeline->Tick();
    ASSERT_EQ(saved.size(), 1u);
    int failures = 0;
    pipeline->SetSaveFailed([&](const QString&) { ++failures; });
    {
        // Every write past a few bytes fails, as on a full disk.
        FileSizeLimit full(16);
        pipeline->Tick();
    }
    ASSERT_EQ(failures, 1);
    EXPECT_EQ(saved.size(), 1u) << "the save failed";
    // A bitmap save succeeds, but the library has no JPEG bytes to give.
    graphic->put_SaveType(ovitBitmap);
    pipeline->Tick();
    EXPECT_EQ(saved.size(), 1u) << "a bitmap was saved";
    graphic->put_SaveType(ovitJpeg);
    pipeline->Tick();
    ASSERT_EQ(saved.size(), 2u) << "saving works again";
    EXPECT_EQ(saved.back().bytes, ovtest::ReadAll(files.PicturePath(1)));
}

} // namespace
