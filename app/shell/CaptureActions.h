#pragma once

// What the window's capture controls do: listing the sources at start-up, connecting the first,
// choosing a source, the preview buttons, the format and source dialogs, and keeping the
// preview beside the window after a drag.

#include <QStringList>

#include <functional>

class QAbstractButton;
class QComboBox;
class QDialog;
class QLabel;
class QWidget;

namespace ov {

class BroadcastActions;
struct BroadcastState;
class CaptureService;
class PreviewWindow;

struct CaptureControls {
    QComboBox* cmboSource = nullptr;
    QAbstractButton* hidePreviewButton = nullptr;          // shown while the preview is on
    QAbstractButton* showPreviewButton = nullptr;          // shown while it is off
    std::function<void(bool hidden)> previewHiddenChanged; // told at each hide and show
    QLabel* sourceHint = nullptr;                          // over the picture well; optional
};

class CaptureActions {
public:
    // Runs a modal dialog; the program's runs QDialog::exec.
    using RunDialog = std::function<int(QDialog&)>;

    CaptureActions(CaptureService& capture, PreviewWindow& preview, BroadcastActions& broadcast,
                   const BroadcastState& broadcastState, CaptureControls controls,
                   QWidget* dialogParent, RunDialog runDialog = {});

    // Start-up: the drivers into cmboSource (none selected) and SourceNames.
    void EnumerateDrivers();
    // The capture sources found at start-up, in their order.
    const QStringList& SourceNames() const { return sourceNames_; }
    bool PreviewHidden() const { return previewHidden_; }
    // Start-up: connects driver 0; when it connects, scaling on, the 66 ms rate, preview on.
    bool ConnectFirstDriver();
    // cmboSource's choice: connects the driver at the selected position.
    void SelectSource();
    void HidePreview();
    void ShowPreview();
    void VideoFormat(); // btnVideoFormat
    void VideoSource(); // btnVideoProperties
    // After the main window was dragged.
    void FollowMainWindow();
    // The connected source failed or was lost: the reason is shown until a source connects.
    void ReportDeviceTrouble(const QString& reason);
    // What the picture well and the preview say while no pictures come: the source's trouble,
    // else how to choose a source while none is chosen, else nothing.
    QString SourceHint() const;

private:
    void ShowSourceHint();

    CaptureService& capture_;
    PreviewWindow& preview_;
    BroadcastActions& broadcast_;
    const BroadcastState& broadcastState_;
    CaptureControls controls_;
    QWidget* dialogParent_;
    RunDialog runDialog_;
    QStringList sourceNames_;
    bool previewHidden_ = false;
    QString deviceTrouble_;
};

} // namespace ov
