// The system-wide settings outside Windows: the first <folder>.json along $XDG_CONFIG_DIRS, in the
// form of a user's store, with the names it locks as a JSON array of strings.
#include "settings/SystemSettings.h"

#include "settings/FileSettingsBackend.h"
#include "settings/Utf16.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The XDG base directory rules: an unset or empty variable means /etc/xdg; relative paths are
// ignored.
QStringList systemConfigDirs() {
  const QString variable = qEnvironmentVariable("XDG_CONFIG_DIRS");
  QStringList dirs;
  for (const QString &dir : variable.split(u':', Qt::SkipEmptyParts)) {
    if (QDir::isAbsolutePath(dir) && !dirs.contains(dir))
      dirs.append(dir);
  }
  if (dirs.isEmpty())
    dirs.append(u"/etc/xdg"_s);
  return dirs;
}

bool exists(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

TSettingsRead<TSystemSettings> failed(const QString &why) {
  TSettingsRead<TSystemSettings> r;
  r.status = TSettingsStatus::Failed;
  r.detail = toU16(why);
  return r;
}

class SystemSettingsFile final : public TSystemSettingsSource {
public:
  SystemSettingsFile(const QString &folder, std::u16string lockedName) : m_lockedName(std::move(lockedName)) {
    for (const QString &dir : systemConfigDirs())
      m_candidates.append(QDir::cleanPath(dir) + u'/' + folder + u".json"_s);
  }

  TSettingsRead<TSystemSettings> read() override {
    const QString path = firstExisting();
    TSettingsRead<TSystemSettings> r;
    if (path.isEmpty()) {
      m_file.reset();
      return r;
    }
    if (!m_file || path != m_path) {
      m_file.reset();
      TSettingsOpenResult opened = TFileSettingsBackend::open(path, false);
      if (!opened.backend) {
        if (!exists(path)) // removed meanwhile
          return r;
        return failed(fromU16(opened.detail));
      }
      m_file.reset(static_cast<TFileSettingsBackend *>(opened.backend.release()));
      m_path = path;
    }
    TSettingsRead<std::vector<TSettingsEntry>> all = m_file->entries();
    if (all.status != TSettingsStatus::Ok)
      return failed(fromU16(all.detail));
    TSettingsRead<std::optional<json::Value>> locked = m_file->member(m_lockedName);
    if (locked.status != TSettingsStatus::Ok)
      return failed(fromU16(locked.detail));
    if (locked.value) {
      const json::Value &list = *locked.value;
      bool names = list.isArray();
      for (qsizetype i = 0; names && i < list.size(); ++i)
        names = list.at(i).isString();
      if (!names)
        return failed(path + u": \""_s + fromU16(m_lockedName) +
                      u"\" is not a list of value names, such as [\"bs2-api-url\"]"_s);
      for (qsizetype i = 0; i < list.size(); ++i)
        r.value.locked.push_back(toU16(list.at(i).text()));
    }
    for (TSettingsEntry &entry : all.value) {
      if (entry.name != m_lockedName)
        r.value.values.push_back(std::move(entry));
    }
    r.value.where = toU16(path);
    return r;
  }

  std::u16string changeStamp() override {
    const QString path = firstExisting();
    if (path.isEmpty())
      return u"none";
    return toU16(path) + u'|' + TFileSettingsBackend::stampOf(path);
  }

  std::u16string location() override {
    const QString path = firstExisting();
    return toU16(path.isEmpty() ? m_candidates.join(u", "_s) : path);
  }

private:
  QString firstExisting() const {
    for (const QString &candidate : m_candidates) {
      if (exists(candidate))
        return candidate;
    }
    return {};
  }

  QStringList m_candidates;
  std::u16string m_lockedName;
  QString m_path;
  std::unique_ptr<TFileSettingsBackend> m_file;
};

} // namespace

std::unique_ptr<TSystemSettingsSource> OpenSystemSettings(const std::u16string &folder,
                                                          const std::u16string &lockedName) {
  return std::make_unique<SystemSettingsFile>(fromU16(folder), lockedName);
}
