/*
 * Sets AppState's WebCamRoom text from the destination drop-down's position, only for positions 0
 * and 1.
 */
#include "publishing/CommunityRoom.h"

#include "broadcast/AppState.h"

#include <QComboBox>

namespace ov {

void DeriveWebCamRoom(AppState& state, const QComboBox& cmboBroadcastTo) {
    const int position = cmboBroadcastTo.currentIndex();
    if (position == 0 || position == 1)
        state.WebCamRoom = QString::number(position);
}

} // namespace ov
