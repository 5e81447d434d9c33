#pragma once

// The Windows console's part of reading a password: Win32 only, no Qt, so that it is cross-built
// and run under Wine. PasswordInputWin.cpp gives it to the tool.

#include <string>
#include <vector>

namespace passwordinput::console {

// Whether standard input is a console (not a file or a pipe).
bool inputIsConsole();

// Shows each prompt on standard error and reads one line for it from standard input, with the
// console's echo off throughout and its mode put back afterwards, also on Ctrl+C. Read as UTF-16,
// so every character arrives whatever the console's code page. Fewer lines when the input ends.
std::vector<std::wstring> readHiddenLines(const std::vector<std::wstring> &prompts);

} // namespace passwordinput::console
