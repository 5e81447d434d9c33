// libcurl opened at run time. Linked in, it and its thirty libraries are loaded and relocated
// before main, and every symbol the window's libraries look up then searches them too: a start
// took about 8 ms and 6 MB more to its window. Opened on the first request (a worker's thread)
// with its own symbol scope, none of that comes before the window.
#include "net/CurlLibrary.h"

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace net {

namespace {

QString lastError() {
  const char *text = dlerror();
  return text ? QString::fromLocal8Bit(text) : u"unknown error"_s;
}

template <typename Function> bool find(void *library, const char *name, Function &into, QString &error) {
  if (!error.isEmpty())
    return false;
  dlerror();
  void *address = dlsym(library, name);
  if (!address) {
    error = u"libcurl has no %1: %2"_s.arg(QString::fromLatin1(name), lastError());
    return false;
  }
  into = reinterpret_cast<Function>(address);
  return true;
}

} // namespace

CurlOpening openCurlLibrary(const char *fileName) {
  // Never closed: the process uses it until its end.
  void *library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  if (!library)
    return {std::nullopt,
            u"libcurl (%1) could not be loaded: %2"_s.arg(QString::fromLocal8Bit(fileName), lastError())};
  CurlLibrary calls;
  QString error;
#define VISTREL_CURL_FIND(name) find(library, "curl_" #name, calls.name, error);
  VISTREL_CURL_CALLS(VISTREL_CURL_FIND)
#undef VISTREL_CURL_FIND
  if (!error.isEmpty())
    return {std::nullopt, error};
  return {calls, {}};
}

} // namespace net
