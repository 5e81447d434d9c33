#include "app/common/OneMessageAtATime.h"

#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>
#include <utility>

ShowMessage oneMessageAtATime(ShowMessage show) {
  struct Queue {
    ShowMessage show;
    std::deque<std::pair<QPointer<QWidget>, QString>> waiting;
    bool showing = false;
  };
  auto queue = std::make_shared<Queue>();
  queue->show = std::move(show);
  return [queue](QWidget *parent, const QString &text) {
    queue->waiting.emplace_back(parent, text);
    if (queue->showing)
      return; // the box on screen shows this one after it
    queue->showing = true;
    while (!queue->waiting.empty()) {
      auto [owner, message] = std::move(queue->waiting.front());
      queue->waiting.pop_front();
      queue->show(owner.data(), message);
    }
    queue->showing = false;
  };
}
