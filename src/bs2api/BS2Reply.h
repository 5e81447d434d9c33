#pragma once

#include "core/Exception.h"
#include "json/JsonValue.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace bs2api {

// The reply body as a JSON object; throws Exception when it is not JSON or not an object.
json::Value replyObject(const QByteArray &body);

// A new empty JSON object, returned by the list operations on a refused request.
json::Value emptyObject();

// Runs one operation so that whatever fails leaves it as the plain Exception, message unchanged.
template <typename Operation> auto guarded(Operation &&operation) -> decltype(operation()) {
  try {
    return operation();
  } catch (const Exception &e) {
    throw Exception(e.message());
  } catch (const std::exception &e) {
    throw Exception(QString::fromUtf8(e.what()));
  }
}

} // namespace bs2api
