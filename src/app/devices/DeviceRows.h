#pragma once

#include "app/serverlink/ServerLinkValues.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QEvent;
class QWidget;

// The device page's rows, one per device in the server's order, brought to each new list a slice at
// a time between the window's events, so that thousands of devices never hold up a punch. The rows
// of the last list are kept and filled with the new one; only the difference is made or deleted.
// Rows go into blocks of kRowsPerBlock, blocks into pages of kBlocksPerPage: a repaint walks a
// widget's siblings, so thousands of sibling rows would make every repaint slow. A page is built
// off screen and shown whole once it has its rows. The pages are placed one under the other here,
// not by a layout: a widget shown into a laid-out list lays the whole list out again, which made a
// long list's building grow with the square of its length.
class DeviceRows : public QObject {
  Q_OBJECT
public:
  static constexpr int kRowsPerBlock = 50;
  static constexpr int kBlocksPerPage = 3;
  // How long one slice may keep the window's thread at most (a row more is never cut short).
  static constexpr std::chrono::milliseconds kSlice{8};

  // A new row for the device when reused is null; otherwise reused (a row of an earlier list)
  // filled with it.
  using RowFor = std::function<QFrame *(const DeviceEntry &device, bool selected, QFrame *reused)>;

  // content: the scroll area's widget, without a layout; the rows are placed in it.
  DeviceRows(QWidget *content, RowFor rowFor, QObject *parent);

  // Shows this list (a list arriving while one is on its way replaces it), the devices of selected
  // checked; the note says how many rows could not be read, none when withoutId is 0. finished()
  // once every row shows it.
  void show(std::vector<DeviceEntry> devices, QSet<QString> selected, int withoutId);
  bool busy() const { return m_busy; }
  qsizetype rows() const { return qsizetype(m_rows.size()); }

Q_SIGNALS:
  void finished();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void slice();
  // Shows the pages (and blocks) that have all their rows, or all once the list is done; whether any.
  bool showComplete();
  void append(QFrame *row);
  void removeLast();
  void showNote();
  // Places the pages from this one on, and the note, and gives the list its height.
  void place(std::size_t fromPage);

  QWidget *m_content;
  RowFor m_rowFor;
  std::vector<QWidget *> m_pages;
  std::vector<QWidget *> m_blocks;
  std::vector<qsizetype> m_pendingBlocks; // blocks hidden in a page on screen
  std::size_t m_shownPages = 0;
  std::vector<QFrame *> m_rows;
  std::vector<DeviceEntry> m_devices;
  QSet<QString> m_selected;
  std::size_t m_next = 0;
  int m_withoutId = 0;
  QLabel *m_note = nullptr;
  bool m_busy = false;
  bool m_queued = false;
};
