#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <initializer_list>
#include <span>

namespace cli {

// Table: aligned columns for people, printed when the rows are all in. Json: one object per row and
// line. Csv: a header line, then one line per row (RFC 4180 quoting, "\n" line ends). Json and Csv
// go out as the rows come, so a long search is never held in memory for them.
enum class Format { Table, Json, Csv };

class Output {
public:
  Output(Format format, QList<QByteArray> columns, std::FILE *stream = stdout);
  ~Output();
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;

  // Each row as a "column: value" block rather than a table line (one record, many fields).
  void setVertical(bool vertical) { m_vertical = vertical; }

  // One cell per column, UTF-8; views need only last for the call.
  void row(std::span<const QByteArrayView> cells);
  void row(const QStringList &cells);
  void row(std::initializer_list<QString> cells) { row(QStringList(cells)); }
  // Prints what is held (the table) and flushes.
  void finish();

private:
  void csvField(QByteArrayView cell);
  void flushIfFull();

  Format m_format;
  QList<QByteArray> m_columns;
  std::FILE *m_stream;
  bool m_vertical = false;
  bool m_finished = false;
  QByteArray m_buffer;            // Json and Csv, written out in large pieces
  QList<QStringList> m_tableRows; // Table
};

// A line on standard error that says how far a long operation has come, rewritten in place; only
// when standard error is a terminal (never in a pipe or a file).
class Progress {
public:
  explicit Progress(QString what);
  ~Progress(); // clears the line
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

  void show(qint64 done, qint64 total = -1);

private:
  QString m_what;
  bool m_terminal;
  bool m_shown = false;
};

} // namespace cli
