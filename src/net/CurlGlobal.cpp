#include "net/CurlGlobal.h"

#include <curl/curl.h>

namespace net {

namespace {
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
  CurlGlobal(const CurlGlobal &) = delete;
  CurlGlobal &operator=(const CurlGlobal &) = delete;
};
} // namespace

void ensureCurlGlobal() { static const CurlGlobal global; }

} // namespace net
