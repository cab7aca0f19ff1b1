#pragma once

// What the program knows of the community site: where it is, who is signed in there, which of
// its pages shows the broadcast, and whether its answers are being read. The community pages
// own it.

#include <QString>

#include <optional>

namespace ov {

struct CommunityState {
    QString host;         // the site's host name, optionally with ":port"
    QString vendorFolder; // the user's folder on the site; empty while signed out
    // The page that shows the broadcast (the site's WCR parameter): 0 the user's own page, 1 the
    // community page; none until a destination has been chosen.
    std::optional<int> room;
    bool checkingAnswers = false; // the log-in page is read once it has loaded
};

// The room for a position of the destination list: positions 0 and 1 are rooms; any other
// position (nothing chosen) keeps the room before.
std::optional<int> RoomForDestination(int position, std::optional<int> previous);

// The room as the site's WCR parameter: its number, empty when none has been chosen.
QString RoomParameter(std::optional<int> room);

} // namespace ov
