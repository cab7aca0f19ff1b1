#pragma once

// What the web server needs of the program that runs it: the values a response is made from,
// and someone to carry out the remote control.

#include "server/PageSnapshot.h"
#include "server/RemoteControl.h"

namespace ov {

class ServerHost {
public:
    virtual ~ServerHost() = default;
    // The program's values now; asked once per request, and again after commands were applied.
    virtual PageSnapshot Snapshot() const = 0;
    // Carries out the commands in their order before the request is answered. It runs within
    // the request: it must neither run the event loop nor start or stop the server.
    virtual void Apply(const RemoteCommands& commands) = 0;
};

} // namespace ov
