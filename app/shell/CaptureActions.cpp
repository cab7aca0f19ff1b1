/*
 * Turns the window's capture controls into calls on the capture service and the preview window. It
 * tracks whether the preview is hidden and the last device trouble. Each path that connects a
 * source clears that trouble, then refreshes the hint, which goes to both the preview and the
 * optional label over the picture well. The format and source dialogs note the connected index
 * before they open and act only while that index is still connected. The format dialog also stops
 * a running broadcast and restarts it afterwards.
 */
#include "CaptureActions.h"

#include "DriverDialogs.h"
#include "PreviewWindow.h"
#include "broadcast/Actions.h"
#include "broadcast/BroadcastState.h"
#include "capture/CaptureService.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

namespace ov {

CaptureActions::CaptureActions(CaptureService& capture, PreviewWindow& preview,
                               BroadcastActions& broadcast, const BroadcastState& broadcastState,
                               CaptureControls controls, QWidget* dialogParent, RunDialog runDialog)
    : capture_(capture), preview_(preview), broadcast_(broadcast), broadcastState_(broadcastState),
      controls_(controls), dialogParent_(dialogParent), runDialog_(std::move(runDialog)) {
    // Without an injected runner, dialogs run modally through exec.
    if (!runDialog_)
        runDialog_ = [](QDialog& dialog) { return dialog.exec(); };
}

void CaptureActions::EnumerateDrivers() {
    sourceNames_ = capture_.EnumerateDrivers();
    // Filling the list chooses nothing: the user (or the stored settings) does.
    const QSignalBlocker quiet(controls_.cmboSource);
    controls_.cmboSource->clear();
    controls_.cmboSource->addItems(sourceNames_);
    // Index -1 leaves the list without a choice, which SourceHint reads as no source chosen yet.
    controls_.cmboSource->setCurrentIndex(-1);
}

bool CaptureActions::ConnectFirstDriver() {
    // On failure the trouble text is kept as it was and only the hint is refreshed.
    if (!capture_.Connect(0)) {
        ShowSourceHint();
        return false;
    }
    deviceTrouble_.clear();
    ShowSourceHint();
    preview_.SetScale(true);
    preview_.SetPreviewRate(kPreviewRate_ms);
    preview_.SetPreview(true);
    return true;
}

void CaptureActions::SelectSource() {
    const int index = controls_.cmboSource->currentIndex();
    // A negative index connects nothing but still refreshes the hint below.
    if (index >= 0 && capture_.Connect(index)) {
        deviceTrouble_.clear();
        // A hidden preview stays parked; ShowPreview places it again later.
        if (!previewHidden_)
            preview_.PlaceForPreview();
    }
    ShowSourceHint();
}

void CaptureActions::HidePreview() {
    previewHidden_ = true;
    if (controls_.previewHiddenChanged)
        controls_.previewHiddenChanged(true);
    preview_.Park();
    preview_.SetPreview(false);
    controls_.hidePreviewButton->hide();
    controls_.showPreviewButton->show();
}

void CaptureActions::ShowPreview() {
    previewHidden_ = false;
    if (controls_.previewHiddenChanged)
        controls_.previewHiddenChanged(false);
    preview_.PlaceForPreview();
    preview_.SetPreview(true);
    controls_.showPreviewButton->hide();
    controls_.hidePreviewButton->show();
}

void CaptureActions::VideoFormat() {
    // The broadcast is restarted afterwards only if it was running before the dialog opened,
    // whatever the dialog's outcome.
    const bool wasBroadcasting = broadcastState_.broadcasting();
    if (wasBroadcasting)
        broadcast_.StopBroadcast();
    if (CaptureSource* source = capture_.Source()) {
        const int index = capture_.ConnectedIndex();
        VideoFormatDialog dialog(source->Formats(), source->CurrentFormat(), dialogParent_);
        // While the dialog is open another source may have been chosen (remote control).
        if (runDialog_(dialog) == QDialog::Accepted && capture_.ConnectedIndex() == index)
            capture_.SetFormat(dialog.ChosenFormat());
    }
    if (!previewHidden_)
        preview_.PlaceForPreview();
    if (wasBroadcasting)
        broadcast_.StartBroadcast();
}

void CaptureActions::VideoSource() {
    CaptureSource* source = capture_.Source();
    if (!source)
        return;
    const int index = capture_.ConnectedIndex();
    VideoSourceDialog dialog(
        source->Controls(),
        [this, index](std::uint32_t id, int value) {
            CaptureSource* now = capture_.Source();
            return now && capture_.ConnectedIndex() == index && now->SetControl(id, value);
        },
        dialogParent_);
    runDialog_(dialog);
}

void CaptureActions::FollowMainWindow() {
    if (!previewHidden_)
        preview_.MoveBesideMainWindow();
}

void CaptureActions::ReportDeviceTrouble(const QString& reason) {
    deviceTrouble_ = reason;
    ShowSourceHint();
}

// Device trouble outranks the no-source text, so a failing chosen source shows its reason rather
// than the choosing advice.
QString CaptureActions::SourceHint() const {
    if (!deviceTrouble_.isEmpty())
        return QStringLiteral("The video source gives no pictures:\n") + deviceTrouble_;
    if (controls_.cmboSource->currentIndex() < 0)
        return QStringLiteral("No video source yet.\nChoose one in Select Video Source under "
                              "Video Settings, then press Start.");
    return {};
}

void CaptureActions::ShowSourceHint() {
    const QString hint = SourceHint();
    preview_.SetHint(hint);
    if (QLabel* label = controls_.sourceHint) {
        label->setText(hint);
        label->setToolTip(hint);
        label->setVisible(!hint.isEmpty());
        // Raising keeps the label above the picture well's other children.
        label->raise();
    }
}

} // namespace ov
