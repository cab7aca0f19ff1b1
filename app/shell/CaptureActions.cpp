#include "CaptureActions.h"

#include "DriverDialogs.h"
#include "PreviewWindow.h"
#include "broadcast/Actions.h"
#include "broadcast/AppState.h"
#include "capture/CaptureService.h"
#include "server/PageTemplates.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace ov {

CaptureActions::CaptureActions(AppState& state, CaptureService& capture, PreviewWindow& preview,
                               BroadcastActions& broadcast, CaptureControls controls,
                               QWidget* dialogParent, RunDialog runDialog)
    : state_(state), capture_(capture), preview_(preview), broadcast_(broadcast),
      controls_(controls), dialogParent_(dialogParent), runDialog_(std::move(runDialog)) {
    if (!runDialog_)
        runDialog_ = [](QDialog& dialog) { return dialog.exec(); };
}

void CaptureActions::EnumerateDrivers() {
    const QStringList names = capture_.EnumerateDrivers();
    {
        // Filling the list chooses nothing: the user (or the stored settings) does.
        const QSignalBlocker quiet(controls_.cmboSource);
        controls_.cmboSource->clear();
        controls_.cmboSource->addItems(names);
        controls_.cmboSource->setCurrentIndex(-1);
    }
    state_.CaptureDriverNames.fill(QString());
    for (int i = 0; i < names.size() && i + 1 < int(state_.CaptureDriverNames.size()); ++i)
        state_.CaptureDriverNames[std::size_t(i) + 1] = names[i];
    state_.HTTPWebCamList = WebCamListHtml(names);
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
    if (capture_.Connect(index) && !state_.HidePreview)
        preview_.PlaceForPreview();
}

void CaptureActions::PreviewOff() {
    state_.HidePreview = true;
    controls_.txtPreviewOnOff->setText(QStringLiteral("True"));
    preview_.Park();
    preview_.SetPreview(false);
    controls_.btnPreviewOn->hide();
    controls_.btnPreviewOff->show();
}

void CaptureActions::PreviewOn() {
    state_.HidePreview = false;
    controls_.txtPreviewOnOff->setText(QStringLiteral("False"));
    preview_.PlaceForPreview();
    preview_.SetPreview(true);
    controls_.btnPreviewOff->hide();
    controls_.btnPreviewOn->show();
}

void CaptureActions::VideoFormat() {
    const bool wasBroadcasting = state_.BroadcastingVideo;
    if (wasBroadcasting)
        broadcast_.StopBroadcast();
    if (CaptureSource* source = capture_.Source()) {
        const int index = capture_.ConnectedIndex();
        VideoFormatDialog dialog(source->Formats(), source->CurrentFormat(), dialogParent_);
        // While the dialog is open another source may have been chosen (remote control).
        if (runDialog_(dialog) == QDialog::Accepted && capture_.ConnectedIndex() == index)
            capture_.SetFormat(dialog.ChosenFormat());
    }
    if (!state_.HidePreview)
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
    if (!state_.HidePreview)
        preview_.MoveBesideMainWindow();
}

} // namespace ov
