// What a guard desk adds to the viewer, against the simulator: the strip of recent punches, alarms
// in their red frame, and the full-screen layout.
#include "AppFixture.h"

#include "app/serverlink/ServerLink.h"
#include "app/viewer/AlarmFrame.h"
#include "app/viewer/FullScreenMode.h"
#include "app/viewer/PhotoView.h"
#include "app/viewer/RecentStrip.h"
#include "bs2-sim/Simulator.h"
#include "settings/ProgramSettings.h"

#include <QEnterEvent>
#include <QLabel>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kShownTime = u"2026-03-04 05:06:07"_s; // the fixture's moment of display
const QString kAlarmCodes = u"'21504','6400'"_s;
constexpr int kDoorForced = 21504, kAccessDenied = 6400;

QString localText(const QDateTime &at) { return at.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s); }

} // namespace

class GuardDeskTest : public AppFixture {
protected:
  static RecentStrip *recentStrip(TFMain &window) { return control<RecentStrip>(&window, u"RecentStrip"_s); }
  static AlarmFrame *alarmFrame(TFMain &window) { return control<AlarmFrame>(&window, u"AlarmFrame"_s); }
  // The strip takes a punch once the page has painted it.
  const RecentStrip &strip(TFMain &window) {
    QCoreApplication::sendPostedEvents(recentStrip(window));
    return *recentStrip(window);
  }
  int userFetches(const QString &userId) const {
    return static_cast<int>(requestLines().count(u"GET /api/users/"_s + userId));
  }
  // A punch that happened a moment ago (whole seconds, as the strip shows them).
  QDateTime momentAgo(int seconds) const {
    QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-seconds);
    return at.addMSecs(-at.time().msec());
  }
};

