#include "bs2api/BS2Reply.h"

using namespace Qt::StringLiterals;

namespace bs2api {

json::Value replyObject(const QByteArray &body) {
  const json::Value value = json::Value::parse(QByteArrayView(body));
  if (!value.isObject())
    throw Exception(u"The reply is not a JSON object: "_s + value.toCompact().left(200));
  return value;
}

json::Value emptyObject() { return json::Value::parse(QByteArrayView("{}")); }

} // namespace bs2api
