#include "settings/FileSettingsBackend.h"

#include "settings/Utf16.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <atomic>

#include <sys/stat.h>

#include <cerrno>

#include <charconv>
#include <chrono>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// TFileSettingsBackend::LockTimes, in milliseconds. An unreadable lock file older than the grace
// was left by a killed locker (a live one fills it at once).
std::atomic<std::chrono::milliseconds::rep> lockWaitMs{TFileSettingsBackend::LockTimes{}.wait.count()};
std::atomic<std::chrono::milliseconds::rep> unreadableGraceMs{
    TFileSettingsBackend::LockTimes{}.unreadableGrace.count()};
// A temporary copy this old belongs to a writer that died: a live one replaces the file in milliseconds.
constexpr std::chrono::seconds kLeftoverAge{60};

TSettingsOutcome failed(const QString &why) { return {TSettingsStatus::Failed, toU16(why)}; }

template <typename T> TSettingsRead<T> failedRead(const TSettingsOutcome &outcome) {
  TSettingsRead<T> r;
  static_cast<TSettingsOutcome &>(r) = outcome;
  return r;
}

enum class FileState { Read, Missing, Unreadable };

FileState readFile(const QString &path, QByteArray &bytes, QString &why) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (!QFileInfo::exists(path))
      return FileState::Missing;
    why = path + u": "_s + file.errorString();
    return FileState::Unreadable;
  }
  bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    why = path + u": "_s + file.errorString();
    return FileState::Unreadable;
  }
  return FileState::Read;
}

// The file's object, or an explanation of why it is not one.
std::optional<json::Value> parseStore(const QString &path, const QByteArray &bytes, QString &why) {
  QByteArrayView text(bytes);
  if (text.startsWith("\xEF\xBB\xBF")) // a byte-order mark some editors add
    text = text.sliced(3);
  try {
    json::Value root = json::Value::parse(text);
    if (root.isObject())
      return root;
    why = path + u": not a JSON object"_s;
  } catch (const json::ParseError &e) {
    why = path + u": "_s + e.message();
  }
  return std::nullopt;
}

QString quoted(QStringView text) { return u'"' + json::escape(text) + u'"'; }

// Member order is kept; the file is indented so that an administrator can edit it by hand.
QByteArray serialise(const std::vector<std::pair<QString, QString>> &members) {
  if (members.empty())
    return QByteArrayLiteral("{}\n");
  QString out = u"{\n"_s;
  for (std::size_t i = 0; i < members.size(); ++i) {
    out += u"  "_s + quoted(members[i].first) + u": "_s + members[i].second;
    out += i + 1 < members.size() ? u",\n"_s : u"\n"_s;
  }
  out += u"}\n"_s;
  return out.toUtf8();
}

// Why a file call failed, in the system's words: Qt 6.4 says "Unknown error" for a short write (a full
// disk), so the cause is read from errno, taken right after the call.
QString failureText(const QFileDevice &file, int cause) {
  const QString qt = file.errorString();
  if (cause != 0 && (qt.isEmpty() || qt == u"Unknown error"_s))
    return qt_error_string(cause);
  return qt;
}

QString replaceFile(const QString &path, const QByteArray &bytes) {
  QSaveFile file(path);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly))
    return path + u": "_s + failureText(file, errno);
  // Holds the encoded administrator password: owner only, whatever the umask or the old file said.
  errno = 0;
  if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    return path + u": cannot restrict permissions: "_s + failureText(file, errno);
  // QSaveFile buffers writes, and Qt 6.4's commit() reports success even when flushing that buffer
  // failed (a full disk): flush first, so that a short write keeps the old file.
  errno = 0;
  if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
    return path + u": "_s + failureText(file, errno);
  return {};
}

// Temporary copies that QSaveFile names <file>.XXXXXX and a killed writer left behind. Each holds a
// whole store, encoded password included.
void removeLeftovers(const QString &path) {
  const QFileInfo store(path);
  const QRegularExpression pattern(u'^' + QRegularExpression::escape(store.fileName()) +
                                   u"\\.[A-Za-z0-9]{6}$"_s);
  const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-kLeftoverAge.count());
  QDirIterator it(store.absolutePath(), {store.fileName() + u".*"_s},
                  QDir::Files | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    const QFileInfo leftover(it.next());
    if (pattern.match(leftover.fileName()).hasMatch() && leftover.lastModified().toUTC() < cutoff)
      QFile::remove(leftover.absoluteFilePath());
  }
}

