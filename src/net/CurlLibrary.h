#pragma once

#include <QString>

#include <curl/curl.h>

#include <optional>

namespace net {

// libcurl's entry points this client calls. Where the build opens libcurl at run time, none of it
// (nor the thirty libraries it brings) is loaded before the first request.
struct CurlLibrary {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_global_cleanup) global_cleanup = nullptr;
  decltype(&curl_version_info) version_info = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_reset) easy_reset = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// The entry points, libcurl opened and set up (curl_global_init) on the first call, once per
// process and from any thread. Throws Exception saying why when libcurl cannot be had.
const CurlLibrary &curlLibrary();

struct CurlOpening {
  std::optional<CurlLibrary> calls;
  QString error; // why not, when calls is empty
};

// Opens libcurl from this file name (a build that links libcurl ignores the name) without setting
// it up; used once by curlLibrary().
CurlOpening openCurlLibrary(const char *fileName);

// Why a libcurl of this version (CURLVERSION_NOW's version_num) cannot serve a client built against
// another; nullopt when it can. An older release may lack options the client sets.
std::optional<QString> curlVersionMismatch(unsigned int loaded, unsigned int built);

} // namespace net
