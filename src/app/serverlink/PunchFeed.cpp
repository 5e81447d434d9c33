#include "app/serverlink/PunchFeed.h"

#include "app/serverlink/PhotoFromBase64.h"
#include "app/viewercore/LinkFailure.h"
#include "app/viewercore/PunchFilter.h"
#include "app/viewercore/ViewerDisplay.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "core/Exception.h"
#include "net/TransportError.h"
#include "settings/ProgramSettings.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

struct PunchFeed::Fetched {
  enum class Outcome { Found, NotFound, SessionEnded, TooLate };
  Sequence::Ticket ticket = 0;
  Outcome outcome = Outcome::NotFound;
  Person person;
  std::uint64_t generation = 0;
  std::optional<QDateTime> authenticatedAt; // the call went out on a session that was still open
  std::optional<TServerClockReading> clock;
};

PunchFeed::PunchFeed(SessionLanes &lanes, std::function<QDateTime()> displayNow,
                     std::function<QSize()> photoSize, QObject *parent)
    : QObject(parent), m_lanes(lanes), m_displayNow(std::move(displayNow)),
      m_photoSize(std::move(photoSize)) {
  m_expiry.setSingleShot(true);
  connect(&m_expiry, &QTimer::timeout, this, &PunchFeed::release);
}

void PunchFeed::sessionStarted(const SessionSnapshot &session, const QDateTime &at) {
  m_session = session;
  // The new feed is proven from its start; what came before belongs to the search of the gap.
  m_lastMessage.reset();
  m_heldUp = false;
  m_lastPong = at;
  m_lastAuthenticated = at;
  for (const Sequence::Ticket ticket : std::exchange(m_awaitingSession, {}))
    if (const auto it = m_fetches.find(ticket); it != m_fetches.end())
      fetch(ticket, it->second.userId, it->second.recovery, it->second.deadline);
  release();
}

void PunchFeed::pongArrived(const QDateTime &at) { m_lastPong = at; }

void PunchFeed::authenticated(const QDateTime &at) {
  if (!m_lastAuthenticated || *m_lastAuthenticated < at)
    m_lastAuthenticated = at;
}

std::optional<QDateTime> PunchFeed::provenAt() const {
  if (m_heldUp)
    return m_lastMessage;
  std::optional<QDateTime> both;
  if (m_lastPong && m_lastAuthenticated)
    both = std::min(*m_lastPong, *m_lastAuthenticated);
  if (m_lastMessage && (!both || *both < *m_lastMessage))
    return m_lastMessage;
  return both;
}

void PunchFeed::clockRead(const std::optional<TServerClockReading> &reading) {
  if (reading)
    m_clock.add(reading->server, reading->local);
}

void PunchFeed::noteDelivery(const Punch &punch, const QDateTime &receivedAt) {
  const std::optional<qint64> offset = m_clock.offsetMs();
  if (!offset || !punch.time.isValid())
    return;
  const QDateTime happened = punch.time.addMSecs(-*offset); // on this computer's clock
  m_heldUp = happened.msecsTo(receivedAt) > heldUpAfter.count();
  if (m_heldUp)
    m_lastMessage = std::min(receivedAt, happened);
}

