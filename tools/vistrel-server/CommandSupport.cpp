#include "vistrel-server/CommandSupport.h"

#include "bs2api/BS2Errors.h"
#include "vistrel-server/Invocation.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace cli {

QByteArray readInput(const QString &path, qint64 maxBytes) {
  QFile file;
  const bool standardInput = path == u"-"_s;
  const bool opened = standardInput ? file.open(stdin, QIODevice::ReadOnly)
                                    : (file.setFileName(path), file.open(QIODevice::ReadOnly));
  const QString name = standardInput ? u"standard input"_s : path;
  if (!opened)
    throw Exception(u"cannot read "_s + name + u": "_s + file.errorString());
  QByteArray bytes = file.read(maxBytes + 1);
  if (bytes.size() > maxBytes)
    throw Exception(name + u" is larger than "_s + QString::number(maxBytes / (1024 * 1024)) + u" MB"_s);
  if (file.error() != QFileDevice::NoError)
    throw Exception(u"cannot read "_s + name + u": "_s + file.errorString());
  return bytes;
}

void writeOutput(const QString &path, const QByteArray &bytes) {
  if (path == u"-"_s) {
    if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) != std::size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
      throw Exception(u"cannot write to standard output"_s);
    return;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw Exception(u"cannot write "_s + path + u": "_s + file.errorString());
}

QString decimal(const QString &text, QStringView what) {
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok);
  if (!ok)
    throw UsageError(what + u" must be a whole number, not \""_s + text + u'"');
  return QString::number(value);
}

QString text(const json::Value &row, std::string_view dotted) {
  const std::optional<json::Value> value = row.path(dotted);
  return value && !value->isNull() ? value->text() : QString();
}

// In UTC: Qt writes no offset for a local time.
QString isoText(const QDateTime &moment) { return moment.toUTC().toString(Qt::ISODateWithMs); }

QString userDateText(const QDateTime &moment) {
  if (!moment.isValid() || moment.date().year() < 1900)
    return {};
  return moment.toUTC().toString(Qt::ISODate);
}

QByteArray photoFileAsBase64(const QString &path) {
  const QByteArray bytes = readInput(path, kMaxPhotoBytes);
  const bool jpeg = bytes.startsWith("\xFF\xD8\xFF");
  const bool png = bytes.startsWith("\x89PNG\r\n\x1A\n");
  if (!jpeg && !png)
    throw Exception(path + u" is not a JPEG or PNG image"_s);
  return bytes.toBase64();
}

void rethrowNotFound(const std::function<void()> &call, const QString &what) {
  try {
    call();
  } catch (const bs2api::HttpStatusError &e) {
    if (e.status() == 404)
      throw Exception(u"the server has no "_s + what);
    throw;
  } catch (const Exception &e) {
    // Operations that compose their messages put the status first.
    if (e.message().startsWith(u"HTTPProtocolError:404"_s))
      throw Exception(u"the server has no "_s + what);
    throw;
  }
}

} // namespace cli
