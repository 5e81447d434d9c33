#pragma once

#include "bs2api/BS2Errors.h"
#include "core/Exception.h"
#include "net/TransportError.h"
#include "json/JsonValue.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace bs2api {

// The reply body as a JSON object; throws Exception when it is not JSON or not an object.
json::Value replyObject(const QByteArray &body);

// A new empty JSON object, returned by the list operations on a refused request.
json::Value emptyObject();

// Runs one operation so that whatever fails leaves it as the plain Exception, message unchanged. A
// transport failure and an HTTP error status keep their types, so that callers can tell them apart.
template <typename Operation> auto guarded(Operation &&operation) -> decltype(operation()) {
  try {
    return operation();
  } catch (const net::TransportError &) {
    throw;
  } catch (const HttpStatusError &) {
    throw;
  } catch (const Exception &e) {
    throw Exception(e.message());
  } catch (const std::exception &e) {
    throw Exception(QString::fromUtf8(e.what()));
  }
}

} // namespace bs2api