void PunchFeed::handle(const std::optional<json::Value> &message) {
  const QDateTime receivedAt = QDateTime::currentDateTimeUtc();
  m_lastMessage = receivedAt;
  const std::optional<Punch> punch = punchFromMessage(message);
  if (punch)
    noteDelivery(*punch, receivedAt);
  if (!punch || !punch->hasOrigin() || !m_settings) {
    Q_EMIT messageArrived();
    Q_EMIT messageHandled();
    return;
  }

  // One look at the settings for the whole event.
  const ProgramSettings::EventValues values = m_settings->eventValues(*punch->deviceId);
  const DeviceSelection selected = [this, &punch, &values](const QString &deviceId) {
    return deviceId == *punch->deviceId ? values.deviceSelected : m_settings->deviceSelected(deviceId);
  };
  const EventRole role = eventRole(*punch, values.acceptedPunches, values.acceptedAlarms, selected);
  // A punch the desk has already shown or listed (the feed sent it again) is not shown twice.
  if (role == EventRole::Ignored || !m_ledger.claim(punch->key)) {
    Q_EMIT messageArrived();
    Q_EMIT acceptedCodesRead(values.acceptedPunches);
    Q_EMIT messageHandled();
    return;
  }
  const Clock::time_point now = Clock::now();
  const std::optional<QDateTime> serverNow =
      m_clock.offsetMs() ? std::optional(m_clock.serverTime(QDateTime::currentDateTimeUtc())) : std::nullopt;
  const Clock::time_point deadline = viewercore::showDeadline(*punch, serverNow, now, m_lateAfter);
  const std::optional<QString> userId = punch->userId;
  const Sequence::Ticket ticket = m_sequence.add(*punch, deadline);
  m_accepted[ticket] = Accepted{role == EventRole::Alarm, values.displaySeconds};
  const bool current = now <= deadline;
  // The person's fetch goes out first: the window's signals below only queue, and nothing the lane
  // sends back is handled before this returns, so everyone still sees them in this order.
  if (current && userId)
    fetch(ticket, *userId, values.autoReconnect, deadline);
  Q_EMIT messageArrived();
  Q_EMIT acceptedCodesRead(values.acceptedPunches);
  if (!current) {
    // Held up on the way (a network that stalled and healed): never shown as if it happened now.
    m_sequence.settle(ticket, Person{}, true);
  } else {
    Q_EMIT punchAccepted();
    if (!userId)
      m_sequence.settle(ticket, Person{}, false);
  }
  release();
}

void PunchFeed::fetch(Sequence::Ticket ticket, const QString &userId, bool recovery,
                      Clock::time_point deadline) {
  m_fetches[ticket] = Fetch{userId, recovery, deadline};
  const QPointer<PunchFeed> self(this);
  const SessionSnapshot session = m_session;
  const QSize target = m_photoSize ? m_photoSize() : QSize();
  // Half of what the punch may wait at most, so that one stuck call gives up while the punches
  // behind it can still be shown as they happen; never so short that a working server cannot answer.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  const std::chrono::milliseconds whole =
      std::clamp(std::min(left, m_lateAfter / 2), std::chrono::milliseconds(1000), fetchTimeout);
  m_lanes.post(SessionLanes::Kind::Punch, session, std::min(fetchConnectTimeout, whole), whole,
               [self, ticket, userId, recovery, deadline, target,
                generation = session.generation](TDM_BS2API *api, PhotoDecoder &decoder) {
                 Fetched result;
                 result.ticket = ticket;
                 result.generation = generation;
                 if (!api || Clock::now() > deadline) {
                   // Too late already: the request is not even sent.
                   result.outcome = api ? Fetched::Outcome::TooLate : Fetched::Outcome::NotFound;
                 } else {
                   const QDateTime sentAt = QDateTime::currentDateTimeUtc();
                   try {
                     TUser user;
                     TResponse response;
                     api->getUser(response, user, userId, TUser::PhotoAs::Bytes);
                     if (response.ok) {
                       result.outcome = Fetched::Outcome::Found;
                       result.authenticatedAt = sentAt;
                       if (user.PhotoExist != u"false"_s)
                         result.person.photo =
                             decodedPhoto(QByteArrayView(user.PhotoBase64), target, decoder);
                       user.PhotoBase64.clear(); // decoded: the text is not carried on
                       result.person.kind = Person::Kind::Found;
                       result.person.user = std::move(user);
                     } else if (recovery && ::sessionEnded(response)) {
                       result.outcome = Fetched::Outcome::SessionEnded;
                     }
                   } catch (const net::TransportError &e) {
                     // No answer in time: the person cannot be shown while the punch is current.
                     if (e.kind() == net::TransportKind::TimedOut)
                       result.outcome = Fetched::Outcome::TooLate;
                   } catch (const Exception &e) {
                     // Unknown user (404) or a failed call: this punch still replaces the last one.
                     // Only an answer on the session proves it (a 500 does not).
                     if (answeredOnSession(e))
                       result.authenticatedAt = sentAt;
                   }
                   result.clock = api->lastServerClock();
                 }
                 QMetaObject::invokeMethod(
                     self.data(),
                     [self, result = std::move(result)] {
                       if (self)
                         self->fetched(result);
                     },
                     Qt::QueuedConnection);
               });
}

