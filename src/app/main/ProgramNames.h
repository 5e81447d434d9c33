#pragma once

#include <QString>

// The names a desktop matches the running window with its menu entry by: the window class (X11's
// WM_CLASS, which the entry's StartupWMClass names) and the entry's own name (Wayland's app id).
namespace startup {

QString programWindowClass();
QString programDesktopFileName(); // without ".desktop"
// Gives the application both names; before the first window is created.
void nameProgram();

} // namespace startup
