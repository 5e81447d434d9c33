// The access-event viewer against the simulator: filters, the person and no-person displays, the
// reset and the channel's reopening.
#include "AppFixture.h"

#include "app/bottombar/AppBottomPanel.h"
#include "app/common/ClickableImage.h"
#include "app/viewer/PhotoView.h"
#include "bs2-sim/Simulator.h"
#include "settings/SettingsNames.h"
#include "support/ImageDifference.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Pushes events from a simulator into a real main window and checks the labels, the photo, the
// reset timer and the requests the server received. Typically a test opens the window with
// viewerWindow(), sends one message at a time through pushAndWait and then reads the widgets. The
// tests of the reset replace the fixture's clock with a variable and wake the timer by hand, or
// shorten the period and let it run; either is set up before the window is made. The time below is
// the one the labels are expected to show for each event.
const QString kShownTime = u"2026-03-04 05:06:07"_s;

// Builds an event that has no user. The type members are pasted straight after the code, so they
// must be empty or begin with a comma: passing , "name": "X" gives {"code": "4867", "name": "X"}.
// Nothing is escaped, so the arguments must already be valid inside JSON.
QByteArray deviceEvent(const QByteArray &typeMembers, const QString &deviceId) {
  return R"({"Event": {"event_type_id": {"code": "4867")" + typeMembers + R"(}, "device_id": {"id": ")" +
         deviceId.toUtf8() + R"("}}})";
}

} // namespace

class ViewerTest : public AppFixture {
protected:
  // Compares whole request lines, so asking for user 1 does not match a request for user 10. A
  // line left by an earlier punch counts too, which is why a test that repeats a user clears the
  // requests first.
  bool userFetched(const QString &userId) const {
    return requestLines().contains(u"GET /api/users/"_s + userId);
  }
  // ImageView wakes now, as at the end of its interval: the window resets, or waits on for what is
  // left of the period on the reset's clock.
  static void wakeResetTimer(TFMain &window) {
    // An interval of 0 fires on the next pass of the event loop. The wait ends when the handler
    // has stopped the timer or given it a longer interval; active with interval 0 means it has not
    // run yet. A failed assertion here leaves this helper, not the calling test.
    window.ImageView->start(0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !window.ImageView->isActive() || window.ImageView->interval() > 0; }, 5000));
  }
};

TEST_F(ViewerTest, PunchAtSelectedDeviceShowsThePersonAndResetsAfterThePeriod) {
  auto now = std::chrono::steady_clock::now();
  // The clock reads the variable by reference, so adding to it moves the window's time forward
  // without any waiting.
  m_resetClock = [&now] { return now; };
  auto window = viewerWindow();
  // Hidden first, so that the visibility check below proves the punch brought the window back.
  window->hide();
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));

  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s);
  EXPECT_EQ(window->L_viewer_group_and_event_time->text(), u"Staff / "_s + kShownTime);
  EXPECT_EQ(window->L_viewer_device_name->text(), u"Main Entrance"_s);
  EXPECT_FALSE(window->Img_Photo->bitmap().isNull());
  EXPECT_TRUE(window->ImageView->isActive());
  EXPECT_TRUE(window->TC->currentWidget() == window->TI_Viewer);

  // The timer waking before the period has passed waits for the rest.
  now += m_resetPeriod - 1ms;
  wakeResetTimer(*window);
  EXPECT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s);
  EXPECT_TRUE(window->ImageView->isActive());
  // The clock stands at the period less 1 ms, so exactly 1 ms must be left on the timer.
  EXPECT_EQ(window->ImageView->interval(), 1);
  now += 1ms;
  wakeResetTimer(*window);
  EXPECT_EQ(window->L_viewer_name->text(), u"---"_s);
  EXPECT_FALSE(window->ImageView->isActive());
  EXPECT_TRUE(window->L_viewer_group_and_event_time->text().isEmpty());
  EXPECT_TRUE(window->L_viewer_device_name->text().isEmpty());
  EXPECT_TRUE(window->Img_Photo->bitmap().isNull());
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(ViewerTest, OnlyAcceptedCodesAtSelectedDevicesAreShown) {
  struct Case {
    const char *what;
    int code;
    QString device;
    bool shown;
  };
  // Code 486 is the start of both 4865 and 4867, so a plain substring search in the stored list
  // would let it through. The last case shows that selection decides, not the device's status.
  const Case cases[] = {
      {"accepted code", 4865, fixture::kDeviceA, true},
      {"486 is only part of a listed code", 486, fixture::kDeviceA, false},
      {"code not listed", 4866, fixture::kDeviceA, false},
      {"device stored false", 4867, fixture::kDeviceUnselected, false},
      {"device never stored", 4867, fixture::kDeviceNeverStored, false},
      {"selected device with status 0", 4867, fixture::kDeviceOff, true},
  };
  auto window = viewerWindow();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    window->ImageView->stop(); // the previous case's reset must not land in this one
    // A marker that is neither a person's name nor the idle "---", so finding it unchanged proves
    // that the event wrote nothing to the label.
    window->L_viewer_name->setText(u"-name-"_s);
    // Every case uses user 8; without this, the fetch made by the first case would count for the
    // ones that follow.
    m_sim->clearRequests();
    pushAndWait(*window, m_sim->punchEventFor(u"8"_s, c.device, c.code));
    // An ignored event must not even ask the server for the user: the filter comes before the
    // fetch.
    EXPECT_EQ(userFetched(u"8"_s), c.shown);
    EXPECT_EQ(window->L_viewer_name->text(), c.shown ? u"Jordi Vidal (Id. 8)"_s : u"-name-"_s);
  }
}

