#pragma once

#include "app/serverlink/ServerLinkValues.h"
#include "app/serverlink/SessionLanes.h"
#include "app/viewercore/MissedPunches.h"
#include "app/viewercore/Punch.h"
#include "app/viewercore/PunchLedger.h"
#include "app/viewercore/PunchSequencer.h"
#include "app/viewercore/ServerClock.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "bs2records/BS2_API_CustomTypes.h"
#include "json/JsonValue.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class ProgramSettings;
class TDM_BS2API;

// The event feed's messages on the server worker's thread. Each punch is read once, filtered, its
// person and photo fetched on a session lane (several at once), and handed on in the order the punches
// came while it is current; one that can no longer be shown as happening now (its person did not come
// in time, or it arrived late) is listed as late instead, with its own time. Also keeps what proves
// that the feed works, for the search after an outage.
class PunchFeed : public QObject {
  Q_OBJECT
public:
  // How long a fetch of a punch's person may take at most: short, so that the punches behind it are
  // not held (and never more than half of how long a punch may wait to be shown).
  static constexpr std::chrono::milliseconds fetchConnectTimeout{3000};
  static constexpr std::chrono::milliseconds fetchTimeout{5000};
  // A message that comes this much after its event (on the server's clock as read) was held up on
  // the way: more than a clock read from whole-second Date headers can be off by.
  static constexpr std::chrono::milliseconds heldUpAfter{2000};

  // displayNow: the moment of display the page shows; photoSize: the size photos are drawn at.
  PunchFeed(SessionLanes &lanes, std::function<QDateTime()> displayNow, std::function<QSize()> photoSize,
            QObject *parent = nullptr);

  // The settings each message is filtered with (none: nothing is accepted).
  void setSettings(std::shared_ptr<const ProgramSettings> settings) { m_settings = std::move(settings); }

  // A login of the viewer started the feed on this session at `at`: later fetches use it, and the
  // punches that waited for a new session are fetched again.
  void sessionStarted(const SessionSnapshot &session, const QDateTime &at);
  // One message of the feed.
  void handle(const std::optional<json::Value> &message);

  // What proves the feed worked at a moment (this computer's clock).
  void pongArrived(const QDateTime &at);
  void authenticated(const QDateTime &at);
  // The later of the last message and the earlier of the last pong and the last successful
  // authenticated call: a pong alone does not prove that an ended session is still fed. While the
  // feed's messages come held up, only the last one's own moment: the server may still hold what
  // came after it, and a pong or an answered call proves nothing of that. Nullopt before the feed
  // was first started.
  std::optional<QDateTime> provenAt() const;

  // A reply's Date header, from any client of the session.
  void clockRead(const std::optional<TServerClockReading> &reading);
  const viewercore::ServerClock &clock() const { return m_clock; }
  viewercore::PunchLedger &ledger() { return m_ledger; }

  std::size_t waiting() const { return m_sequence.size(); }
  // How long after it happened a punch may still be shown (viewercore::kLateAfter).
  void setLateAfter(std::chrono::milliseconds lateAfter) { m_lateAfter = lateAfter; }
  // The program closes: no timer of this thread is left running.
  void shutdown() { m_expiry.stop(); }

Q_SIGNALS:
  void messageArrived();                     // every message, first of all
  void punchAccepted();                      // an accepted, current punch, before its person is fetched
  void frameReady(const ViewerFrame &frame); // what the viewer shows for an accepted event
  void messageHandled();                     // a message's handling has ended
  void acceptedCodesRead(const QString &acceptedCodes);
  void messageWanted(const QString &text);
  // Punches that came too late to be shown as happening now, oldest first.
  void lateListed(const std::vector<MissedPunch> &punches);
  // A call on the session was refused because the server ended it.
  void sessionEnded();

private:
  // What a lane found for a punch.
  struct Person {
    enum class Kind { NoPerson, Found, NotFound };
    Kind kind = Kind::NoPerson;
    TUser user; // Found: without its photo text, which was decoded into photo
    QImage photo;
  };
  using Sequence = viewercore::PunchSequencer<Person>;
  struct Fetched;

  void fetch(Sequence::Ticket ticket, const QString &userId, bool recovery,
             std::chrono::steady_clock::time_point deadline);
  void fetched(const Fetched &result);
  void release();
  void noteDelivery(const Punch &punch, const QDateTime &receivedAt);
  ViewerFrame frameFor(const Sequence::Released &done, const QString &time) const;

  SessionLanes &m_lanes;
  std::shared_ptr<const ProgramSettings> m_settings;
  std::function<QDateTime()> m_displayNow;
  std::function<QSize()> m_photoSize;
  SessionSnapshot m_session;
  Sequence m_sequence;
  struct Fetch {
    QString userId;
    bool recovery = true;
    std::chrono::steady_clock::time_point deadline;
  };
  // The punches whose person is being fetched, and those whose fetch met an ended session and wait
  // for the next one.
  std::map<Sequence::Ticket, Fetch> m_fetches;
  std::set<Sequence::Ticket> m_awaitingSession;
  // What the settings said of each punch in the sequence when it came.
  struct Accepted {
    bool alarm = false; // an alarm event
    int displaySeconds = 0;
  };
  std::map<Sequence::Ticket, Accepted> m_accepted;
  QTimer m_expiry{this};
  std::chrono::milliseconds m_lateAfter = viewercore::kLateAfter;
  viewercore::ServerClock m_clock;
  viewercore::PunchLedger m_ledger;
  std::optional<QDateTime> m_lastMessage, m_lastPong, m_lastAuthenticated;
  bool m_heldUp = false; // the last message with a time came held up
};
