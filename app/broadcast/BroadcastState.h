#pragma once

// What the broadcast is doing. The broadcast controls write it; the other parts read it.

namespace ov {

enum class BroadcastMode {
    Stopped,      // at start-up and after Stop: the off-air picture
    Paused,       // after Pause: the last picture with the paused strip
    Broadcasting, // a picture every interval
};

// The JPEG quality of the saved pictures.
enum class PictureQuality { High, Low };

constexpr int kQualityHigh = 85;
constexpr int kQualityLow = 25;

constexpr int CompressionQuality(PictureQuality quality) {
    return quality == PictureQuality::Low ? kQualityLow : kQualityHigh;
}

struct BroadcastState {
    BroadcastMode mode = BroadcastMode::Stopped;
    double interval_ms = 0; // between two pictures
    PictureQuality quality = PictureQuality::High;

    bool broadcasting() const { return mode == BroadcastMode::Broadcasting; }
};

} // namespace ov