TEST_F(ViewerTest, WithoutAcceptedCodesNothingIsShown) {
  auto window = viewerWindow();
  // Removed while the window is already open, so the test also requires the accepted codes to be
  // looked up after start-up and not kept from it.
  TAPIRegistry::DelValue(AppIdentity().AppSettingsFolder, u"event_type_punches"_s);
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  EXPECT_FALSE(userFetched(u"7"_s));
  EXPECT_EQ(window->L_viewer_name->text(), u"---"_s);
}

TEST_F(ViewerTest, EventWithoutPersonShowsTheEventTypeAndStartsNoReset) {
  struct Case {
    const char *what;
    QByteArray members;
    QString name, group, device;
  };
  // The description, when there is one, takes the place of the group before the time; the bare
  // type leaves that line empty, time included. The device reads as unknown because deviceEvent
  // sends its id without a name.
  const Case cases[] = {
      {"type with name and description", R"(, "name": "DOOR_OPEN", "description": "Door opened")",
       u"DOOR_OPEN"_s, u"Door opened / "_s + kShownTime, u"UNKNOWN DEVICE"_s},
      {"bare type", "", u"UNKNOWN EVENT"_s, {}, u"UNKNOWN DEVICE"_s},
  };
  auto window = viewerWindow();
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA)); // a photo to be cleared
  ASSERT_FALSE(window->Img_Photo->bitmap().isNull());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The punch above left the timer running. Once it is stopped, an active timer at the end of
    // the case can only come from this event.
    window->ImageView->stop();
    pushAndWait(*window, deviceEvent(c.members, fixture::kDeviceA));
    EXPECT_EQ(window->L_viewer_name->text(), c.name);
    EXPECT_EQ(window->L_viewer_group_and_event_time->text(), c.group);
    EXPECT_EQ(window->L_viewer_device_name->text(), c.device);
    EXPECT_TRUE(window->Img_Photo->bitmap().isNull());
    EXPECT_FALSE(window->ImageView->isActive());
  }
}

TEST_F(ViewerTest, ALongTextNeverWidensTheWindow) {
  // The window sits where the operator put it, often against the screen's edge: a long name, group
  // or device is cut, it does not push the window wider.
  auto window = viewerWindow();
  // Lets the pending layout finish first, so that the width remembered is the settled one.
  QApplication::processEvents();
  const int width = window->width();
  const QString longText(160, u'W');
  pushAndWait(*window, deviceEvent(R"(, "name": ")" + longText.toUtf8() + R"(", "description": ")" +
                                       longText.toUtf8() + '"',
                                   fixture::kDeviceA));
  // The label keeps the full text, so the cut is a matter of drawing and the checks below really
  // run with 160 wide letters in place.
  ASSERT_EQ(window->L_viewer_name->text(), longText);
  QApplication::processEvents();
  EXPECT_EQ(window->width(), width);
  // The current width alone is not enough: a larger minimum hint could still force the window
  // wider at a later layout.
  EXPECT_LE(window->minimumSizeHint().width(), width);
}

