#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <utility>

// Why a login test (or any login) failed, for the operator and for code that decides what to do next.
enum class LoginFailureKind : unsigned char {
  WrongCredentials,     // the server refused the login id or password
  Unreachable,          // nothing answers at the address and port
  TimedOut,             // no answer within the time-out
  UntrustedCertificate, // the server's certificate fails the standard checks
  ChangedCertificate,   // a trusted (pinned) server presented another key
  ServerError,          // the server answered with a 5xx status
  ServerBusy,           // 429 or 503: the server (or a gateway before it) is busy for now
  UnencodablePassword,  // the login worked, but the password cannot be stored
  NoReply,              // the server closed the connection without answering
  Cancelled,            // the operator cancelled the test
  Other,
};

struct LoginFailure {
  LoginFailure(LoginFailureKind kind_ = LoginFailureKind::Other, QString text_ = {}, QString detail_ = {})
      : kind(kind_), text(std::move(text_)), detail(std::move(detail_)) {}

  LoginFailureKind kind;
  QString text;   // one line of plain words for the operator
  QString detail; // the library's own words, when the text does not already carry them

  // The server never answered over HTTP (no connection, no answer, or a certificate refused).
  bool isTransportFailure() const;
  // The server answered and refused the login id or password.
  bool isRefusedLogin() const { return kind == LoginFailureKind::WrongCredentials; }
  // A failure that may go away by itself, so trying again later makes sense.
  bool mayPassByItself() const;
};

// Classifies error, raised by a login to server ("address:port" as typed), by its type first; the
// message only fills the text of what no type tells apart. https: the protocol the login used, when
// known, for the hint at a port of the other protocol.
LoginFailure classifyLoginFailure(const std::exception &error, const QString &server,
                                  std::optional<bool> https = std::nullopt);
// The same for an error carried from another thread; nullopt for an empty pointer.
std::optional<LoginFailure> classifyLoginFailure(const std::exception_ptr &error, const QString &server,
                                                 std::optional<bool> https = std::nullopt);
// A test the operator cancelled.
LoginFailure cancelledLoginFailure();
