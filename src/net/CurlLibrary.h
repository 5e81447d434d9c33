#pragma once

#include <QString>

#include <curl/curl.h>

#include <optional>

namespace net {

// Every libcurl function this client calls, named once: the table below, the linked build's
// addresses and the opened build's look-ups all come from this list.
// clang-format off
#define VISTREL_CURL_CALLS(CALL)                                                                   \
  CALL(global_init) CALL(global_cleanup) CALL(version_info)                                        \
  CALL(easy_init) CALL(easy_cleanup) CALL(easy_reset) CALL(easy_setopt) CALL(easy_getinfo)         \
  CALL(easy_perform) CALL(easy_strerror)                                                           \
  CALL(slist_append) CALL(slist_free_all)
// clang-format on

// libcurl's entry points, by their names without "curl_". Where the build opens libcurl at run
// time, none of it (nor the thirty libraries it brings) is loaded before the first request.
struct CurlLibrary {
#define VISTREL_CURL_MEMBER(name) decltype(&curl_##name) name = nullptr;
  VISTREL_CURL_CALLS(VISTREL_CURL_MEMBER)
#undef VISTREL_CURL_MEMBER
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