TEST_F(ViewerTest, MessagesWithoutAnEventChangeNothingButTheMemo) {
  // Each message fails at a different point: not JSON at all, no Event, an Event without its type,
  // and an Event without its device.
  const QByteArray messages[] = {"this is not JSON", R"({"Other": {}})",
                                 R"({"Event": {"device_id": {"id": "101"}}})",
                                 R"({"Event": {"event_type_id": {"code": "4867"}}})"};
  auto window = viewerWindow();
  for (const QByteArray &message : messages) {
    SCOPED_TRACE(message.toStdString());
    pushAndWait(*window, message);
    EXPECT_EQ(window->L_viewer_name->text(), u"---"_s);
    EXPECT_TRUE(m_messages.isEmpty());
  }
  // Checked once after all four messages, as a request caused by any of them would still be in the
  // list.
  EXPECT_TRUE(requestLines().isEmpty());
}

TEST_F(ViewerTest, PersonWithoutPhotoShowsASilhouetteAndABrokenPhotoNeverShowsThePreviousFace) {
  auto window = viewerWindow();
  for (const QString &userId : {u"9"_s, u"10"_s, u"11"_s, u"12"_s}) { // none, not base64, broken PNG, JPEG
    SCOPED_TRACE(userId.toStdString());
    // User 7 has a good photo, shown again before each case so that there is a face which could
    // wrongly stay behind.
    pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
    ASSERT_FALSE(window->Img_Photo->bitmap().isNull());
    EXPECT_FALSE(window->Img_Photo->silhouetteShown());
    pushAndWait(*window, m_sim->punchEventFor(userId, fixture::kDeviceA));
    EXPECT_TRUE(window->L_viewer_name->text().endsWith(u"(Id. "_s + userId + u")"_s));
    EXPECT_TRUE(window->Img_Photo->bitmap().isNull());
    EXPECT_TRUE(window->Img_Photo->silhouetteShown());
    EXPECT_TRUE(window->ImageView->isActive());
  }
  // The reset leaves an idle page, without the silhouette.
  window->ImageViewTimer();
  EXPECT_EQ(window->L_viewer_name->text(), u"---"_s);
  EXPECT_FALSE(window->Img_Photo->silhouetteShown());
  // An event without a person has no silhouette either.
  pushAndWait(*window, deviceEvent(R"(, "name": "Door forced")", fixture::kDeviceA));
  EXPECT_FALSE(window->Img_Photo->silhouetteShown());

  // The silhouette is drawn: the view is not blank.
  window->Img_Photo->setSilhouette(true);
  window->Img_Photo->clear();
  const QImage drawn = window->Img_Photo->grab().toImage();
  const QRgb corner = drawn.pixel(0, 0);
  const QRgb centre = drawn.pixel(drawn.width() / 2, drawn.height() / 2);
  // The corner should be background and the centre part of the figure; equal colours would mean
  // that nothing was drawn.
  EXPECT_NE(corner, centre);
}

TEST_F(ViewerTest, ANameTheRecordCutShowsTheMarkAndTheWholeNameInItsTooltip) {
  const QString longName = u"Maria Dolors Puigdollers i Vilanova de la Riera Alta"_s; // 52 characters
  ASSERT_GT(longName.size(), 48);
  QFile file(m_fixturePath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // User 20 is added to the simulator's data before the window is opened, with an id and a name
  // and no photo or group.
  QJsonObject data = QJsonDocument::fromJson(file.readAll()).object();
  file.close();
  QJsonArray users = data[u"users"_s].toArray();
  users.append(QJsonObject{{u"user_id"_s, u"20"_s}, {u"name"_s, longName}});
  data[u"users"_s] = users;
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QJsonDocument(data).toJson());
  file.close();

  auto window = viewerWindow();
  pushAndWait(*window, bs2sim::punchEvent(u"20"_s, fixture::kDeviceA, 4867, longName, u"Main Entrance"_s));
  // The first 48 characters end with the space after "Riera", so the label drops "Alta" and reads
  // "Riera … (Id. 20)". The id follows the mark and is never part of the cut.
  EXPECT_EQ(window->L_viewer_name->text(), longName.left(48) + u"\u2026 (Id. 20)"_s);
  EXPECT_EQ(window->L_viewer_name->toolTip(), longName + u" (Id. 20)"_s);
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  // A name that fits must also remove the earlier tooltip, or hovering would show the wrong
  // person.
  EXPECT_TRUE(window->L_viewer_name->toolTip().isEmpty());
}

