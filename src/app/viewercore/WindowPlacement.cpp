#include "app/viewercore/WindowPlacement.h"

#include <algorithm>

QRect placeInside(const QRect &client, const QMargins &frame, const QRect &available) {
  if (available.isEmpty())
    return client;
  const int frameWidth = frame.left() + frame.right();
  const int frameHeight = frame.top() + frame.bottom();
  const int width = std::clamp(client.width(), 1, std::max(1, available.width() - frameWidth));
  const int height = std::clamp(client.height(), 1, std::max(1, available.height() - frameHeight));
  // The outer rectangle's corner, moved to the area's edge when it was off the area.
  int left = client.x() - frame.left();
  int top = client.y() - frame.top();
  if (left < available.left() || left + width + frameWidth > available.left() + available.width())
    left = available.left();
  if (top < available.top() || top + height + frameHeight > available.top() + available.height())
    top = available.top();
  return QRect(left + frame.left(), top + frame.top(), width, height);
}
