#pragma once

#include "app/viewercore/LoginFailure.h"

#include <QString>

#include <exception>
#include <optional>
#include <utility>
#include <variant>

// Why a job of the server worker failed: the one error every reply it hands back carries.
struct WorkerError {
  enum class Kind : unsigned char {
    Transport,    // no HTTP answer: unreachable, time-out, TLS, the connection closed unanswered
    ServerBusy,   // 429 or 503: the server, or a gateway before it, is busy for now
    HttpStatus,   // another HTTP error status
    LoginRefused, // the server refused the login id or password
    Refused,      // the server answered the call with a refusal of its own (no session, say)
    Cancelled,    // the operator cancelled the job
    Other,        // anything else: a reply that cannot be read, a setting, a missing service
  };

  Kind kind = Kind::Other;
  QString text; // the failure's own message, passed on unchanged
  // For a login: why it failed, in the operator's words, classified where the failure's type is known.
  std::optional<LoginFailure> login;
};

// The error for what a job raised, on the worker's thread: its kind from its type, its message.
WorkerError fromException(const std::exception &error);

// A reply that is either its value or the error that stopped it.
template <class T> class WorkerResult {
public:
  WorkerResult() = default; // a default value: a default-constructible type for the meta-type system
  WorkerResult(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
  WorkerResult(WorkerError error) : m_state(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const noexcept { return m_state.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }
  // Either one asked of the wrong kind of result throws std::bad_variant_access.
  const T &value() const { return std::get<0>(m_state); }
  const WorkerError &error() const { return std::get<1>(m_state); }

private:
  std::variant<T, WorkerError> m_state;
};
