#pragma once

#include "vistrel-server/Invocation.h"

#include <QString>

#include <exception>
#include <memory>

class TDM_BS2API;

namespace cli {

// The one API client of an invocation: it logs in on first use, with the same TLS checks, CA file,
// pin, time-outs and reply limits as the program, and logs out when it goes.
class ServerSession {
public:
  explicit ServerSession(ConnectionOptions options);
  ~ServerSession();
  ServerSession(const ServerSession &) = delete;
  ServerSession &operator=(const ServerSession &) = delete;

  // Logged in; a failed login raises the program's words for why, with what to do about a
  // certificate that is not trusted or has changed.
  TDM_BS2API &api();
  // "address:port" of the server, as the failure texts name it.
  QString server() const { return m_server; }

private:
  void resolve();
  void logIn();

  ConnectionOptions m_options;
  bool m_fromStore = true;
  QString m_url, m_loginId, m_password, m_caFile, m_pinnedKey;
  QString m_server;
  std::unique_ptr<TDM_BS2API> m_api;
  bool m_loggedIn = false;
};

// The text for a failure of an operation after the login: the program's words for a transport
// failure or an error status, the message itself otherwise.
QString failureText(const std::exception &error, const QString &server);

// An API base URL from what an administrator types: "https://host:port" gets "/api/", a path
// gets its closing "/". Raises UsageError for anything but an http or https address with a host.
QString apiUrlFrom(const QString &typed);

} // namespace cli