TEST_F(ViewerTest, AUserThatCannotBeFetchedNeverLeavesThePreviousPersonOnScreen) {
  // Each case pairs an event with a way to make the user's fetch fail. User 999 is unknown to the
  // simulator, so nothing has to be arranged for the 404. The expected name comes from the event
  // itself, and is just the id when the event has no name.
  const struct {
    const char *what;
    std::function<void(bs2sim::Simulator &)> fail;
    QByteArray event;
    QString nameLine;
  } cases[] = {
      {"unknown user (404)", [](bs2sim::Simulator &) {},
       bs2sim::punchEvent(u"999"_s, fixture::kDeviceA, 4867, u"Ghost Visitor"_s, u"Main Entrance"_s),
       u"Ghost Visitor (Id. 999)"_s},
      {"server error (500), no name in the event", [](bs2sim::Simulator &sim) { sim.failNext(500); },
       bs2sim::punchEvent(u"8"_s, fixture::kDeviceA, 4867, QString(), u"Main Entrance"_s), u"(Id. 8)"_s},
  };
  auto window = viewerWindow();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceB));
    ASSERT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s);
    ASSERT_FALSE(window->Img_Photo->bitmap().isNull());
    // Armed after user 7 has been shown; any earlier and the failure would hit that user's fetch
    // instead.
    c.fail(*m_sim);
    pushAndWait(*window, c.event);
    EXPECT_EQ(window->L_viewer_name->text(), c.nameLine);
    // The group comes with the user's record, so without one the line holds the time alone, where
    // a fetched user has "Staff / " before it.
    EXPECT_EQ(window->L_viewer_group_and_event_time->text(), kShownTime);
    EXPECT_EQ(window->L_viewer_device_name->text(), u"Main Entrance"_s);
    EXPECT_TRUE(window->Img_Photo->bitmap().isNull());
    // A person shown without a record is still a person on screen, so the reset has to run as
    // usual.
    EXPECT_TRUE(window->ImageView->isActive());
  }
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(ViewerTest, SecondPersonWithinThePeriodStaysForTheWholePeriod) {
  // The second punch comes half a period after the first; the timer wakes when the first punch's
  // period ends, and again when the second's does.
  auto now = std::chrono::steady_clock::now();
  m_resetClock = [&now] { return now; };
  const std::chrono::milliseconds period = m_resetPeriod;
  auto window = viewerWindow();
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  // For example, with a period of 10 s the first punch is at 0 s and the second at 5 s, which puts
  // the reset at 15 s.
  now += period / 2;
  pushAndWait(*window, m_sim->punchEventFor(u"8"_s, fixture::kDeviceB));
  ASSERT_EQ(window->L_viewer_name->text(), u"Jordi Vidal (Id. 8)"_s);

  now += period / 2;
  wakeResetTimer(*window);
  EXPECT_EQ(window->L_viewer_name->text(), u"Jordi Vidal (Id. 8)"_s) << "the second person vanished early";
  // In the same example the clock now reads 10 s. The first punch's period is over but the second
  // has 5 s left, so the timer must be set again for that half.
  EXPECT_EQ(std::chrono::milliseconds(window->ImageView->interval()), period / 2);
  now += period / 2 - 1ms;
  wakeResetTimer(*window);
  EXPECT_EQ(window->L_viewer_name->text(), u"Jordi Vidal (Id. 8)"_s) << "the second person vanished early";
  EXPECT_TRUE(window->ImageView->isActive());
  now += 1ms;
  // The clock reaches one full period after the second punch, and the page goes idle.
  wakeResetTimer(*window);
  EXPECT_EQ(window->L_viewer_name->text(), u"---"_s);
}

