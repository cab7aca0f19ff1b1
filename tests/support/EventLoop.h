#pragma once

// Running the event loop from a test, while sockets, timers, child processes and the X server
// do their part.

#include <functional>

namespace ovtest {

// Runs the event loop until the condition holds or timeout_ms has passed; says whether it held.
// Between rounds it sleeps in the loop until something happens (at most a few milliseconds), so
// a long wait costs no processor time.
bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = 20000);

// Lets the events already posted run, and those they post in turn, for a short bounded while;
// then returns, whether or not more keep coming.
void RunPendingEvents();

} // namespace ovtest
