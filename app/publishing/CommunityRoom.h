#pragma once

// Which community page shows the broadcast, as the site expects it in its WCR parameter.

class QComboBox;

namespace ov {

struct AppState;

// Sets WebCamRoom from the drop-down list: position 0 gives "0", position 1 gives "1"; any other
// position (nothing chosen) keeps the previous value.
void DeriveWebCamRoom(AppState& state, const QComboBox& cmboBroadcastTo);

} // namespace ov
