// libcurl linked in: its entry points are there from the start.
#include "net/CurlLibrary.h"

namespace net {

CurlOpening openCurlLibrary(const char *) {
  CurlLibrary calls;
  calls.global_init = &curl_global_init;
  calls.global_cleanup = &curl_global_cleanup;
  calls.version_info = &curl_version_info;
  calls.easy_init = &curl_easy_init;
  calls.easy_cleanup = &curl_easy_cleanup;
  calls.easy_reset = &curl_easy_reset;
  calls.easy_setopt = &curl_easy_setopt;
  calls.easy_getinfo = &curl_easy_getinfo;
  calls.easy_perform = &curl_easy_perform;
  calls.easy_strerror = &curl_easy_strerror;
  calls.slist_append = &curl_slist_append;
  calls.slist_free_all = &curl_slist_free_all;
  return {calls, {}};
}

} // namespace net
