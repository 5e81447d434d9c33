#pragma once

#include <QMargins>
#include <QRect>

// Where the window goes: its client rectangle such that, with the window manager's frame around it,
// it lies inside the screen's available area (without panels and docks). A rectangle that starts
// off the area (left of it, or ending past it) comes back at the area's edge, as the window's start
// always did with the desktop; one larger than the area is made as large as the area.
QRect placeInside(const QRect &client, const QMargins &frame, const QRect &available);
