#pragma once

#include <QString>

// What a dialog field asks for: a file, a folder, or a file whose folder is made ready.
enum class TOpenDialog_File_or_Directory { OD_File, OD_Directory, OD_Directory_File };

// The folder part of a path: up to its last "\" or "/" (either separator), empty when it has none.
QString PathFolderPart(const QString &path);
// What follows the folder part and its separator.
QString PathFileName(const QString &path);
// The folder that a dialog field's default asks to exist: the default itself for a folder field,
// its folder part for the two file kinds.
QString DialogDefaultFolder(TOpenDialog_File_or_Directory kind, const QString &def);
