#pragma once

#include "bs2api/TResponse.h"
#include "bs2records/BS2_API2_CustomTypes.h"
#include "bs2records/BS2_API_CustomTypes.h"
#include "bs2records/RowsRead.h"
#include "net/ServerCertificate.h"
#include "json/JsonValue.h"

#include <QAbstractSocket>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QEventLoop;
class QWebSocket;

namespace net {
class AbortSwitch;
class HttpClient;
struct Request;
struct Response;
enum class Method : unsigned char;
} // namespace net

// One parsed message of the event channel; absent when the text was not JSON.
using TBS2SocketEvent = std::function<void(const std::optional<json::Value> &jv)>;
// A connection-status report of the event channel.
using TBS2SocketClientConnectionStatus = std::function<void(int statusCode, const QString &info)>;

enum TRESTRequestMethod { rmPOST, rmPUT, rmGET, rmDELETE, rmPATCH };

// The server's clock as a reply's Date header gave it (whole seconds), and this computer's UTC time
// when that reply arrived.
struct TServerClockReading {
  QDateTime server;
  QDateTime local;
};

namespace bs2api {

// What a paged event search (TDM_BS2API::searchEventPages) asks for. Ids and codes go into the
// query as JSON strings; an empty list or id leaves its condition out.
struct EventFilter {
  QString from; // ISO 8601, both ends included; moved to UTC (no offset: UTC)
  QString to;
  QStringList deviceIds;
  QString userId;
  QStringList eventTypeCodes;
  bool newestFirst = false;
};

} // namespace bs2api

// The BioStar 2 API client: the REST session, its calls and the event WebSocket.
// Its sections, one file each in bs2api/:
//   BS2Session.cpp         construction, trust, login and logout, the request convention
//   BS2EventChannel.cpp    the real-time event channel
//   BS2UsersDevices.cpp    one user with photo, devices (also row by row)
//   BS2UserAdmin.cpp       user search, custom fields, user creation, change and removal
//   BS2CardsGroups.cpp     user groups and cards
//   BS2EventLog.cpp        event log search (also row by row) and export
//   BS2EventPages.cpp      the event log page by page, an export's file
//   BS2DoorsCatalogues.cpp doors, event types, Wiegand formats
// Every call is synchronous and runs in the calling thread (the thread the object lives in); calls
// never overlap. Every failure
// is an Exception whose message is passed on unchanged. Returned JSON values are independent copies.
class TDM_BS2API : public QObject {
  Q_OBJECT

public:
  explicit TDM_BS2API(QObject *AOwner);
  ~TDM_BS2API() override;

  // Extra trusted certificates (PEM file) beside the system's roots, for REST and the WebSocket alike.
  // An empty path trusts the system's roots only. Throws when the file holds no readable certificate.
  void setTrustedCaFile(const QString &pemPath);
  QString trustedCaFile() const { return m_trustedCaFile; }