TEST_F(ViewerTest, TheTimerEndsThePeriodOnTheComputersClock) {
  // Short enough to wait for in real time. The clock is left as it is, so this test covers the
  // timer and the clock working together.
  m_resetPeriod = 200ms;
  auto window = viewerWindow();
  QStringList shown;
  const MainProbe probe(*window);
  // Records the name at every frame the probe reports, so that a brief wrong state between the
  // person and the reset would appear in the list.
  QObject::connect(&probe, &MainProbe::frameShown, window.get(),
                   [&] { shown.append(window->L_viewer_name->text()); });
  QElapsedTimer sincePunch;
  // Started before the punch is pushed, so the measured time includes delivery and can't come out
  // shorter than the period through a slow machine.
  sincePunch.start();
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->L_viewer_name->text() == u"---"_s; }, 15000));
  EXPECT_GE(sincePunch.elapsed(), m_resetPeriod.count());
  EXPECT_EQ(shown, (QStringList{u"Anna Puig (Id. 7)"_s, u"---"_s}));
  EXPECT_FALSE(window->ImageView->isActive());
}

TEST_F(ViewerTest, TheDisplayTimeIsReadFromTheSettingsAtEachPunch) {
  // The fixture's display second is a tenth of m_resetPeriod.
  const auto second = m_resetPeriod / 10;
  struct Case {
    const char *what;
    std::optional<int> stored;
    int seconds;
  };
  // Values from 1 to 3600 are used as stored; 0 and 3601 lie just outside that range and fall back
  // to 10 seconds.
  const Case cases[] = {
      {"absent", std::nullopt, 10}, {"an hour", 3600, 3600}, {"zero: the default", 0, 10},
      {"too long", 3601, 10},       {"one second", 1, 1}, // last: its reset is waited for below
  };
  auto window = viewerWindow();
  const QString folder = AppIdentity().AppSettingsFolder;
  QElapsedTimer sincePunch;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Stops the timer of the previous case, so that the checks below see the one started by this
    // punch.
    window->ImageView->stop();
    if (c.stored)
      TAPIRegistry::SetInteger(folder, SettingsNames::ViewerDisplaySeconds, *c.stored);
    else
      TAPIRegistry::DelValue(folder, SettingsNames::ViewerDisplaySeconds);
    sincePunch.start();
    pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
    EXPECT_TRUE(window->ImageView->isActive());
    // One display second is a tenth of the period, so a stored 3600 must give an interval of 360
    // periods. The interval is read and not waited for.
    EXPECT_EQ(std::chrono::milliseconds(window->ImageView->interval()), c.seconds * second);
  }
  // Waits well beyond the default time, so that a reset at the wrong moment is caught by the
  // comparison below and not by a timeout here. For the last case the reset is due after a tenth
  // of the period.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window->L_viewer_name->text() == u"---"_s; }, 5 * m_resetPeriod.count()));
  EXPECT_LT(sincePunch.elapsed(), m_resetPeriod.count()) << "reset at the default time, not the stored one";
}

TEST_F(ViewerTest, ChoosingTheViewerAgainLogsOutAndInBeforeReopeningTheChannel) {
  auto window = viewerWindow();
  QTest::mouseClick(window->FAppBottomPanel->imgSettings, Qt::LeftButton);
  ASSERT_EQ(window->TC->currentWidget(), window->TI_aplicacio);
  // The device page makes requests of its own; they must be over before the list is cleared, or
  // they would mix with the sequence checked below.
  waitDevices(*window);
  m_sim->clearRequests();
  QTest::mouseClick(window->FAppBottomPanel->imgAplicacio, Qt::LeftButton);
  EXPECT_EQ(window->TC->currentWidget(), window->TI_Viewer);
  waitViewerOpened(*window);
  // Then the event log is searched for what the short gap between the two feeds may have missed.
  const QStringList lines = requestLines();
  // The first four requests must come in exactly this order: the old feed and session are ended
  // before the new ones begin.
  EXPECT_EQ(lines.mid(0, 4), (QStringList{u"POST /api/events/stop"_s, u"POST /api/logout"_s,
                                          u"POST /api/login"_s, u"POST /api/events/start"_s}));
  for (const QString &line : lines.mid(4))
    EXPECT_EQ(line, u"POST /api/events/search"_s);
  // Exactly one open socket means that the old channel has really closed and not stayed open
  // beside the new one.
  EXPECT_TRUE(m_sim->waitFor([&] { return m_sim->openWebSockets() == 1; }, 5000));
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  EXPECT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s);
}

