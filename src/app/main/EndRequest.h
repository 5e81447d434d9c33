#pragma once

#include <functional>

namespace startup {

// Runs `request` on the event loop when the process is asked to end from outside: SIGTERM (the
// session's log-out, a service manager), SIGHUP (the terminal or session went away) or SIGINT on
// Linux. Windows ends a session through the window system, which Qt turns into the application's
// quit. After the first request the signals take their default action again, so a second one ends
// a program whose close hangs. Called once, after the application object exists.
void whenAskedToEnd(std::function<void()> request);

} // namespace startup