  // REST time-outs: to connect (TLS included) and for a whole call. Defaults 10 s and 30 s.
  void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds whole);
  // How long EventsActivate waits for the channel's connection and handshake. Default 10 s.
  void setChannelOpenTimeout(std::chrono::milliseconds timeout);

  // A trusted server's public-key pin ("sha256//" + base64 of the SHA-256 of its SubjectPublicKeyInfo),
  // for REST and the WebSocket alike: with it, exactly a server presenting that key is accepted,
  // whatever its issuer and name, and any other is refused with the changed-certificate message.
  // Empty restores the standard verification. Throws for a value that is not one pin.
  void setPinnedPublicKey(const QString &pin);
  QString pinnedPublicKey() const { return m_pinnedKey; }

  // Once tripped (from any thread), the REST call in progress and every later one fail at once.
  void setAbortSwitch(std::shared_ptr<net::AbortSwitch> abort);

  // The Date header of the latest reply that carried a readable one; nullopt before.
  const std::optional<TServerClockReading> &lastServerClock() const { return m_lastServerClock; }

  // The certificate that the server at t_ip:t_port presents, checked the standard way (system roots
  // plus the CA file, host name t_ip) whatever the pin; its publicKeyPin is the value to trust.
  // Blocks for at most 10 s; throws when no certificate can be read.
  net::CertificateSummary fetchServerCertificate(const QString &t_ip, const QString &t_port) const;

  // --- Session and generic calls ---
  json::Value Login(TResponse &response, bool isHTTPS, const QString &t_ip, const QString &t_port,
                    const QString &t_login_id, const QString &t_password, const QString &t_ta_port);
  json::Value Login(TResponse &response, const QString &t_url, const QString &t_login_id,
                    const QString &t_password, const QString &t_url_ta);
  json::Value Login(TResponse &response);
  json::Value Logout(TResponse &response);
  QString Get(const QString &_url);
  QString Post(const QString &_url, const QString &_body);
  QString taCall(const QString &_suburl, const QString &_body, TRESTRequestMethod _method, bool _formated);

  // --- Event channel ---
  void CrearWebSocketClient();
  void EventsActivate(bool isHTTPS, const QString &t_ip, const QString &t_port,
                      const TBS2SocketEvent &procedure_event);
  void EventsActivate(bool isHTTPS, const QString &t_ip, const QString &t_port,
                      const TBS2SocketEvent &procedure_event,
                      const TBS2SocketClientConnectionStatus &procedure_sccs);
  void EventsDeactivate();
  // The events/start reply of the latest opening as CheckResponse reads it (a body that is not JSON
  // reads as not ok); nullopt before the request went out. Only kept for the caller to look at: the
  // channel's opening does not depend on it.
  const std::optional<TResponse> &lastEventsStartResponse() const { return m_lastEventsStart; }

  // Handlers of the WebSocket client; the main window calls the Disconnected one to shut the socket.
  void ipeWebSocketClientConnected(QObject *Sender, int StatusCode, const QString &Description);
  void ipeWebSocketClientDataIn(QObject *Sender, int DataFormat, const QString &Text, const QByteArray &TextB,
                                bool EOM, bool EOL);
  void ipeWebSocketClientDisconnected(QObject *Sender, int StatusCode, const QString &Description);
  void ipeWebSocketClientError(QObject *Sender, int ErrorCode, const QString &Description);
  void ipeWebSocketClientSSLServerAuthentication(QObject *Sender, const QString &CertEncoded,
                                                 const QByteArray &CertEncodedB, const QString &CertSubject,
                                                 const QString &CertIssuer, const QString &Status,
                                                 bool &Accept);
  void ipeWebSocketClientConnectionStatus(QObject *Sender, const QString &ConnectionEvent, int StatusCode,
                                          const QString &Description);

  // --- Users and devices ---
  json::Value getUser(TResponse &response, TUser &usr, const QString &t_user_id);
  // The same, with the photo loaded as photo says (TUser::PhotoAs::Bytes for a caller that only
  // decodes it).
  json::Value getUser(TResponse &response, TUser &usr, const QString &t_user_id, TUser::PhotoAs photo);
  QString getUser(const QString &t_user_id);
  json::Value getDevices(TResponse &response, const QString &dev_id);
  json::Value getDevicesList(TResponse &response, TDevices &devices);
  json::Value getDevice(TResponse &response, TDevice &device, const QString &dev_id);
  json::Value putDevice(TResponse &response, const QString &t_device_id, const QString &body);

  // The device list read row by row (TDevice::loadReadable): a row that cannot be read whole stays
  // in `devices`, marked, with what could be read of it (its id, name and status when it has them)
  // and why, and every other row is read all the same. The rows decide, not "total": a collection
  // without it (or with one that does not read) is read from its rows; without "rows" there are
  // none, unless "total" says there are some. Otherwise as getDevicesList: a refused list returns
  // an empty object and adds nothing; "rows" that is no array fails.
  json::Value getDevicesListByRow(TResponse &response, RowsRead<TDevice> &devices);

  // --- User administration ---
  // Character filters applied to a user's name, phone and e-mail before they are sent.
  static QString FieldName_AllowedCharacters(const QString &srcStr);
  static QString FieldPhone_AllowedCharacters(const QString &srcStr);
  static QString FieldEMail_AllowedCharacters(const QString &srcStr);
  json::Value getUsers(TResponse &response, const QString &search_text);
  json::Value getUsersList(TResponse &response, TUsers &usrs, const QString &search_text);
  json::Value getUsers(TResponse &response, int group_id, const QString &order_by);
  json::Value getUsersList(TResponse &response, TUsers &usrs, int group_id, const QString &order_by);
  // parameters: a ready query string, placed after "users?" unchanged.
  json::Value getUsersParams(TResponse &response, const QString &parameters);
  json::Value getUsersParamsList(TResponse &response, TUsers &usrs, const QString &parameters);
  bool assignedCustomUserField(const QString &_cuf_name, QString &_cuf_id);
  QString getCustomUserFields_name_csv();
  // addUser and putUser change the caller's record: dates kept within bounds, filters applied.
  json::Value addUser(TResponse &response, TUser &usr, bool _endpoint);
  json::Value delUser(TResponse &response, const QString &user_id);
  json::Value putUser(TResponse &response, TUser &usr, bool upg_name, bool upg_email, bool upg_phone,
                      bool upg_user_group_id, bool upg_disabled, bool upg_start_datetime,
                      bool upg_expiry_datetime, bool upg_user_title, bool upg_department);
  json::Value putUser(TResponse &response, const QString &t_user_id, const QString &field,
                      const QString &value);
  json::Value putUser(TResponse &response, const QString &t_user_id, const QString &body);

  // --- Cards and user groups ---
  json::Value getUserGroups(TResponse &response, TUserGroups &userGroups);
  json::Value BS2_getUserGroups(TResponse &response, T2UserGroups &userGroups);
  json::Value addUserGroups(TResponse &response, const QString &t_name, const QString &t_parent_id);
  json::Value getCards(TResponse &response, int &total, int offset, int limit);
  // The matching card row; an empty object when a page was refused; nullopt when nothing matched.
  std::optional<json::Value> getCard(TResponse &response, TCard &card, const QString &card_id);
  json::Value postCard(TResponse &response, TCard_Id card_type_id, std::uint8_t card_type_type,
                       const QString &card_id, const QString &wiegand_format_id);
  QString postCard(TResponse &response, QString &new_card_id, TCard_Id card_type_id,
                   std::uint8_t card_type_type, const QString &card_id, const QString &wiegand_format_id);

  // --- Event log search and export ---
  // t_evttyp (and the export's t_devices, unless exactly "all") are the inside of a JSON array.
  json::Value getEvents(TResponse &response, std::vector<TMarcatge> &marcatges,
                        const QString &t_datetime_ultim_llegit, const QString &t_device,
                        const QString &t_evttyp, int t_limit);
  json::Value getEvents(TResponse &response, std::vector<TMarcatge> &marcatges, const QString &t_dInici,
                        const QString &t_dFi, const QString &t_device, const QString &t_evttyp,
                        bool t_descending);
  // The same two searches read row by row: a row whose TMarcatge.Load fails stays in `marcatges`,
  // marked, with what was read of it and why, and every other row is read all the same (ids may
  // repeat: the server's event ids count from 1 in each month). "rows" that is no array fails.
  json::Value getEventsByRow(TResponse &response, RowsRead<TMarcatge> &marcatges,
                             const QString &t_datetime_ultim_llegit, const QString &t_device,
                             const QString &t_evttyp, int t_limit);
  json::Value getEventsByRow(TResponse &response, RowsRead<TMarcatge> &marcatges, const QString &t_dInici,
                             const QString &t_dFi, const QString &t_device, const QString &t_evttyp,
                             bool t_descending);
  // The URI of the export file, or empty.
  QString getEventsExport(TResponse &response, const QString &t_datetime_inici, const QString &t_datetime_fi,
                          const QString &t_evttyp, const QString &t_devices, int t_limit);

  // --- The event log page by page ---
  // Every event of the filter's window in time order, asked for pageSize rows at a time (one page
  // held at once) and handed to `row` one by one; `pageDone` hears the rows handed out so far after
  // each page. Ends at the end of the window, after `most` rows (0: no bound), when `row` returns
  // false, or at a refused page (response.ok false, rows before it handed out). Events that share a
  // moment across a page's edge are handed out once. Returns the rows handed out.
  qint64 searchEventPages(TResponse &response, const bs2api::EventFilter &filter, int pageSize, qint64 most,
                          const std::function<bool(const json::Value &row)> &row,
                          const std::function<void(qint64 rows)> &pageDone = {});
  // The file behind an export's URI (getEventsExport): a path on this server, or an address of
  // this same server (another is refused, so the session never goes elsewhere), fetched with the
  // session. Any status but 200-299 raises "HTTPProtocolError:" and the status.
  QByteArray downloadExport(const QString &uri);

  // --- Doors, event types and Wiegand formats ---
  json::Value DoorList(TResponse &response);
  json::Value DoorList(TResponse &response, std::vector<TIdName> &doors);
  json::Value DoorOpen(TResponse &response, int door_id);
  json::Value getEventTypes(TResponse &response);
  // Event types whose name contains one of the filter strings (case-sensitive).
  json::Value getEventTypesList(TResponse &response, TEventTypes &event_types, const QStringList &filter);
  json::Value getWiegandFormats(TResponse &response, TWiegandFormats &wiegandFormats);

  // Session state. bs_ta_session_id is the caller's to set: no operation opens a T&A session.
  QString bs_session_id;
  QString url;
  QString login_id;
  QString password;
  QString bs_ta_session_id;
  QString url_ta;

