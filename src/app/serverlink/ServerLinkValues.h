#pragma once

#include "app/serverlink/WorkerResult.h"
#include "app/viewercore/Alarm.h"
#include "app/viewercore/MissedPunches.h"
#include "app/viewercore/RecentPunches.h"
#include "app/viewercore/ViewerDisplay.h"

#include <QImage>
#include <QMetaType>
#include <QString>

#include <optional>
#include <vector>

// The plain values that travel between the server worker and the windows. Each reply fails the same
// way: a WorkerError, beside what it keeps on both paths or in place of its value.

// The connection a login test tries: the configuration page's fields when the test started.
struct LoginRequest {
  bool https = true;
  QString ip;
  QString port;
  QString loginId;
  QString password;
  QString taPort;
};

struct LoginOutcome {
  LoginRequest tested;
  std::optional<WorkerError> error;      // none: the login worked; else its `login` says why, plainly
  std::optional<QString> biostarVersion; // "version.dbBiostarVersion" of a good login
};

struct DeviceEntry {
  QString id;
  QString name;
  bool enabled = false; // Status 1
  QString unreadable;   // why the row could not be read whole; empty when it was
};

// The server's devices in its order, a row that could not be read whole among them with what could
// be read; with an error, the ones read before it.
struct DeviceListing {
  std::vector<DeviceEntry> devices;
  int withoutId = 0; // rows that could not be read far enough to name their device
  // Refused: the server refused the list (no session, say), with its message.
  std::optional<WorkerError> error;
};

// What the viewer page shows for one message (or the reset), with the photo already decoded.
struct ViewerFrame {
  ViewerDisplay display;             // unused for an alarm, which leaves the page as it is
  QImage photo;                      // null: the image is cleared (no photo, or one that did not decode)
  std::optional<Alarm> alarm;        // an alarm event, for the red frame
  std::optional<RecentPunch> recent; // the entry for the recent strip; none for the reset
  // How long the settings said a punch stays when it came; none: as they say when it is shown.
  std::optional<int> displaySeconds;
};

// The newest release the update service names.
struct UpdateRelease {
  QString newest;
  QString releaseText;
};

// The update service's answer: none when it had nothing to say.
using UpdateAnswer = WorkerResult<std::optional<UpdateRelease>>;

Q_DECLARE_METATYPE(LoginOutcome)
Q_DECLARE_METATYPE(DeviceListing)
Q_DECLARE_METATYPE(ViewerFrame)
Q_DECLARE_METATYPE(UpdateAnswer)