// A lock file beside the settings file, shared with other processes. QLockFile's own waiting
// sleeps 100 ms and more between tries; a write takes a few milliseconds, so poll briskly.
class StoreLock {
public:
  explicit StoreLock(const QString &path) : m_lock(path + u".lock"_s) {}

  QString acquire() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitMs.load());
    std::chrono::microseconds pause{200};
    errno = 0;
    while (!m_lock.tryLock(0)) {
      if (m_lock.error() != QLockFile::LockFailedError)
        return m_lock.fileName() + u": cannot create the lock file"_s +
               (errno != 0 ? u" ("_s + qt_error_string(errno) + u")"_s : QString());
      if (takeOverUnreadable())
        continue;
      if (std::chrono::steady_clock::now() >= deadline)
        return m_lock.fileName() + u": still locked by another process"_s;
      QThread::usleep(static_cast<unsigned long>(pause.count()));
      pause = std::min(pause * 2, std::chrono::microseconds{20000});
    }
    return {};
  }

private:
  struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId &) const = default;
  };
  std::optional<FileId> lockFileId() const {
    struct stat st {};
    if (::stat(QFile::encodeName(m_lock.fileName()).constData(), &st) != 0)
      return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
  }
  bool unreadable() const {
    qint64 pid = 0;
    QString host, app;
    return !m_lock.getLockInfo(&pid, &host, &app);
  }

  // QLockFile takes over at once a lock whose process of this machine is gone, but an empty or
  // unreadable one (its writer killed between creating and filling it) only after 30 s. A live
  // locker fills its file microseconds after creating it, so the same file seen unreadable for
  // the grace is taken over, under QLockFile's own ".rmlock" so that two takers never remove
  // each other's fresh lock.
  bool takeOverUnreadable() {
    const std::optional<FileId> id = lockFileId();
    if (!id || !unreadable()) {
      m_unreadable.reset();
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!m_unreadable || m_unreadable->first != *id) {
      m_unreadable.emplace(*id, now);
      return false;
    }
    if (now - m_unreadable->second < std::chrono::milliseconds(unreadableGraceMs.load()))
      return false;
    QLockFile removal(m_lock.fileName() + u".rmlock"_s);
    if (!removal.tryLock(0))
      return false;
    m_unreadable.reset();
    return lockFileId() == id && unreadable() && m_lock.removeStaleLockFile();
  }

  QLockFile m_lock;
  std::optional<std::pair<FileId, std::chrono::steady_clock::time_point>> m_unreadable;
};

std::optional<std::int32_t> toInt32(const json::Value &value) {
  if (!value.isNumber())
    return std::nullopt;
  QByteArrayView digits = value.utf8();
  const char *first = digits.data();
  const char *last = first + digits.size();
  std::int32_t result = 0;
  auto [end, error] = std::from_chars(first, last, result);
  if (error != std::errc() || end != last) // fractions, exponents and out-of-range numbers
    return std::nullopt;
  return result;
}

} // namespace

void TFileSettingsBackend::setLockTimes(LockTimes times) {
  lockWaitMs = std::max<std::chrono::milliseconds::rep>(0, times.wait.count());
  unreadableGraceMs = std::max<std::chrono::milliseconds::rep>(0, times.unreadableGrace.count());
}

TFileSettingsBackend::LockTimes TFileSettingsBackend::lockTimes() {
  return {std::chrono::milliseconds(lockWaitMs.load()), std::chrono::milliseconds(unreadableGraceMs.load())};
}

QString TFileSettingsBackend::pathFor(const QString &folder) {
  if (folder.isEmpty() || folder == u"."_s || folder == u".."_s || folder.contains(u'/') ||
      folder.contains(u'\\') || folder.contains(QChar(0)))
    return {};
  QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (dir.isEmpty())
    return {};
  return dir + u'/' + folder + u".json"_s;
}