private:
  // Fills response from the first "Response" member of reply, and from the last reply's status
  // whether the session ended.
  void CheckResponse(TResponse &response, const json::Value &reply);
  // The status part alone: what a reply whose body could not be read still tells.
  void markReplyStatus(TResponse &response) const;
  // Raises "HTTPProtocolError:<status>" for every error status except 400 and 401; 429 and 503 as
  // bs2api::ServerBusy with the reply's Retry-After.
  void RESTRequestHTTPProtocolError(const net::Response &Sender);

  // A request to fullUrl with the fixed Accept headers and no session header.
  net::Request baseRequest(net::Method method, const QString &fullUrl) const;
  // baseRequest with the "bs-session-id" header and an optional JSON body.
  net::Request sessionRequest(net::Method method, const QString &fullUrl,
                              const std::optional<QString> &body) const;
  // Runs a request through the shared pipeline and applies the error-status rule.
  net::Response send(const net::Request &request);
  // A session request to url + path whose reply is read as a JSON object.
  json::Value restObject(net::Method method, const QString &path, const std::optional<QString> &body);
  // The reply of a session request as a JSON object; a 401 whose body is not one (a proxy's or a
  // gateway's) reads as an empty object, so that the check sees the session's end and no parse error.
  json::Value sessionReplyObject(const net::Response &reply) const;

  // Event channel internals.
  void wireWebSocket();
  void openChannel(bool isHTTPS, const QString &t_ip, const QString &t_port);
  void closeSocket();
  void handlerFailed(const QString &message);
  void connectFinished();
  // With a pin: the peer's own certificate on the socket being opened goes through the SSL server
  // authentication handler, which throws the changed-certificate message for another key.
  void checkPinnedPeer(const QString &status);
  QSslCertificate channelPeerCertificate() const;

  std::unique_ptr<net::HttpClient> m_http;
  // The last reply sent through the pipeline: its status, and whether its request carried a session.
  int m_lastStatus = 0;
  bool m_lastWithSession = false;
  QString m_trustedCaFile;
  QList<QSslCertificate> m_trustedCerts;
  QString m_pinnedKey;
  bool m_pinAccepted = false; // the socket being opened presented the pinned key

  TBS2SocketEvent OnSocketEvent;
  TBS2SocketClientConnectionStatus OnSocketClientConnectionStatus;
  QWebSocket *ipeWSC = nullptr; // child of this object

  // While EventsActivate waits for the open: its loop and the first handler failure.
  QEventLoop *m_connectLoop = nullptr;
  bool m_connectDone = false;
  std::optional<QString> m_connectError;
  std::chrono::milliseconds m_channelOpenTimeout{10000};
  std::optional<TResponse> m_lastEventsStart;
  std::optional<TServerClockReading> m_lastServerClock;
};
