#pragma once

// Standard output and error of the program, which is a window program on Windows. Qt-free, so that
// the Windows file is cross-built and run under Wine.

#include <string_view>

namespace startup {

// Makes standard output and error reach the console the program was started from. Each stream is
// looked at on its own: one redirected to a file or a pipe keeps it, one with nowhere to go gets
// the starting console, if there is one. A window program on Windows has no console of its own;
// elsewhere there is nothing to do. Calling it again changes nothing.
void useStartingConsole();

// Writes UTF-8 text to standard output or error at once. On Windows a console gets it as UTF-16,
// so that every character shows whatever the console's code page; a file or a pipe gets the bytes.
void writeStandardOutput(std::string_view utf8);
void writeStandardError(std::string_view utf8);

} // namespace startup
