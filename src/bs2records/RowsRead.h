#pragma once

#include <QString>

#include <vector>

// One row of a list read row by row: its record as far as the row could be read, and why it could
// not be read whole (empty when it was).
template <class Record> struct RowRead {
  Record record;
  QString error;
  bool readable() const { return error.isEmpty(); }
};

// A list read row by row, so that a row that cannot be read never costs the others: every row of
// the reply in order, each with its record and, for one that could not be read, why. The list
// operations append to it and never clear it.
template <class Record> struct RowsRead {
  std::vector<RowRead<Record>> rows;

  qsizetype unreadableCount() const {
    qsizetype count = 0;
    for (const RowRead<Record> &row : rows)
      count += row.readable() ? 0 : 1;
    return count;
  }
  // Copies of the records of the rows that were read whole, in order.
  std::vector<Record> readable() const {
    std::vector<Record> records;
    for (const RowRead<Record> &row : rows)
      if (row.readable())
        records.push_back(row.record);
    return records;
  }
};
