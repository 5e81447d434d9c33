#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <string>
#include <vector>

// What no program can beat when it shows a person's punch: the same GET of the user made with bare
// libcurl (one handle kept, as the client keeps its connection; the body kept as bytes, nothing
// parsed) and a bare TurboJPEG decode of the photo's bytes at its own size into a kept buffer.
class PhysicalLimit {
public:
  // apiUrl ends in "/api/"; session is the bs-session-id of a login.
  PhysicalLimit(const QString &apiUrl, const QString &session);
  ~PhysicalLimit();
  PhysicalLimit(const PhysicalLimit &) = delete;
  PhysicalLimit &operator=(const PhysicalLimit &) = delete;

  // GET users/<id>; false unless the server answered 200. The body stays in body().
  bool getUser(const QString &userId);
  const std::string &body() const { return m_body; }
  // tjDecompressHeader3 and tjDecompress2 of the JPEG at its full size; false when it did not decode.
  bool decode(const QByteArray &jpeg);
  QSize decodedSize() const { return m_size; }

  // The user's photo bytes from a body that getUser returned (base64 of "photo"); empty without one.
  static QByteArray photoOf(const std::string &body);

private:
  QByteArray m_apiUrl;
  QByteArray m_session;
  void *m_curl;
  struct curl_slist *m_headers = nullptr;
  std::string m_body;
  void *m_decompressor;
  std::vector<unsigned char> m_pixels;
  QSize m_size;
};
