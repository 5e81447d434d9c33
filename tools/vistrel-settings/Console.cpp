#include "vistrel-settings/Console.h"

#include <QByteArray>

#include <cstdio>

namespace console {

namespace {

void write(std::FILE *stream, const QString &line) {
  const QByteArray bytes = line.toUtf8().append('\n');
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  std::fflush(stream);
}

} // namespace

void out(const QString &line) { write(stdout, line); }
void err(const QString &line) { write(stderr, line); }

} // namespace console
