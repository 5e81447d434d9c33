#include "vistrel-server/Output.h"

#include "json/JsonValue.h"

#include <algorithm>

#ifdef _WIN32
#include <io.h>
#define VISTREL_ISATTY _isatty
#define VISTREL_FILENO _fileno
#else
#include <unistd.h>
#define VISTREL_ISATTY isatty
#define VISTREL_FILENO fileno
#endif

using namespace Qt::StringLiterals;

namespace cli {

namespace {

constexpr qsizetype kFlushBytes = 256 * 1024;

// What a terminal shows of a server's text: its control characters (escape sequences among them)
// as "?", so that no name can move the cursor or change colours.
QString shown(const QString &text) {
  QString safe = text;
  for (QChar &c : safe) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
      c = u'?';
  }
  return safe;
}

} // namespace

Output::Output(Format format, QList<QByteArray> columns, std::FILE *stream)
    : m_format(format), m_columns(std::move(columns)), m_stream(stream) {
  if (m_format == Format::Csv) {
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
      if (i > 0)
        m_buffer += ',';
      csvField(m_columns[i]);
    }
    m_buffer += '\n';
  }
}

Output::~Output() {
  if (!m_finished)
    finish();
}

void Output::csvField(QByteArrayView cell) {
  const bool quote = std::any_of(cell.begin(), cell.end(),
                                 [](char c) { return c == ',' || c == '"' || c == '\n' || c == '\r'; });
  if (!quote) {
    m_buffer.append(cell);
    return;
  }
  m_buffer += '"';
  for (char c : cell) {
    if (c == '"')
      m_buffer += '"';
    m_buffer += c;
  }
  m_buffer += '"';
}

void Output::flushIfFull() {
  if (m_buffer.size() < kFlushBytes)
    return;
  std::fwrite(m_buffer.constData(), 1, std::size_t(m_buffer.size()), m_stream);
  m_buffer.clear();
}

void Output::row(std::span<const QByteArrayView> cells) {
  switch (m_format) {
  case Format::Csv:
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0)
        m_buffer += ',';
      csvField(cells[i]);
    }
    m_buffer += '\n';
    flushIfFull();
    return;
  case Format::Json:
    m_buffer += '{';
    for (std::size_t i = 0; i < cells.size() && i < std::size_t(m_columns.size()); ++i) {
      if (i > 0)
        m_buffer += ',';
      m_buffer += '"' + m_columns[qsizetype(i)] + "\":\"";
      m_buffer += json::escape(QString::fromUtf8(cells[i])).toUtf8();
      m_buffer += '"';
    }
    m_buffer += "}\n";
    flushIfFull();
    return;
  case Format::Table: {
    QStringList texts;
    texts.reserve(qsizetype(cells.size()));
    for (QByteArrayView cell : cells)
      texts.append(shown(QString::fromUtf8(cell)));
    m_tableRows.append(texts);
    return;
  }
  }
}

void Output::row(const QStringList &cells) {
  QList<QByteArray> bytes;
  bytes.reserve(cells.size());
  for (const QString &cell : cells)
    bytes.append(cell.toUtf8());
  QList<QByteArrayView> views(bytes.begin(), bytes.end());
  row(std::span<const QByteArrayView>(views.constData(), std::size_t(views.size())));
}

void Output::finish() {
  m_finished = true;
  if (m_format == Format::Table) {
    QList<qsizetype> widths;
    for (const QByteArray &column : m_columns)
      widths.append(column.size());
    for (const QStringList &cells : std::as_const(m_tableRows))
      for (qsizetype i = 0; i < cells.size() && i < widths.size(); ++i)
        widths[i] = std::max(widths[i], cells[i].size());
    QString text;
    if (m_vertical) {
      qsizetype nameWidth = 0;
      for (const QByteArray &column : m_columns)
        nameWidth = std::max(nameWidth, column.size());
      for (qsizetype r = 0; r < m_tableRows.size(); ++r) {
        if (r > 0)
          text += u'\n';
        for (qsizetype i = 0; i < m_columns.size(); ++i)
          text += QString(QString(QString::fromUtf8(m_columns[i]) + u':').leftJustified(nameWidth + 2) +
                          m_tableRows[r].value(i))
                      .trimmed() +
                  u'\n';
      }
    } else {
      const auto line = [&](const QStringList &cells) -> QString {
        QString out;
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
          const QString cell = cells.value(i);
          out += i + 1 < m_columns.size() ? cell.leftJustified(widths[i] + 2) : cell;
        }
        while (out.endsWith(u' '))
          out.chop(1);
        return out + u'\n';
      };
      QStringList header;
      for (const QByteArray &column : m_columns)
        header.append(QString::fromUtf8(column));
      text += line(header);
      for (const QStringList &cells : std::as_const(m_tableRows))
        text += line(cells);
    }
    m_buffer += text.toUtf8();
    m_tableRows.clear();
  }
  std::fwrite(m_buffer.constData(), 1, std::size_t(m_buffer.size()), m_stream);
  m_buffer.clear();
  std::fflush(m_stream);
}

Progress::Progress(QString what)
    : m_what(std::move(what)), m_terminal(VISTREL_ISATTY(VISTREL_FILENO(stderr)) == 1) {}

Progress::~Progress() {
  if (m_shown) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
}

void Progress::show(qint64 done, qint64 total) {
  if (!m_terminal)
    return;
  QString line = m_what + u": "_s + QString::number(done);
  if (total >= 0)
    line += u" of "_s + QString::number(total);
  line += u"..."_s;
  const QByteArray text = "\r\033[K" + line.toUtf8();
  std::fputs(text.constData(), stderr);
  std::fflush(stderr);
  m_shown = true;
}

} // namespace cli