void PunchFeed::fetched(const Fetched &result) {
  clockRead(result.clock);
  if (result.authenticatedAt && result.generation == m_session.generation)
    authenticated(*result.authenticatedAt);
  if (!m_sequence.waiting(result.ticket))
    return; // it was listed as late meanwhile
  switch (result.outcome) {
  case Fetched::Outcome::Found:
    m_sequence.settle(result.ticket, result.person, false);
    break;
  case Fetched::Outcome::NotFound: {
    Person failed;
    failed.kind = Person::Kind::NotFound;
    m_sequence.settle(result.ticket, failed, false);
    break;
  }
  case Fetched::Outcome::TooLate:
    m_sequence.settle(result.ticket, Person{}, true);
    break;
  case Fetched::Outcome::SessionEnded:
    // Fetched again on the next session, if that comes while the punch is current.
    if (result.generation == m_session.generation) {
      m_awaitingSession.insert(result.ticket);
      Q_EMIT sessionEnded();
    } else if (const auto it = m_fetches.find(result.ticket); it != m_fetches.end()) {
      fetch(result.ticket, it->second.userId, it->second.recovery, it->second.deadline); // one is here
    }
    break;
  }
  release();
}

void PunchFeed::release() {
  std::vector<MissedPunch> late;
  for (Sequence::Released &done : m_sequence.release(Clock::now())) {
    m_awaitingSession.erase(done.ticket);
    m_fetches.erase(done.ticket);
    if (done.late || !done.result) {
      late.push_back(listedPunch(done.punch, MissedPunch::Kind::Late));
    } else {
      const QString time = displayTimeText(m_displayNow ? m_displayNow() : QDateTime::currentDateTime());
      Q_EMIT frameReady(frameFor(done, time));
    }
    m_accepted.erase(done.ticket);
    Q_EMIT messageHandled();
  }
  if (!late.empty())
    Q_EMIT lateListed(late);
  m_expiry.stop();
  if (const std::optional<Clock::time_point> next = m_sequence.nextDeadline()) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now());
    m_expiry.start(std::max<qint64>(0, wait.count() + 1));
  }
}

ViewerFrame PunchFeed::frameFor(const Sequence::Released &done, const QString &time) const {
  const Punch &punch = done.punch;
  const Person &person = *done.result;
  const auto accepted = m_accepted.find(done.ticket);
  ViewerFrame frame;
  frame.photo = person.photo;
  if (accepted != m_accepted.end())
    frame.displaySeconds = accepted->second.displaySeconds;
  // The strip and the alarm give the punch's own time; the page, as ever, the moment of display.
  QString ownTime = listedPunch(punch, MissedPunch::Kind::Late).time;
  if (ownTime.isEmpty())
    ownTime = time;
  const QString found =
      person.kind == Person::Kind::Found ? personLine(person.user.Name(), person.user.UserId) : QString();
  if (accepted != m_accepted.end() && accepted->second.alarm) {
    Alarm alarm = alarmOf(punch, found);
    if (alarm.time.isEmpty())
      alarm.time = ownTime;
    frame.recent = recentAlarm(alarm, frame.photo);
    frame.alarm = std::move(alarm);
    return frame;
  }
  ViewerDisplay again;
  QString name;
  switch (person.kind) {
  case Person::Kind::Found:
    frame.display = personDisplay(punch, person.user, time);
    frame.display.photo.reset(); // already decoded
    again = personDisplay(punch, person.user, ownTime);
    name = person.user.Name().isEmpty() ? found : person.user.Name();
    break;
  case Person::Kind::NotFound:
    frame.display = failedUserDisplay(punch, time);
    again = failedUserDisplay(punch, ownTime);
    name = punch.userName.isEmpty() ? frame.display.nameLine : punch.userName;
    break;
  case Person::Kind::NoPerson:
    frame.display = eventDisplay(punch, time);
    again = eventDisplay(punch, ownTime);
    name = frame.display.nameLine;
    break;
  }
  frame.recent = recentShown(std::move(again), frame.photo, name, frame.display.deviceLine, ownTime,
                             punch.time, punch.key);
  return frame;
}