TSettingsOpenResult TFileSettingsBackend::open(const QString &path, bool canCreate) {
  std::unique_ptr<TFileSettingsBackend> store(new TFileSettingsBackend(path));
  QByteArray bytes;
  QString why;
  switch (readFile(path, bytes, why)) {
  case FileState::Unreadable:
    return {nullptr, toU16(why)};
  case FileState::Missing: {
    if (!canCreate)
      return {nullptr, toU16(path + u": no such file"_s)};
    QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
      return {nullptr, toU16(dir + u": cannot create the folder"_s)};
    StoreLock lock(path);
    why = lock.acquire();
    if (!why.isEmpty())
      return {nullptr, toU16(why)};
    // Another process may have created it meanwhile.
    FileState again = readFile(path, bytes, why);
    if (again == FileState::Unreadable)
      return {nullptr, toU16(why)};
    if (again == FileState::Missing) {
      bytes = serialise({});
      why = replaceFile(path, bytes);
      if (!why.isEmpty())
        return {nullptr, toU16(why)};
    }
    break;
  }
  case FileState::Read:
    break;
  }
  std::optional<json::Value> root = parseStore(path, bytes, why);
  if (!root)
    return {nullptr, toU16(why + u"; the file was left as it is"_s)};
  store->m_bytes = std::move(bytes);
  store->m_root = std::move(root);
  return {std::move(store), {}};
}

std::u16string TFileSettingsBackend::changeStamp() { return stampOf(m_path); }

std::u16string TFileSettingsBackend::stampOf(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    return u"missing";
  // A write replaces the file (another inode) or at least moves its change time.
  const auto number = [](auto value) { return toU16(QString::number(static_cast<qlonglong>(value))); };
  return number(st.st_ino) + u':' + number(st.st_size) + u':' + number(st.st_mtim.tv_sec) + u'.' +
         number(st.st_mtim.tv_nsec) + u':' + number(st.st_ctim.tv_sec) + u'.' + number(st.st_ctim.tv_nsec);
}

TSettingsOutcome TFileSettingsBackend::refresh() {
  // Read again only when the file changed since it was last read or written.
  const std::u16string stamp = changeStamp();
  if (m_root && !m_readStamp.empty() && stamp == m_readStamp)
    return {};
  QByteArray bytes;
  QString why;
  switch (readFile(m_path, bytes, why)) {
  case FileState::Unreadable:
    return failed(why);
  case FileState::Missing: // removed behind our back: an empty folder
    if (m_bytes || !m_root) {
      m_bytes.reset();
      m_root = json::Value::parse(QByteArrayView("{}"));
    }
    return {};
  case FileState::Read:
    break;
  }
  if (bytes != m_bytes) {
    m_bytes = std::move(bytes);
    m_root.reset();
  }
  if (!m_root) { // parsed only when the bytes changed
    m_root = parseStore(m_path, *m_bytes, why);
    if (!m_root)
      return failed(why);
  }
  m_readStamp = stamp;
  return {};
}

TSettingsRead<std::vector<TSettingsEntry>> TFileSettingsBackend::entries() {
  TSettingsOutcome fresh = refresh();
  if (fresh.status != TSettingsStatus::Ok)
    return failedRead<std::vector<TSettingsEntry>>(fresh);
  TSettingsRead<std::vector<TSettingsEntry>> r;
  QSet<QString> seen; // a hand-edited file may repeat a name: its first member is the one read
  for (const json::Member &m : m_root->members()) {
    const QString name = m.name();
    if (seen.contains(name))
      continue;
    seen.insert(name);
    TSettingsEntry entry;
    entry.name = toU16(name);
    if (m.value().isString()) {
      entry.kind = TSettingsEntry::Kind::String;
      entry.text = toU16(m.value().text());
    } else if (std::optional<std::int32_t> n = toInt32(m.value())) {
      entry.kind = TSettingsEntry::Kind::Integer;
      entry.number = *n;
    }
    r.value.push_back(std::move(entry));
  }
  return r;
}

TSettingsRead<std::optional<json::Value>> TFileSettingsBackend::current(const std::u16string &name) {
  TSettingsOutcome fresh = refresh();
  if (fresh.status != TSettingsStatus::Ok)
    return failedRead<std::optional<json::Value>>(fresh);
  TSettingsRead<std::optional<json::Value>> r;
  r.value = m_root->member(QStringView(fromU16(name)));
  return r;
}

TSettingsRead<std::u16string> TFileSettingsBackend::readString(const std::u16string &name) {
  auto found = current(name);
  TSettingsRead<std::u16string> r;
  if (found.status != TSettingsStatus::Ok)
    return failedRead<std::u16string>(found);
  if (!found.value)
    r.status = TSettingsStatus::Absent;
  else if (!found.value->isString())
    r.status = TSettingsStatus::OtherKind;
  else
    r.value = toU16(found.value->text());
  return r;
}

