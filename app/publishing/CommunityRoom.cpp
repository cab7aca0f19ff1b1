#include "CommunityRoom.h"

#include "capture/AppState.h"

#include <QComboBox>

namespace ov {

void DeriveWebCamRoom(AppState& state, const QComboBox& cmboBroadcastTo) {
    switch (cmboBroadcastTo.currentIndex()) {
    case 0:
        state.WebCamRoom = QStringLiteral("0");
        break;
    case 1:
        state.WebCamRoom = QStringLiteral("1");
        break;
    default:
        break;
    }
}

} // namespace ov
