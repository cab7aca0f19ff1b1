#pragma once

// Which community page shows the broadcast, as sent to the site: "0" for the user's own page
// (first item of cmboBroadcastTo), "1" for the shared community page (second item).

class QComboBox;

namespace ov {

struct AppState;

// Sets state.WebCamRoom from the list's position; any other position leaves it as it was.
void DeriveWebCamRoom(AppState& state, const QComboBox& cmboBroadcastTo);

} // namespace ov
