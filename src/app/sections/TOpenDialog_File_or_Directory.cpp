#include "app/sections/TOpenDialog_File_or_Directory.h"

namespace {

qsizetype lastSeparator(const QString &path) {
  return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
}

} // namespace

QString PathFolderPart(const QString &path) {
  const qsizetype at = lastSeparator(path);
  return at < 0 ? QString() : path.left(at);
}

QString PathFileName(const QString &path) { return path.mid(lastSeparator(path) + 1); }

QString DialogDefaultFolder(TOpenDialog_File_or_Directory kind, const QString &def) {
  return kind == TOpenDialog_File_or_Directory::OD_Directory ? def : PathFolderPart(def);
}
