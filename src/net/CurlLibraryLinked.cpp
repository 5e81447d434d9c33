// libcurl linked in: its entry points are there from the start.
#include "net/CurlLibrary.h"

namespace net {

CurlOpening openCurlLibrary(const char *) {
  CurlLibrary calls;
#define VISTREL_CURL_LINKED(name) calls.name = &curl_##name;
  VISTREL_CURL_CALLS(VISTREL_CURL_LINKED)
#undef VISTREL_CURL_LINKED
  return {calls, {}};
}

} // namespace net
