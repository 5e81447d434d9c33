#pragma once

namespace startup {

// Makes standard output and error reach the console the program was started from. A window
// program on Windows has none of its own; elsewhere there is nothing to do.
void useStartingConsole();

} // namespace startup
