// TFMain, viewer section: the event channel's (re)opening, and rendering what app/viewercore
// decides for each punch and for the reset.
#include "app/main/Main.h"

#include "app/config/AppConfig.h"
#include "app/viewer/PhotoView.h"
#include "app/viewercore/Base64.h"
#include "app/viewercore/ConnectionSettings.h"
#include "app/viewercore/PhotoDecode.h"
#include "app/viewercore/PunchFilter.h"
#include "app/viewercore/PunchesHint.h"
#include "app/viewercore/ViewerDisplay.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "bs2records/BS2_API_CustomTypes.h"
#include "settings/APIRegistry.h"
#include "settings/SettingsNames.h"
#include "settings/TryRead.h"

#include <QByteArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QString folder() { return AppIdentity().AppSettingsFolder; }

} // namespace

void TFMain::AccesViewer() {
  TC->setCurrentWidget(TI_Viewer);
  TDM_BS2API *api = FAppConfig->api();
  if (!api)
    return;
  try {
    TAPIRegistry store(folder(), true);
    try {
      showPunchesHint(store.ReadString(SettingsNames::EventTypePunches));
    } catch (const Exception &) {
      // an unreadable value accepts nothing either; the events' own read says nothing of it
      showPunchesHint(QString());
    }
    if (ViewerEventsActive) {
      api->EventsDeactivate();
      TResponse loggedOut;
      api->Logout(loggedOut);
    }
    const ConnectionSettings connection = ConnectionSettings::read(store);
    TResponse response;
    api->Login(response, connection.url, connection.loginId, connection.password, QString());
    if (!response.ok)
      throw Exception(u"Error Login"_s);
    api->EventsActivate(connection.channelIsHttps(), connection.address, connection.port,
                        [this](const std::optional<json::Value> &jv) { ViewerSocketEvent(jv); });
    ViewerEventsActive = true;
  } catch (const Exception &e) {
    m_seams.showMessage(this, u"--> ERROR: TimerRefreshSocket: "_s + e.message());
  }
}

void TFMain::ViewerSocketEvent(const std::optional<json::Value> &jv) {
  Memo1->hide();
  std::optional<json::Value> event;
  if (jv)
    event = jv->member("Event");
  if (!event)
    return;
  const std::optional<PunchOrigin> origin = punchOrigin(*event);
  if (!origin)
    return;

  try {
    TAPIRegistry store(folder(), true);
    // Filters and display; a failure here ends this message silently.
    try {
      const QString acceptedCodes = store.ReadString(SettingsNames::EventTypePunches);
      showPunchesHint(acceptedCodes);
      const DeviceSelection selected = [&store](const QString &deviceId) {
        return TryReadBool(store, SettingsNames::device(deviceId));
      };
      if (!isAcceptedPunch(*origin, acceptedCodes, selected))
        return;
    } catch (const Exception &) {
      return;
    }
    TDM_BS2API *api = FAppConfig->api();
    if (!api)
      return;

    if (const std::optional<QString> userId = punchUserId(*event)) {
      try {
        showForEvent();
        TUser user;
        TResponse response;
        api->getUser(response, user, *userId);
        // A refused call (401, "Login required") fills no record: never show an empty one.
        showDisplay(response.ok ? personDisplay(*event, user, displayTime())
                                : failedUserDisplay(*event, displayTime()));
      } catch (const Exception &) {
        // Unknown user (404) or a failed call: still this punch, never the previous person.
        showDisplay(failedUserDisplay(*event, displayTime()));
      }
    } else {
      showForEvent();
      showDisplay(eventDisplay(*event, displayTime()));
    }
  } catch (const Exception &e) {
    m_seams.showMessage(this, u"WebSocketEvent ERROR: "_s + e.message());
  }
}

void TFMain::showDisplay(const ViewerDisplay &display) {
  L_viewer_name->setText(display.nameLine);
  L_viewer_group_and_event_time->setText(display.groupAndTimeLine);
  L_viewer_device_name->setText(display.deviceLine);
  if (display.photo) {
    try {
      Base64ToImage(*display.photo, Img_Photo);
    } catch (const Exception &) {
      // Never leave the previous person's face under this person's name.
      Img_Photo->clear();
    }
  } else {
    Img_Photo->clear();
  }
  // Every person's punch restarts the period: the reset comes after the latest one.
  if (display.startsReset)
    ImageView->start(m_seams.displayResetPeriod);
}

void TFMain::showPunchesHint(const QString &acceptedCodes) {
  const std::optional<QString> hint = noAcceptedTypesHint(acceptedCodes);
  L_viewer_hint->setText(hint.value_or(QString()));
  L_viewer_hint->setVisible(hint.has_value());
}

void TFMain::ImageViewTimer() {
  ImageView->stop();
  showForEvent();
  showDisplay(resetDisplay());
}

void TFMain::Base64ToImage(const QString &data, TPhotoView *image) {
  const std::optional<QByteArray> bytes = DecodeBase64(data);
  if (!bytes)
    throw Exception(u"The photo is not valid base64 data"_s);
  image->setBitmap(decodePhoto(*bytes, image->drawnSize()));
}

void TFMain::showForEvent() {
  // The operator has to see the person, also when the window was minimised or hidden.
  if (windowState() & Qt::WindowMinimized)
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
}

QString TFMain::displayTime() const { return displayTimeText(m_seams.now()); }
