#pragma once

// The two dialogs of a capture source. "Video Format" offers the source's pixel formats, their
// frame sizes and rates; "Video Source" its settings (brightness, contrast, white balance, ...),
// which act at once.

#include "capture/CaptureSource.h"

#include <QDialog>

#include <functional>

class QComboBox;

namespace ov {

class VideoFormatDialog : public QDialog {
    Q_OBJECT
public:
    // Opens with the current format chosen.
    VideoFormatDialog(std::vector<PixelFormatChoice> formats, const VideoFormat& current,
                      QWidget* parent);
    VideoFormat ChosenFormat() const;

private:
    void fillSizes(int formatIndex);
    void fillRates(int sizeIndex);

    std::vector<PixelFormatChoice> formats_;
    QComboBox* format_;
    QComboBox* size_;
    QComboBox* rate_;
};

class VideoSourceDialog : public QDialog {
    Q_OBJECT
public:
    using SetControl = std::function<bool(std::uint32_t id, int value)>;
    // One row per control: a slider for a number, a check box for a switch, a list for a menu.
    // Each change is handed to setControl at once.
    VideoSourceDialog(const std::vector<ControlInfo>& controls, SetControl setControl,
                      QWidget* parent);

private:
    SetControl setControl_;
};

} // namespace ov