TEST_F(ViewerTest, FailedReopeningShowsTheMessage) {
  auto window = viewerWindow();
  // Set after the window has opened its channel, so the failure meets the reopening and not the
  // start.
  m_sim->failNext(500, {}, 10);
  window->VisualitzaViewer();
  waitViewerOpened(*window);
  ASSERT_FALSE(m_messages.isEmpty());
  // The fixed start of the text is compared; what follows it is left open.
  EXPECT_TRUE(m_messages.last().startsWith(u"--> ERROR: TimerRefreshSocket: "_s))
      << m_messages.last().toStdString();
}

TEST_F(ViewerTest, EventsStillArriveOnOtherPagesAndBringBackAHiddenOrMinimisedWindow) {
  auto window = viewerWindow();
  QTest::mouseClick(window->FAppBottomPanel->imgSettings, Qt::LeftButton);
  // The window is minimised while another page is showing, so one punch tests both: it must
  // restore the window and yet leave the page alone.
  window->showMinimized();
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
  EXPECT_EQ(window->TC->currentWidget(), window->TI_aplicacio);   // the page in use is not switched
  EXPECT_TRUE(window->FAppBottomPanel->imgAplicacio->isMarked()); // the way to the viewer is marked

  // Hiding is a different state from being minimised, so the return of the window is tested for it
  // separately.
  window->imgHideClick();
  EXPECT_FALSE(window->isVisible());
  pushAndWait(*window, m_sim->punchEventFor(u"8"_s, fixture::kDeviceA));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->L_viewer_name->text(), u"Jordi Vidal (Id. 8)"_s);
}

TEST_F(ViewerTest, PhotoIsDecodedAtTheSizeItIsDrawnOrWholeWhileTheViewerIsHidden) {
  const QSize portrait(480, 640); // the simulator's photos
  auto window = viewerWindow();
  window->Memo1->show();    // as pushAndWait shows it before each message, which hides it again
  window->resize(440, 560); // a small window, whose photo area is smaller than the photo
  QApplication::processEvents();
  const QSize drawn = window->Img_Photo->drawnSize();
  // An empty size would mean that the view is not being shown, and the photo would then come
  // whole.
  ASSERT_FALSE(drawn.isEmpty());
  ASSERT_TRUE(drawn.width() < portrait.width() || drawn.height() < portrait.height())
      << "the view must be smaller than the photo here, it is " << drawn.width() << "x" << drawn.height();
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  // Decoded on the server worker for the size the view had then: the punch's longer texts may lay
  // the small window out anew before or after that, so either size is the drawn one.
  const QSize shownAt = window->Img_Photo->drawnSize();
  // The photo keeps its proportions inside the view: a 480x640 portrait in a 300x300 view becomes
  // 225x300.
  const QSize decoded = window->Img_Photo->bitmap().size();
  EXPECT_TRUE(decoded == portrait.scaled(drawn, Qt::KeepAspectRatio) ||
              decoded == portrait.scaled(shownAt, Qt::KeepAspectRatio))
      << decoded.width() << "x" << decoded.height() << " for " << drawn.width() << "x" << drawn.height()
      << " or " << shownAt.width() << "x" << shownAt.height();
  // Rules out a photo that was merely passed on at full size.
  EXPECT_TRUE(decoded.width() < portrait.width() && decoded.height() < portrait.height());

  // On another page the view's size may be stale: the photo comes whole and is fitted when drawn.
  QTest::mouseClick(window->FAppBottomPanel->imgSettings, Qt::LeftButton);
  ASSERT_TRUE(window->Img_Photo->drawnSize().isEmpty());
  pushAndWait(*window, m_sim->punchEventFor(u"8"_s, fixture::kDeviceA));
  EXPECT_EQ(window->L_viewer_name->text(), u"Jordi Vidal (Id. 8)"_s);
  EXPECT_EQ(window->Img_Photo->bitmap().size(), portrait);
}

namespace {

// Every pixel of the picture the same colour.
bool plain(const QImage &image) {
  // Reads the first pixel without checking, so the image must not be empty; the test below makes
  // sure of that for the margin it cuts out.
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != first)
        return false;
  return true;
}

} // namespace

