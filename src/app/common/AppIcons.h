#pragma once

#include <QPixmap>

// The program's small icons, drawn here so that they need no image plug-in.
enum class TAppIcon { Gear, Devices, Viewer, Refresh, Help, Hide, Eye, Test, Change };

QPixmap appIcon(TAppIcon kind, int size);
