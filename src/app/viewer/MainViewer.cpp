// The access-event viewer: the channel's (re)opening, the two filters, the person and no-person
// displays and their reset.
#include "app/main/Main.h"

#include "app/config/AppConfig.h"
#include "app/viewercore/Base64.h"
#include "app/viewer/PhotoView.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "bs2records/BS2_API_CustomTypes.h"
#include "settings/APIRegistry.h"
#include "settings/Crypt.h"

#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QString folder() { return AppIdentity().AppSettingsFolder; }

// The member's text, or nullopt when it is absent.
std::optional<QString> textAt(const json::Value &event, std::string_view dotted) {
  if (const std::optional<json::Value> value = event.path(dotted))
    return value->text();
  return std::nullopt;
}

} // namespace

void TFMain::AccesViewer() {
  TC->setCurrentWidget(TI_Viewer);
  TDM_BS2API *api = FAppConfig->api();
  if (!api)
    return;
  try {
    TAPIRegistry store(folder(), true);
    if (ViewerEventsActive) {
      api->EventsDeactivate();
      TResponse loggedOut;
      api->Logout(loggedOut);
    }
    const QString apiUrl = store.ReadString(u"bs2-api-url"_s);
    const QString loginId = store.ReadString(u"bs2-userid"_s);
    const QString password =
        TCrypt::DecodePWDEx(store.ReadString(u"bs2-password"_s), TCrypt::ProgramSecurityString());
    TResponse response;
    api->Login(response, apiUrl, loginId, password, QString());
    if (!response.ok)
      throw Exception(u"Error Login"_s);
    const bool isHTTPS = store.ReadString(u"bs2-api-protocol"_s) == u"https"_s;
    const QString address = store.ReadString(u"bs2-api-ip"_s);
    const QString port = store.ReadString(u"bs2-api-port"_s);
    api->EventsActivate(isHTTPS, address, port,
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
  const std::optional<QString> code = textAt(*event, "event_type_id.code");
  const std::optional<QString> deviceId = textAt(*event, "device_id.id");
  if (!code || !deviceId)
    return;

  try {
    TAPIRegistry store(folder(), true);
    // Filters and display; a failure here ends this message silently.
    try {
      const QString quotedCode = u"'"_s + *code + u"'"_s;
      if (!store.ReadString(u"event_type_punches"_s).contains(quotedCode))
        return;
      if (!store.ReadBool(u"device_"_s + *deviceId)) // an absent value raises: not selected
        return;
    } catch (const Exception &) {
      return;
    }
    TDM_BS2API *api = FAppConfig->api();
    if (!api)
      return;

    if (const std::optional<QString> userId = textAt(*event, "user_id.user_id")) {
      try {
        showForEvent();
        TUser user;
        TResponse response;
        api->getUser(response, user, *userId);
        L_viewer_name->setText(user.Name() + u" (Id. "_s + user.UserId + u")"_s);
        L_viewer_group_and_event_time->setText(user.UserGroup.Name + u" / "_s + displayTime());
        L_viewer_device_name->setText(textAt(*event, "device_id.name").value_or(QString()));
        if (user.PhotoExist != u"false"_s) {
          try {
            Base64ToImage(user.Photo, Img_Photo);
          } catch (const Exception &) {
            // Never leave the previous person's face under this person's name.
            Img_Photo->clear();
          }
        } else {
          Img_Photo->clear();
        }
        // Every person's punch restarts the period: the reset comes after the latest one.
        ImageView->start(m_seams.displayResetPeriod);
      } catch (const Exception &) {
        // user not fetched: what was set so far stays
      }
    } else {
      showForEvent();
      L_viewer_name->setText(textAt(*event, "event_type_id.name").value_or(u"UNKNOWN EVENT"_s));
      const std::optional<QString> description = textAt(*event, "event_type_id.description");
      L_viewer_group_and_event_time->setText(description ? *description + u" / "_s + displayTime()
                                                         : QString());
      L_viewer_device_name->setText(textAt(*event, "device_id.name").value_or(u"UNKNOWN DEVICE"_s));
      Img_Photo->clear();
    }
  } catch (const Exception &e) {
    m_seams.showMessage(this, u"WebSocketEvent ERROR: "_s + e.message());
  }
}

void TFMain::ImageViewTimer() {
  ImageView->stop();
  showForEvent();
  L_viewer_name->setText(u"---"_s);
  L_viewer_group_and_event_time->clear();
  L_viewer_device_name->clear();
  Img_Photo->clear();
}

void TFMain::Base64ToImage(const QString &data, TPhotoView *image) {
  const std::optional<QByteArray> bytes = DecodeBase64(data);
  if (!bytes)
    throw Exception(u"The photo is not valid base64 data"_s);
  QImage bitmap;
  if (!bitmap.loadFromData(*bytes))
    throw Exception(u"The photo is not an image this program can read"_s);
  image->setBitmap(std::move(bitmap));
}

void TFMain::showForEvent() {
  // The operator has to see the person, also when the window was minimised or hidden.
  if (windowState() & Qt::WindowMinimized)
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
}

QString TFMain::displayTime() const { return m_seams.now().toString(u"yyyy-MM-dd HH:mm:ss"_s); }
