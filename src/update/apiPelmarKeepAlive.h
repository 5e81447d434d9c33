#pragma once

#include "net/HttpClient.h"
#include "net/HttpTypes.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

namespace json {
class Value;
}

// The client of the maker's update service: one JSON request, POST <base>/ultima_versio, with HTTP
// basic authentication ("admin" and the service password). Blocking; one call at a time.
class TDM_apiPelmarKeepAlive {
public:
  // The build's service (VISTREL_UPDATE_URL, VISTREL_UPDATE_PASSWORD).
  TDM_apiPelmarKeepAlive();
  // baseUrl: scheme, host and base path without a trailing slash. The password goes only to an
  // https address or to one on this machine; otherwise creation raises "ERROR BasicAuth:...".
  TDM_apiPelmarKeepAlive(QString baseUrl, QString password);
  ~TDM_apiPelmarKeepAlive();
  TDM_apiPelmarKeepAlive(const TDM_apiPelmarKeepAlive &) = delete;
  TDM_apiPelmarKeepAlive &operator=(const TDM_apiPelmarKeepAlive &) = delete;

  // Asks for the newest release of _aplicacio. _version is the newest version number as the
  // settings hold it ("version"), _actualitzacio the service's release text (URL-encoded).
  // Returns the reply's "result". Any failure raises
  // "ERROR POST-> apiPelmarKeepAlive.ultima_versio:" + the reason.
  bool UltimaVersio(const QString &_aplicacio, QString &_version, QString &_actualitzacio);

  void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds whole);
  // Once tripped (from any thread), the call in progress and every later one fail at once.
  void setAbortSwitch(std::shared_ptr<net::AbortSwitch> abort) { m_client->setAbortSwitch(std::move(abort)); }
  // Trust this PEM file's certificates besides the system's roots (a test service's own one).
  void setTrustedCaFile(const QString &pemPath);

private:
  void BasicAuth(const QString &password);
  json::Value CallService(net::Method method, const QString &path, const QByteArray &body);
  [[noreturn]] static void RESTRequestHTTPProtocolError(const net::Response &response);

  QString m_baseUrl;
  net::BasicAuth m_auth;
  std::unique_ptr<net::HttpClient> m_client;
};
