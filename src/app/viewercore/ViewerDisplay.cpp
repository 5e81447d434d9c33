#include "app/viewercore/ViewerDisplay.h"

#include "app/viewercore/Punch.h"
#include "bs2records/BS2_API_CustomTypes.h"

using namespace Qt::StringLiterals;

namespace {

// The record keeps the first TUser::kNameLength characters of a name; the event itself may name the
// person whole.
void nameOf(ViewerDisplay &d, const Punch &punch, const TUser &user) {
  if (!user.NameCut()) {
    d.nameLine = user.Name() + u" (Id. "_s + user.UserId + u")"_s;
    return;
  }
  d.nameLine = user.Name() + u"\u2026 (Id. "_s + user.UserId + u")"_s;
  const bool eventNamesWhole =
      punch.userName.size() > user.Name().size() && punch.userName.startsWith(user.Name());
  if (eventNamesWhole)
    d.nameToolTip = punch.userName + u" (Id. "_s + user.UserId + u")"_s;
  else
    d.nameToolTip =
        user.Name() + u"\u2026 (the name is longer than the %1 characters kept)"_s.arg(TUser::kNameLength);
}

} // namespace

ViewerDisplay personDisplay(const Punch &punch, const TUser &user, const QString &time) {
  ViewerDisplay d;
  nameOf(d, punch, user);
  d.isPerson = true;
  d.groupAndTimeLine = user.UserGroup.Name + u" / "_s + time;
  d.deviceLine = punch.deviceName.value_or(QString());
  if (user.PhotoExist != u"false"_s)
    d.photo = user.Photo;
  d.startsReset = true;
  return d;
}

ViewerDisplay failedUserDisplay(const Punch &punch, const QString &time) {
  ViewerDisplay d;
  d.nameLine = personLine(punch.userName, punch.userId.value_or(QString()));
  // No group is known; the time alone still says when the punch came.
  d.groupAndTimeLine = time;
  d.deviceLine = punch.deviceName.value_or(QString());
  d.startsReset = true;
  d.isPerson = true;
  return d;
}

ViewerDisplay eventDisplay(const Punch &punch, const QString &time) {
  ViewerDisplay d;
  d.nameLine = punch.typeName.value_or(u"UNKNOWN EVENT"_s);
  d.groupAndTimeLine = punch.typeDescription ? *punch.typeDescription + u" / "_s + time : QString();
  d.deviceLine = punch.deviceName.value_or(u"UNKNOWN DEVICE"_s);
  return d;
}

ViewerDisplay resetDisplay() {
  ViewerDisplay d;
  d.nameLine = u"---"_s;
  return d;
}

QString displayTimeText(const QDateTime &now) { return now.toString(u"yyyy-MM-dd HH:mm:ss"_s); }