TEST_F(GuardDeskTest, TheStripKeepsTheLastPeopleAndAClickShowsAnEarlierPunchWithItsOwnTime) {
  auto window = viewerWindow();
  MainProbe(*window).settings().setInteger(u"viewer-recent-count"_s, 2);
  const QDateTime jordiAt = momentAgo(3);
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA, 4867, momentAgo(4)));
  pushAndWait(*window, m_sim->punchEventFor(u"8"_s, fixture::kDeviceB, 4867, jordiAt));
  pushAndWait(*window, m_sim->punchEventFor(u"9"_s, fixture::kDeviceA, 4867, momentAgo(2)));

  const std::vector<RecentPunch> &entries = strip(*window).punches().entries();
  ASSERT_EQ(entries.size(), 2u) << "viewer-recent-count 2";
  EXPECT_EQ(entries[0].name, u"Marta Soler"_s) << "newest first";
  EXPECT_EQ(entries[1].name, u"Jordi Vidal"_s);
  EXPECT_EQ(entries[1].time, localText(jordiAt));
  EXPECT_EQ(entries[1].device, u"Warehouse Door"_s);
  EXPECT_FALSE(entries[1].photo.isNull());
  EXPECT_TRUE(entries[0].photo.isNull()) << "a person without a photo has none in the strip";
  EXPECT_EQ(window->L_viewer_name->text(), u"Marta Soler (Id. 9)"_s);
  recentStrip(*window)->repaint(); // the thumbnails are made here

  QTest::mouseClick(recentStrip(*window), Qt::LeftButton, {}, strip(*window).cellRect(1).center());
  EXPECT_EQ(window->L_viewer_name->text(), u"Jordi Vidal (Id. 8)"_s);
  EXPECT_EQ(window->L_viewer_group_and_event_time->text(),
            u"Maintenance / "_s + localText(jordiAt) + u"  (earlier)"_s)
      << "its own time, never the time of the click (" << kShownTime.toStdString() << ")";
  EXPECT_EQ(window->L_viewer_device_name->text(), u"Warehouse Door"_s);
  EXPECT_FALSE(window->Img_Photo->bitmap().isNull());
  EXPECT_TRUE(window->ImageView->isActive()) << "it goes after the display time";
  EXPECT_EQ(userFetches(u"8"_s), 1) << "the photo already decoded, not asked again";
  EXPECT_EQ(strip(*window).punches().entries().size(), 2u) << "showing it again adds nothing";

  MainProbe(*window).settings().setInteger(u"viewer-recent-count"_s, 0);
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  EXPECT_TRUE(strip(*window).punches().entries().empty());
  EXPECT_TRUE(recentStrip(*window)->isHidden());
  EXPECT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s) << "the viewer as ever";
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(GuardDeskTest, LateAndMissedPunchesEnterTheStripMarked) {
  auto window = viewerWindow();
  // Held up on the way for a minute: listed late, never shown as happening now.
  const QDateTime lateAt = momentAgo(60);
  pushAndWait(*window, m_sim->punchEventFor(u"8"_s, fixture::kDeviceA, 4867, lateAt));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !strip(*window).punches().entries().empty(); }, 5000));
  EXPECT_EQ(window->L_viewer_name->text(), u"---"_s); // still idle
  const RecentPunch late = strip(*window).punches().entries()[0];
  EXPECT_EQ(late.mark, RecentPunch::Mark::Late);
  EXPECT_EQ(late.name, u"Jordi Vidal (Id. 8)"_s);
  EXPECT_EQ(late.time, localText(lateAt));

  // What the search after an outage lists goes the same way.
  MissedPunch missed;
  missed.person = u"Anna Puig (Id. 7)"_s;
  missed.device = u"Main Entrance"_s;
  missed.time = localText(momentAgo(30));
  missed.key = u"missed-1"_s;
  Q_EMIT window->FAppConfig->server()->punchesListed(QDateTime::currentDateTime().addSecs(-60),
                                                     QDateTime::currentDateTime(), {missed}, false, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return strip(*window).punches().entries().size() == 2; }, 5000));
  const RecentPunch first = strip(*window).punches().entries()[0];
  EXPECT_EQ(first.mark, RecentPunch::Mark::Missed) << "newer by its own time than the late one";

  recentStrip(*window)->repaint();
  // Without a photo an entry shows the page's silhouette, never an empty box.
  const QImage drawn = recentStrip(*window)->grab().toImage();
  const QRect cell = strip(*window).cellRect(0).adjusted(4, 4, -4, -4); // inside its border
  const QColor mid = recentStrip(*window)->palette().mid().color();
  int silhouette = 0;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x)
      silhouette += qRed(drawn.pixel(x, y)) == mid.red() && qGreen(drawn.pixel(x, y)) == mid.green() ? 1 : 0;
  EXPECT_GT(silhouette, cell.width() * cell.height() / 20);

  QTest::mouseClick(recentStrip(*window), Qt::LeftButton, {}, strip(*window).cellRect(0).center());
  EXPECT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s);
  EXPECT_EQ(window->L_viewer_group_and_event_time->text(), missed.time + u"  (missed)"_s);
  EXPECT_TRUE(window->Img_Photo->bitmap().isNull());
}

