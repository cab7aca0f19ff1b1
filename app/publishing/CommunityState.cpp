/*
 * Turns a destination-list position into an optional room, keeping the previous room otherwise,
 * and a room into its WCR text.
 */
#include "publishing/CommunityState.h"

namespace ov {

std::optional<int> RoomForDestination(int position, std::optional<int> previous) {
    if (position == 0 || position == 1)
        return position;
    return previous;
}

QString RoomParameter(std::optional<int> room) {
    return room ? QString::number(*room) : QString();
}

} // namespace ov
