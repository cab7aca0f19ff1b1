#include "CaptureActions.h"

#include "DriverDialogs.h"
#include "PreviewWindow.h"
#include "broadcast/Actions.h"
#include "broadcast/BroadcastState.h"
#include "capture/CaptureService.h"

#include <QAbstractButton>
#include <QComboBox>

namespace ov {

CaptureActions::CaptureActions(CaptureService& capture, PreviewWindow& preview,
                               BroadcastActions& broadcast, const BroadcastState& broadcastState,
                               CaptureControls controls, QWidget* dialogParent, RunDialog runDialog)
    : capture_(capture), preview_(preview), broadcast_(broadcast), broadcastState_(broadcastState),
      controls_(controls), dialogParent_(dialogParent), runDialog_(std::move(runDialog)) {
    if (!runDialog_)
        runDialog_ = [](QDialog& dialog) { return dialog.exec(); };
}

void CaptureActions::EnumerateDrivers() {
    sourceNames_ = capture_.EnumerateDrivers();
    // Filling the list chooses nothing: the user (or the stored settings) does.
    const QSignalBlocker quiet(controls_.cmboSource);
    controls_.cmboSource->clear();
    controls_.cmboSource->addItems(sourceNames_);
    controls_.cmboSource->setCurrentIndex(-1);
}

bool CaptureActions::ConnectFirstDriver() {
    if (!capture_.Connect(0))
        return false;
    preview_.SetScale(true);
    preview_.SetPreviewRate(kPreviewRate_ms);
    preview_.SetPreview(true);
    return true;
}

void CaptureActions::SelectSource() {
    const int index = controls_.cmboSource->currentIndex();
    if (index < 0)
        return;
    if (capture_.Connect(index) && !previewHidden_)
        preview_.PlaceForPreview();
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

} // namespace ov