TEST_F(GuardDeskTest, AnAlarmIsHeldInItsRedFrameUntilAcknowledgedOrReplaced) {
  auto window = viewerWindow();
  setString(u"event_type_alarms"_s, kAlarmCodes);
  AlarmFrame *frame = alarmFrame(*window);
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  ASSERT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s);

  // A door forced open names nobody.
  pushAndWait(*window, bs2sim::punchEvent(QString(), fixture::kDeviceA, kDoorForced, {}, u"Main Entrance"_s));
  ASSERT_TRUE(frame->isVisible());
  ASSERT_TRUE(frame->hold().held());
  EXPECT_EQ(frame->hold().held()->typeName, u"Door forced open"_s);
  EXPECT_EQ(frame->hold().held()->device, u"Main Entrance"_s);
  EXPECT_TRUE(frame->hold().held()->person.isEmpty());
  EXPECT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s) << "the page under it stays";
  EXPECT_EQ(strip(*window).punches().entries()[0].mark, RecentPunch::Mark::Alarm);
  EXPECT_TRUE(window->geometry().contains(frame->mapTo(window.get(), frame->rect().bottomRight())));
  EXPECT_LE(frame->geometry().bottom(), recentStrip(*window)->geometry().top()) << "the strip stays in sight";

  // Punches go on beneath it; the alarm stays.
  pushAndWait(*window, m_sim->punchEventFor(u"8"_s, fixture::kDeviceA));
  EXPECT_EQ(window->L_viewer_name->text(), u"Jordi Vidal (Id. 8)"_s);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->hold().held()->typeName, u"Door forced open"_s);

  // A newer alarm that names a person replaces it, with the person fetched as for a punch.
  m_sim->clearRequests();
  pushAndWait(*window, bs2sim::punchEvent(u"7"_s, fixture::kDeviceB, kAccessDenied, u"Anna Puig"_s,
                                          u"Warehouse Door"_s));
  ASSERT_TRUE(frame->hold().held());
  EXPECT_EQ(frame->hold().held()->typeName, u"Access denied"_s);
  EXPECT_EQ(frame->hold().held()->person, u"Anna Puig (Id. 7)"_s);
  EXPECT_EQ(frame->hold().held()->device, u"Warehouse Door"_s);
  EXPECT_EQ(userFetches(u"7"_s), 1);
  EXPECT_EQ(window->L_viewer_name->text(), u"Jordi Vidal (Id. 8)"_s);

  QTest::mouseClick(frame, Qt::LeftButton);
  EXPECT_FALSE(frame->isVisible()) << "a click acknowledges it";
  EXPECT_FALSE(frame->hold().held());

  pushAndWait(*window, bs2sim::punchEvent(QString(), fixture::kDeviceA, kDoorForced));
  ASSERT_TRUE(frame->isVisible());
  QTest::keyClick(frame, Qt::Key_Return);
  EXPECT_FALSE(frame->isVisible()) << "so does Enter";

  // At a device the operator did not select, an alarm is ignored like a punch.
  pushAndWait(*window, bs2sim::punchEvent(QString(), fixture::kDeviceUnselected, kDoorForced));
  pushAndWait(*window, bs2sim::punchEvent(QString(), fixture::kDeviceNeverStored, kDoorForced));
  EXPECT_FALSE(frame->isVisible());
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(GuardDeskTest, WithoutAlarmCodesAnAlarmEventChangesNothing) {
  auto window = viewerWindow();
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  const std::size_t inStrip = strip(*window).punches().entries().size();
  m_sim->clearRequests();
  pushAndWait(*window, m_sim->punchEventFor(u"8"_s, fixture::kDeviceA, kAccessDenied));
  pushAndWait(*window, bs2sim::punchEvent(QString(), fixture::kDeviceA, kDoorForced));
  EXPECT_FALSE(alarmFrame(*window)->isVisible());
  EXPECT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s);
  EXPECT_EQ(strip(*window).punches().entries().size(), inStrip);
  EXPECT_EQ(userFetches(u"8"_s), 0);
}

