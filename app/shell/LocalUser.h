#pragma once

// The person at the program's screen, whom the idle monitor watches.

#include <memory>

namespace ov {
class InputWatch;
}

namespace ovshell {

// Whether a person can be at the program's screen to see its window and use its keyboard and
// mouse. Not when it draws offscreen (run headless or as a service, or started with
// --headless) and not when the session has no display.
bool HasLocalUser();

// What tells the idle monitor of the local user's keyboard and mouse, chosen once at start-up;
// null, after one line on standard error saying that the idle stop is off, where there is no
// local user or nothing can see their input.
std::unique_ptr<ov::InputWatch> WatchLocalUser();

} // namespace ovshell
