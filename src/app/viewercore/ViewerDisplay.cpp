#include "app/viewercore/ViewerDisplay.h"

#include "app/viewercore/EventMembers.h"
#include "bs2records/BS2_API_CustomTypes.h"

using namespace Qt::StringLiterals;

std::optional<QString> punchUserId(const json::Value &event) { return eventText(event, "user_id.user_id"); }

ViewerDisplay personDisplay(const json::Value &event, const TUser &user, const QString &time) {
  ViewerDisplay d;
  d.nameLine = user.Name() + u" (Id. "_s + user.UserId + u")"_s;
  d.groupAndTimeLine = user.UserGroup.Name + u" / "_s + time;
  d.deviceLine = eventText(event, "device_id.name").value_or(QString());
  if (user.PhotoExist != u"false"_s)
    d.photo = user.Photo;
  d.startsReset = true;
  return d;
}

ViewerDisplay failedUserDisplay(const json::Value &event, const QString &time) {
  ViewerDisplay d;
  const QString id = punchUserId(event).value_or(QString());
  const QString name = eventText(event, "user_id.name").value_or(QString());
  const QString idPart = u"(Id. "_s + id + u")"_s;
  d.nameLine = name.isEmpty() ? idPart : name + u" "_s + idPart;
  // No group is known; the time alone still says when the punch came.
  d.groupAndTimeLine = time;
  d.deviceLine = eventText(event, "device_id.name").value_or(QString());
  d.startsReset = true;
  return d;
}

ViewerDisplay eventDisplay(const json::Value &event, const QString &time) {
  ViewerDisplay d;
  d.nameLine = eventText(event, "event_type_id.name").value_or(u"UNKNOWN EVENT"_s);
  const std::optional<QString> description = eventText(event, "event_type_id.description");
  d.groupAndTimeLine = description ? *description + u" / "_s + time : QString();
  d.deviceLine = eventText(event, "device_id.name").value_or(u"UNKNOWN DEVICE"_s);
  return d;
}

ViewerDisplay resetDisplay() {
  ViewerDisplay d;
  d.nameLine = u"---"_s;
  return d;
}

QString displayTimeText(const QDateTime &now) { return now.toString(u"yyyy-MM-dd HH:mm:ss"_s); }
