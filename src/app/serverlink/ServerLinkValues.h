#pragma once

#include "app/viewercore/Alarm.h"
#include "app/viewercore/LoginFailure.h"
#include "app/viewercore/MissedPunches.h"
#include "app/viewercore/RecentPunches.h"
#include "app/viewercore/ViewerDisplay.h"

#include <QImage>
#include <QMetaType>
#include <QString>

#include <optional>
#include <vector>

// The plain values that travel between the server worker and the windows.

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
  bool ok = false;
  QString error;                         // the failure's message when not ok
  std::optional<LoginFailure> failure;   // why, in the operator's words, when not ok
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
  std::optional<QString> error;
  std::optional<QString> refused; // the server refused the list (no session, say): its message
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

// The update service's answer: answered is false when it had nothing to say.
struct UpdateAnswer {
  bool answered = false;
  QString newest;
  QString releaseText;
  std::optional<QString> error;
};

Q_DECLARE_METATYPE(LoginOutcome)
Q_DECLARE_METATYPE(DeviceListing)
Q_DECLARE_METATYPE(ViewerFrame)
Q_DECLARE_METATYPE(UpdateAnswer)
