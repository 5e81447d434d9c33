#include "net/CurlLibrary.h"

#include "core/Exception.h"

using namespace Qt::StringLiterals;

#ifndef VISTREL_CURL_FILE_NAME
#define VISTREL_CURL_FILE_NAME ""
#endif

namespace net {

namespace {

QString versionText(unsigned int version) {
  return u"%1.%2.%3"_s.arg(version >> 16).arg((version >> 8) & 0xff).arg(version & 0xff);
}

// Opened and set up once; cleaned up at exit, as a linked libcurl would be.
struct SetUpCurl {
  std::optional<CurlLibrary> calls;
  QString error;

  SetUpCurl() {
    CurlOpening opened = openCurlLibrary(VISTREL_CURL_FILE_NAME);
    if (!opened.calls) {
      error = opened.error;
      return;
    }
    const curl_version_info_data *info = opened.calls->version_info(CURLVERSION_NOW);
    if (const auto mismatch = curlVersionMismatch(info ? info->version_num : 0, LIBCURL_VERSION_NUM)) {
      error = *mismatch;
      return;
    }
    if (const CURLcode code = opened.calls->global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
      error = u"libcurl could not be set up: "_s + QString::fromUtf8(opened.calls->easy_strerror(code));
      return;
    }
    calls = opened.calls;
  }
  ~SetUpCurl() {
    if (calls)
      calls->global_cleanup();
  }
  SetUpCurl(const SetUpCurl &) = delete;
  SetUpCurl &operator=(const SetUpCurl &) = delete;
};

} // namespace

const CurlLibrary &curlLibrary() {
  static const SetUpCurl curl;
  if (!curl.calls)
    throw Exception(curl.error);
  return *curl.calls;
}

std::optional<QString> curlVersionMismatch(unsigned int loaded, unsigned int built) {
  // One ABI under file name 4 (8.0 renumbered, it did not break it); within it, newer releases keep
  // every option of older ones.
  const unsigned int needed = built & 0xffff00;
  if (loaded >= needed)
    return std::nullopt;
  return u"libcurl %1 is installed, and this program needs %2 or later"_s.arg(versionText(loaded),
                                                                              versionText(needed));
}

} // namespace net