// On the offscreen platform's own screen, and on the monitors CTest gives it
// (GuardDeskFullScreen.1920x1080 and .1280x1024, which name the size in VISTREL_TEST_SCREEN).
TEST_F(GuardDeskTest, FullScreenScalesTheViewerToTheScreenAndLeavesToTheWindowsGeometry) {
  auto window = viewerWindow();
  const QRect screen = window->screen()->geometry();
  if (const QByteArray wanted = qgetenv("VISTREL_TEST_SCREEN"); !wanted.isEmpty()) {
    ASSERT_EQ(QString::number(screen.width()) + u'x' + QString::number(screen.height()),
              QString::fromLatin1(wanted));
  }
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  QCoreApplication::processEvents();
  const QRect normal = window->geometry();
  const int normalPhoto = window->Img_Photo->height();
  const int normalNamePoints = window->L_viewer_name->font().pointSize();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

  MainProbe(*window).setViewerFullScreen(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == screen; }, 5000)) << "the whole screen";
  ASSERT_TRUE(MainProbe(*window).fullScreenMode()->active());
  // The page is laid out again for the new sizes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->FAppBottomPanel->isHidden());
  EXPECT_GT(window->L_viewer_name->font().pointSize(), normalNamePoints) << "the texts grow with it";

  // Texts inside the screen, each line as high as its text, the strip along the bottom.
  const QRect inside = window->rect();
  int taken = 0;
  for (QLabel *label :
       {window->L_viewer_name, window->L_viewer_group_and_event_time, window->L_viewer_device_name}) {
    SCOPED_TRACE(label->objectName().toStdString());
    const QRect at(label->mapTo(window.get(), QPoint(0, 0)), label->size());
    EXPECT_TRUE(inside.contains(at));
    const QFontMetrics metrics(label->font());
    EXPECT_LE(metrics.height(), label->height());
    EXPECT_LE(metrics.horizontalAdvance(label->text()), at.width());
    taken += label->height();
  }
  const QRect stripAt(recentStrip(*window)->mapTo(window.get(), QPoint(0, 0)), recentStrip(*window)->size());
  EXPECT_TRUE(inside.contains(stripAt));
  EXPECT_EQ(stripAt.bottom(), inside.bottom()) << "the strip runs along the bottom";
  const RecentStrip &recent = strip(*window);
  const QFontMetrics stripText(recentStrip(*window)->font());
  EXPECT_LE(3 * stripText.height(), recent.cellRect(0).height()) << "the name, the time and a thumbnail";
  taken += stripAt.height();
  // The photo takes the rest (its margins aside): as large as the screen allows.
  EXPECT_GE(window->Img_Photo->height(), inside.height() - taken - 2 * 10);
  EXPECT_GT(window->Img_Photo->height(), normalPhoto);

  // The program showing the bar (after a good login test) waits for the end of full screen.
  window->FAppBottomPanel->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->FAppBottomPanel->isHidden());

  // The bottom bar: F10, or the mouse at the bottom edge; it goes again when the mouse leaves it.
  QTest::keyClick(window.get(), Qt::Key_F10);
  EXPECT_FALSE(window->FAppBottomPanel->isHidden());
  QTest::keyClick(window.get(), Qt::Key_F10);
  EXPECT_TRUE(window->FAppBottomPanel->isHidden());
  QWidget *edge = MainProbe(*window).fullScreenMode()->edge();
  ASSERT_TRUE(edge->isVisible());
  EXPECT_EQ(edge->geometry().bottom(), inside.bottom());
  EXPECT_EQ(edge->width(), inside.width());
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(edge, &enter);
  EXPECT_FALSE(window->FAppBottomPanel->isHidden());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(window->FAppBottomPanel, &leave);
  EXPECT_TRUE(window->FAppBottomPanel->isHidden());

  QTest::keyClick(window.get(), Qt::Key_F11);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == normal; }, 5000)) << "back where it was";
  EXPECT_FALSE(MainProbe(*window).fullScreenMode()->active());
  EXPECT_FALSE(window->FAppBottomPanel->isHidden());
  EXPECT_FALSE(edge->isVisible());
  EXPECT_EQ(window->L_viewer_name->font().pointSize(), normalNamePoints);
}

TEST_F(GuardDeskTest, ClosingInFullScreenStoresTheWindowsGeometryNotTheScreens) {
  auto window = viewerWindow();
  const QRect normal = window->geometry();
  MainProbe(*window).setViewerFullScreen(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == window->screen()->geometry(); }, 5000));
  window->close();
  EXPECT_EQ(getInteger(u"Width"_s), normal.width());
  EXPECT_EQ(getInteger(u"Height"_s), normal.height());
  EXPECT_EQ(getInteger(u"WindowState"_s), 0);
}
