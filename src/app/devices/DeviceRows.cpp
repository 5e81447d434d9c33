#include "app/devices/DeviceRows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The list's margins and the space between rows, blocks and pages.
constexpr int kMarginX = 5, kMarginTop = 2, kSpacing = 2;

QWidget *stackOf(QWidget *parent) {
  auto *widget = new QWidget(parent);
  auto *stack = new QVBoxLayout(widget);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kSpacing);
  return widget;
}

} // namespace

DeviceRows::DeviceRows(QWidget *content, RowFor rowFor, QObject *parent)
    : QObject(parent), m_content(content), m_rowFor(std::move(rowFor)) {
  m_content->installEventFilter(this);
}

void DeviceRows::show(std::vector<DeviceEntry> devices, QSet<QString> selected, int withoutId) {
  m_devices = std::move(devices);
  m_selected = std::move(selected);
  m_withoutId = withoutId;
  m_next = 0;
  m_busy = true;
  if (!m_queued)
    slice();
}

bool DeviceRows::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_content && event->type() == QEvent::Resize)
    place(0); // the width follows the scroll area's
  return QObject::eventFilter(watched, event);
}

void DeviceRows::slice() {
  m_queued = false;
  QElapsedTimer clock;
  clock.start();
  const auto spent = [&clock] { return clock.nsecsElapsed() >= std::chrono::nanoseconds(kSlice).count(); };
  bool shown = false;
  while (m_next < m_devices.size() && !spent() && !shown) {
    QFrame *reused = m_next < m_rows.size() ? m_rows[m_next] : nullptr;
    const DeviceEntry &device = m_devices[m_next];
    QFrame *row = m_rowFor(device, m_selected.contains(device.id), reused);
    if (!reused)
      append(row);
    ++m_next;
    // A page put on screen is a slice's worth: the next rows wait for the next slice.
    shown = showComplete();
  }
  if (m_next == m_devices.size()) {
    showComplete();
    // The rest of a longer list goes from the end, which moves no other row.
    while (m_rows.size() > m_devices.size() && !spent())
      removeLast();
    if (m_rows.size() == m_devices.size()) {
      showNote();
      place(0);
      // Laid out now, so that whoever waits for the list finds every row in its place.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      m_busy = false;
      m_devices = {};
      m_selected = {};
      Q_EMIT finished();
      return;
    }
  }
  m_queued = true;
  QTimer::singleShot(0, this, &DeviceRows::slice);
}

bool DeviceRows::showComplete() {
  const bool all = m_next == m_devices.size();
  const std::size_t perPage = std::size_t(kRowsPerBlock) * kBlocksPerPage;
  const std::size_t firstNew = m_shownPages;
  for (; m_shownPages < m_pages.size() && (all || m_rows.size() >= (m_shownPages + 1) * perPage);
       ++m_shownPages)
    m_pages[m_shownPages]->show();
  bool grown = m_shownPages > firstNew;
  // Blocks added to a page already on screen (the list grew): each once it has its rows.
  while (!m_pendingBlocks.empty() &&
         (all || m_rows.size() >= (std::size_t(m_pendingBlocks.front()) + 1) * kRowsPerBlock)) {
    m_blocks[std::size_t(m_pendingBlocks.front())]->show();
    m_pendingBlocks.erase(m_pendingBlocks.begin());
    grown = true;
  }
  if (grown)
    place(firstNew > 0 ? firstNew - 1 : 0);
  return grown;
}

void DeviceRows::append(QFrame *row) {
  if (m_rows.size() % kRowsPerBlock == 0) {
    if (m_blocks.size() % kBlocksPerPage == 0) {
      QWidget *page = stackOf(m_content);
      page->hide(); // shown once it has its rows
      m_pages.push_back(page);
    }
    QWidget *page = m_pages.back();
    QWidget *block = stackOf(page);
    if (m_pages.size() <= m_shownPages) {
      block->hide(); // its page is on screen already
      m_pendingBlocks.push_back(qsizetype(m_blocks.size()));
    }
    page->layout()->addWidget(block);
    m_blocks.push_back(block);
  }
  m_blocks.back()->layout()->addWidget(row);
  m_rows.push_back(row);
}

void DeviceRows::removeLast() {
  delete m_rows.back();
  m_rows.pop_back();
  if (m_rows.size() % kRowsPerBlock != 0)
    return;
  delete m_blocks.back();
  m_blocks.pop_back();
  std::erase_if(m_pendingBlocks, [this](qsizetype block) { return std::size_t(block) >= m_blocks.size(); });
  if (m_blocks.size() % kBlocksPerPage == 0) {
    delete m_pages.back();
    m_pages.pop_back();
    m_shownPages = std::min(m_shownPages, m_pages.size());
  }
}

void DeviceRows::place(std::size_t fromPage) {
  const int width = std::max(0, m_content->width() - 2 * kMarginX);
  int y = kMarginTop;
  if (fromPage > 0 && fromPage <= m_pages.size()) {
    const QWidget *before = m_pages[fromPage - 1];
    y = before->geometry().bottom() + 1 + kSpacing;
  } else {
    fromPage = 0;
  }
  for (std::size_t i = fromPage; i < m_pages.size(); ++i) {
    QWidget *page = m_pages[i];
    // A page laid out by its own layout: its rows have fixed heights.
    const int height = page->layout()->totalSizeHint().height();
    page->setGeometry(kMarginX, y, width, height);
    y += height + kSpacing;
  }
  if (m_note && !m_note->isHidden()) {
    const int height = m_note->sizeHint().height();
    m_note->setGeometry(kMarginX, y, width, height);
    y += height + kSpacing;
  }
  m_content->setMinimumHeight(y);
}

void DeviceRows::showNote() {
  if (m_withoutId <= 0) {
    delete m_note;
    m_note = nullptr;
    return;
  }
  if (!m_note)
    m_note = new QLabel(m_content);
  m_note->setObjectName(u"L_devices_unreadable"_s);
  m_note->setText(u"%1 device rows could not be read (no id)"_s.arg(m_withoutId));
  m_note->show();
}
