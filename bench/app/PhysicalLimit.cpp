#include "PhysicalLimit.h"

#include "json/JsonValue.h"

#include <curl/curl.h>
#include <turbojpeg.h>

#include <algorithm>

namespace {

size_t collect(char *data, size_t size, size_t count, void *target) {
  static_cast<std::string *>(target)->append(data, size * count);
  return size * count;
}

} // namespace

PhysicalLimit::PhysicalLimit(const QString &apiUrl, const QString &session)
    : m_apiUrl(apiUrl.toUtf8()), m_session("bs-session-id: " + session.toUtf8()), m_curl(curl_easy_init()),
      m_decompressor(tjInitDecompress()) {
  // The headers the client sends with every call.
  m_headers = curl_slist_append(m_headers, "Accept: application/json, text/plain; q=0.9, text/html;q=0.8,");
  m_headers = curl_slist_append(m_headers, "Accept-Charset: utf-8, *;q=0.8");
  m_headers = curl_slist_append(m_headers, m_session.constData());
  curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
  curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &m_body);
}

PhysicalLimit::~PhysicalLimit() {
  curl_slist_free_all(m_headers);
  curl_easy_cleanup(m_curl);
  tjDestroy(m_decompressor);
}

bool PhysicalLimit::getUser(const QString &userId) {
  m_body.clear();
  const QByteArray url = m_apiUrl + "users/" + userId.toUtf8();
  curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
  long status = 0;
  return curl_easy_perform(m_curl) == CURLE_OK &&
         curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
}

bool PhysicalLimit::decode(const QByteArray &jpeg) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(jpeg.constData());
  const auto size = static_cast<unsigned long>(jpeg.size());
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(m_decompressor, bytes, size, &width, &height, &subsampling, &colourspace) != 0 ||
      width <= 0 || height <= 0)
    return false;
  m_pixels.resize(std::max(m_pixels.size(), std::size_t(width) * std::size_t(height) * 4));
  if (tjDecompress2(m_decompressor, bytes, size, m_pixels.data(), width, width * 4, height, TJPF_BGRX, 0) !=
      0)
    return false;
  m_size = QSize(width, height);
  return true;
}

QByteArray PhysicalLimit::photoOf(const std::string &body) {
  try {
    const json::Value reply = json::Value::parse(QByteArrayView(body.data(), qsizetype(body.size())));
    if (const std::optional<json::Value> photo = reply.path("User.photo"))
      return QByteArray::fromBase64(photo->utf8().toByteArray());
  } catch (const json::ParseError &) {
    // not JSON: no photo
  }
  return {};
}
