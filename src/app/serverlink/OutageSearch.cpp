#include "app/serverlink/OutageSearch.h"

#include "app/viewercore/LinkSupervisor.h"
#include "app/viewercore/PunchLedger.h"
#include "app/viewercore/ServerClock.h"
#include "core/Exception.h"
#include "settings/ProgramSettings.h"

#include <QDebug>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Beyond the whole second: the two clocks are known to within about a second, and a punch listed
// twice is caught by the ledger while one left out would be lost.
constexpr qint64 kMarginMs = 2000;
constexpr std::chrono::milliseconds kSearchConnectTimeout{5000};
constexpr std::chrono::milliseconds kSearchTimeout{20000};

QDateTime wholeSecond(const QDateTime &moment) { return moment.addMSecs(-moment.time().msec()); }

} // namespace

OutageSearch::OutageSearch(SessionLanes &lanes, viewercore::PunchLedger &ledger,
                           const viewercore::ServerClock &clock, QObject *parent)
    : QObject(parent), m_lanes(lanes), m_ledger(ledger), m_clock(clock) {
  m_retry.setSingleShot(true);
  connect(&m_retry, &QTimer::timeout, this, &OutageSearch::retryNow);
}

void OutageSearch::lost(const std::optional<QDateTime> &provenAt, bool noticed) {
  if (!m_outageFrom && provenAt)
    m_outageFrom = provenAt;
  if (m_outageFrom)
    m_outageNoticed = m_outageNoticed || noticed;
}

void OutageSearch::reconnected(const QDateTime &at, const SessionSnapshot &session) {
  m_session = session;
  const bool noticed = std::exchange(m_outageNoticed, false);
  if (const std::optional<QDateTime> from = std::exchange(m_outageFrom, std::nullopt)) {
    const QStringList devices = m_settings ? m_settings->selectedDevices() : QStringList();
    const QString accepted = m_settings ? m_settings->acceptedPunches() : QString();
    const QDateTime searchFrom = wholeSecond(m_clock.serverTime(*from)).addMSecs(-kMarginMs);
    const QDateTime searchTo = m_clock.serverTime(at).addMSecs(kMarginMs);
    const MissedPunchSearch whole = missedPunchSearch(searchFrom, searchTo, devices, accepted);
    if (whole.isEmpty()) {
      if (noticed)
        Q_EMIT listed(*from, at, {}, false, 0);
    } else {
      for (const QString &device : whole.devices) {
        Part part;
        part.search = whole;
        part.search.devices = QStringList{device};
        part.outageFrom = *from;
        part.outageTo = at;
        part.listedEmpty = noticed;
        run(std::move(part));
      }
    }
  }
  retryNow();
}

void OutageSearch::run(Part part) {
  ++m_running;
  const QPointer<OutageSearch> self(this);
  m_lanes.post(SessionLanes::Kind::Background, m_session, kSearchConnectTimeout, kSearchTimeout,
               [self, part](TDM_BS2API *api, PhotoDecoder &) {
                 std::optional<DeviceMissed> found;
                 QString error;
                 if (!api) {
                   error = u"the session's certificate settings were refused"_s;
                 } else {
                   try {
                     found = fetchMissedAt(*api, part.search, part.search.devices.value(0), rowBound);
                   } catch (const Exception &e) {
                     error = e.message();
                   } catch (const std::exception &e) {
                     error = QString::fromUtf8(e.what());
                   }
                 }
                 QMetaObject::invokeMethod(
                     self.data(),
                     [self, part, found = std::move(found), error] {
                       if (self)
                         self->done(part, found, error);
                     },
                     Qt::QueuedConnection);
               });
}

void OutageSearch::done(Part part, const std::optional<DeviceMissed> &found, const QString &error) {
  --m_running;
  if (!found) {
    ++part.attempt;
    qWarning().noquote() << u"Missed punches at device "_s + part.search.devices.value(0) +
                                u": the search failed, tried again later: "_s + error;
    m_pending.push_back(std::move(part));
    retryLater();
    return;
  }
  std::vector<MissedPunch> rows;
  for (const MissedPunch &row : found->rows)
    if (m_ledger.claim(row.key))
      rows.push_back(row);
  if (rows.empty() && !found->cut && found->unreadable == 0 && !part.listedEmpty)
    return;
  Q_EMIT listed(part.outageFrom, part.outageTo, rows, found->cut, found->unreadable);
}

void OutageSearch::retryLater() {
  if (m_retry.isActive() || m_pending.empty())
    return;
  int attempt = 0;
  for (const Part &part : m_pending)
    attempt = std::max(attempt, part.attempt);
  m_retry.start(viewercore::LinkSupervisor::baseDelay(attempt));
}

void OutageSearch::retryNow() {
  m_retry.stop();
  if (m_session.generation == 0)
    return;
  for (Part &part : std::exchange(m_pending, {}))
    run(std::move(part));
}