TSettingsRead<std::int32_t> TFileSettingsBackend::readInteger(const std::u16string &name) {
  auto found = current(name);
  TSettingsRead<std::int32_t> r;
  if (found.status != TSettingsStatus::Ok)
    return failedRead<std::int32_t>(found);
  if (!found.value) {
    r.status = TSettingsStatus::Absent;
  } else if (std::optional<std::int32_t> n = toInt32(*found.value)) {
    r.value = *n;
  } else {
    r.status = TSettingsStatus::OtherKind;
  }
  return r;
}

TSettingsRead<bool> TFileSettingsBackend::valueExists(const std::u16string &name) {
  auto found = current(name);
  if (found.status != TSettingsStatus::Ok)
    return failedRead<bool>(found);
  TSettingsRead<bool> r;
  r.value = found.value.has_value();
  return r;
}

TSettingsRead<std::vector<std::u16string>> TFileSettingsBackend::valueNames() {
  TSettingsOutcome fresh = refresh();
  if (fresh.status != TSettingsStatus::Ok)
    return failedRead<std::vector<std::u16string>>(fresh);
  // A hand-edited file may repeat a name; only its first member is ever read, so it counts once.
  TSettingsRead<std::vector<std::u16string>> r;
  for (const json::Member &m : m_root->members()) {
    std::u16string name = toU16(m.name());
    if (std::find(r.value.begin(), r.value.end(), name) == r.value.end())
      r.value.push_back(std::move(name));
  }
  return r;
}

TSettingsOutcome TFileSettingsBackend::writeString(const std::u16string &name, const std::u16string &value) {
  QString text = fromU16(value);
  if (!text.isValidUtf16()) // would not survive the trip through UTF-8
    return failed(u"the text holds an unpaired surrogate"_s);
  return change(name, quoted(text));
}

TSettingsOutcome TFileSettingsBackend::writeInteger(const std::u16string &name, std::int32_t value) {
  return change(name, QString::number(value));
}

TSettingsRead<bool> TFileSettingsBackend::deleteValue(const std::u16string &name) {
  return change(name, std::nullopt);
}

TSettingsRead<bool> TFileSettingsBackend::change(const std::u16string &name,
                                                 const std::optional<QString> &jsonValue) {
  const QString key = fromU16(name);
  if (!key.isValidUtf16())
    return failedRead<bool>(failed(u"the name holds an unpaired surrogate"_s));
  if (!QFileInfo(m_path).absoluteDir().exists()) // recreated only on open
    return failedRead<bool>(failed(m_path + u": the folder is gone"_s));

  StoreLock lock(m_path);
  QString why = lock.acquire();
  if (!why.isEmpty())
    return failedRead<bool>(failed(why));
  TSettingsOutcome fresh = refresh();
  if (fresh.status != TSettingsStatus::Ok)
    return failedRead<bool>(fresh); // never replace a file that does not parse

  // The first member of a name is the one read; later duplicates of this name go.
  std::vector<std::pair<QString, QString>> members;
  members.reserve(static_cast<std::size_t>(m_root->size()) + 1);
  bool found = false;
  for (const json::Member &m : m_root->members()) {
    QString memberName = m.name();
    if (memberName == key) {
      if (!found && jsonValue)
        members.emplace_back(memberName, *jsonValue);
      found = true;
      continue;
    }
    members.emplace_back(std::move(memberName), m.value().toCompact());
  }
  if (!found && jsonValue)
    members.emplace_back(key, *jsonValue);

  TSettingsRead<bool> r;
  r.value = found;
  if (!found && !jsonValue)
    return r; // nothing to delete
  removeLeftovers(m_path);
  QByteArray bytes = serialise(members);
  why = replaceFile(m_path, bytes);
  if (!why.isEmpty())
    return failedRead<bool>(failed(why));
  m_bytes = std::move(bytes);
  m_root.reset(); // parsed again when next read
  m_readStamp.clear();
  return r;
}

TSettingsOpenResult OpenSettingsBackend(TRegistryRoot, const std::u16string &folder, bool canCreate) {
  QString name = fromU16(folder);
  QString path = TFileSettingsBackend::pathFor(name);
  if (path.isEmpty())
    return {nullptr, toU16(QStringLiteral("no settings file can be named after \"%1\"").arg(name))};
  return TFileSettingsBackend::open(path, canCreate);
}