TEST_F(ViewerTest, TheViewDrawsThePhotoCentredAndFittedAndNothingOnceItIsCleared) {
  auto window = viewerWindow();
  QApplication::processEvents();
  TPhotoView &view = *window->Img_Photo;
  // Taken while the page is idle, this gives the background colour that the margins and the
  // cleared view are compared with.
  const QImage before = view.grab().toImage();
  ASSERT_TRUE(plain(before));

  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  // The first pass leaves the size alone. The second makes the window 160 pixels taller with the
  // same photo, so the fit has to be worked out again when drawing.
  for (const int taller : {0, 160}) {
    SCOPED_TRACE(taller ? "after a resize" : "as shown");
    window->resize(window->width(), window->height() + taller);
    QApplication::processEvents();
    const QImage drawn = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage &photo = view.bitmap();
    ASSERT_FALSE(photo.isNull());
    // Fitted into the view and centred in it, with the page's background around.
    const QSize fitted = photo.size().scaled(view.size(), Qt::KeepAspectRatio);
    QRect where(QPoint(0, 0), fitted);
    where.moveCenter(view.rect().center());
    const QImage expected = photo.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
    // Compares the mean difference and not each pixel, as the view may scale the photo by another
    // route than the smooth scaling used here.
    EXPECT_LT(imageDifference(drawn.copy(where), expected).mean, 6.0);
    // A fitted photo touches two opposite sides of the view and leaves strips along the other two.
    // The left strip is taken if there is one, otherwise the top one.
    const QRect beside =
        where.left() > 0 ? QRect(0, 0, where.left(), view.height()) : QRect(0, 0, view.width(), where.top());
    ASSERT_FALSE(beside.isEmpty());
    const QImage margin = drawn.copy(beside);
    EXPECT_TRUE(plain(margin));
    EXPECT_EQ(margin.pixel(0, 0), before.pixel(0, 0));
  }

  // The reset clears the photo: nothing is left of it.
  window->resize(window->width(), window->height() - 160);
  // Calling the reset directly clears the page at once, with no wait for the period.
  window->ImageViewTimer();
  ASSERT_EQ(window->L_viewer_name->text(), u"---"_s);
  QApplication::processEvents();
  const QImage cleared = view.grab().toImage();
  EXPECT_TRUE(plain(cleared));
  EXPECT_EQ(cleared.pixel(0, 0), before.pixel(0, 0));
}

TEST_F(ViewerTest, WhileNoEventTypeIsAcceptedTheViewerNamesTheTool) {
  // The steps are taken one by one instead of through viewerWindow(), because the setting has to
  // be gone before the window starts.
  startServer();
  provisionGoodConnection();
  TAPIRegistry::DelValue(AppIdentity().AppSettingsFolder, u"event_type_punches"_s);
  auto window = startWindow();
  ASSERT_EQ(window->TC->currentWidget(), window->TI_Viewer);
  // Asks whether the hint itself is hidden, whatever the state of the window around it.
  EXPECT_TRUE(window->L_viewer_hint->isVisibleTo(window->TI_Viewer));
  EXPECT_TRUE(window->L_viewer_hint->text().contains(u"vistrel-settings punches"_s));
  EXPECT_FALSE(window->L_viewer_hint->text().contains(u'\n'));
  EXPECT_EQ(window->L_viewer_name->text(), u"---"_s); // idle

  // Provisioned meanwhile: the next event (even an ignored one) takes the hint away.
  setString(u"event_type_punches"_s, u"'4865','4867'"_s);
  // The punch is at an unselected device and will not be displayed, yet its arrival is enough to
  // have the setting looked at again.
  pushAndWait(*window, m_sim->punchEventFor(u"8"_s, fixture::kDeviceUnselected));
  EXPECT_FALSE(window->L_viewer_hint->isVisibleTo(window->TI_Viewer));

  // Emptied again: choosing the viewer shows it again.
  setString(u"event_type_punches"_s, QString());
  window->VisualitzaViewer();
  // No event was pushed since the setting changed, so the hint's return comes from choosing the
  // viewer.
  EXPECT_TRUE(window->L_viewer_hint->isVisibleTo(window->TI_Viewer));
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}
