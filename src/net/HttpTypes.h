#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

enum class Method : unsigned char { Post, Put, Get, Delete, Patch };

struct Header {
  QByteArray name;
  QByteArray value; // an empty value is sent as an empty header, not dropped
};

struct BasicAuth {
  QString user;
  QString password;
};

struct Request {
  Method method = Method::Get;
  QString url;
  std::vector<Header> headers;
  // Appended to the URL's query, each name and value percent-encoded.
  std::vector<std::pair<QString, QString>> query;
  // Sent with contentType; never sent with GET.
  std::optional<QByteArray> body;
  QByteArray contentType = QByteArrayLiteral("application/json");
  std::optional<BasicAuth> basicAuth;
};

struct Response {
  int status = 0;
  std::vector<Header> headers; // of the final response, in order
  QByteArray body;

  // The first header of that name (case-insensitive); nullopt when absent.
  std::optional<QByteArray> header(std::string_view name) const;
};

// Text of a method as it goes on the request line.
const char *methodName(Method method);

} // namespace net
