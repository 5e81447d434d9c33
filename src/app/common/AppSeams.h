#pragma once

#include "app/common/UpgradeSeams.h"
#include "app/viewercore/AutoReconnect.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QWidget;
namespace net {
class AbortSwitch;
}

// What the windows ask of the desktop and the process. The program uses system(); tests hand in
// their own answers so that no dialog blocks, no browser opens and the process keeps running.
struct TAppSeams {
  // A modal message box with one OK button.
  std::function<void(QWidget *parent, const QString &text)> showMessage;
  // The shell's open action for a link (help, download page): false when nothing could open it.
  std::function<bool(const QUrl &link)> openUrl;
  // Ends the process at once, without the normal close. A test's version returns.
  std::function<void(int exitCode)> endProcess;
  // The local time shown next to a person's group.
  std::function<QDateTime()> now;
  // The computer's first local IP address, the address field's last default.
  std::function<QString()> localAddress;
  // The update service and the upgrade dialog (UpgradeSeams.h).
  TUpgradeSeams upgrade;
  // Whether the program has a companion service; empty: AppIdentity().AppHasService.
  std::function<bool()> hasService;
  // The file-open dialog with its filter ("name|pattern" pairs), starting folder and file name: the
  // chosen file, or empty when cancelled.
  std::function<QString(QWidget *parent, const QString &filter, const QString &folder,
                        const QString &fileName)>
      openFile;
  // The folder selection with its title and starting folder: the chosen folder, or empty when cancelled.
  std::function<QString(QWidget *parent, const QString &title, const QString &start)> selectDirectory;
  // Tripped when the window closes, so that every server call still running ends at once; shared
  // with the update service's client. Empty: the window's server worker makes its own.
  std::shared_ptr<net::AbortSwitch> abortSwitch;
  // The trust dialog for a server's certificate: the question and the certificate's rows (label,
  // value). True when the operator chose "Trust this server's certificate".
  std::function<bool(QWidget *parent, const QString &question,
                     const std::vector<std::pair<QString, QString>> &rows)>
      trustCertificate;
  // How long one second of the viewer's display time lasts (a person stays "viewer-display-seconds"
  // of them after the latest punch); tests shorten it. The clock that times the display (empty: the
  // computer's steady clock).
  std::chrono::milliseconds displaySecond{1000};
  std::function<std::chrono::steady_clock::time_point()> displayResetClock;
  // The clock of the viewer's link recovery (its back-off and countdown); empty: the computer's.
  std::function<QDateTime()> linkClock;
  // How often the open event channel is pinged, and how long its pong may take.
  std::chrono::milliseconds pongInterval{30000};
  std::chrono::milliseconds pongTimeout{10000};
  // How often the viewer's session is checked with a cheap call while its channel is open.
  std::chrono::milliseconds sessionCheckInterval{5000};
  // How long after it happened a punch may still appear as happening now; later it is listed as late.
  std::chrono::milliseconds punchLateAfter{10000};
  // A punch on another page switches the window to the viewer when nobody used the window (a key, a
  // click) for this long; sooner, the way to the viewer is marked instead.
  std::chrono::milliseconds viewerAfterIdle{60000};
  // The time-outs of an automatic attempt of the link's recovery, by its number; empty: the program's.
  std::function<RecoveryTimeouts(int attempt)> recoveryTimeouts;

  static TAppSeams system();
};
