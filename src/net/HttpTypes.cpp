#include "net/HttpTypes.h"

namespace net {

std::optional<QByteArray> Response::header(std::string_view name) const {
  const QByteArrayView wanted(name.data(), qsizetype(name.size()));
  for (const Header &h : headers) {
    if (wanted.compare(h.name, Qt::CaseInsensitive) == 0)
      return h.value;
  }
  return std::nullopt;
}

const char *methodName(Method method) {
  switch (method) {
  case Method::Post:
    return "POST";
  case Method::Put:
    return "PUT";
  case Method::Get:
    return "GET";
  case Method::Delete:
    return "DELETE";
  case Method::Patch:
    return "PATCH";
  }
  return "GET";
}

} // namespace net
