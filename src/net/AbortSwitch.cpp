#include "net/AbortSwitch.h"

#include "net/CurlLibrary.h"
#include "net/SocketControl.h"

#include <algorithm>

namespace net {

namespace {

int onProgress(void *client, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<AbortSwitch *>(client)->tripped() ? 1 : 0;
}

curl_socket_t onOpenSocket(void *client, curlsocktype purpose, curl_sockaddr *address) {
  if (purpose != CURLSOCKTYPE_IPCXN)
    return CURL_SOCKET_BAD;
  const long long socket =
      static_cast<AbortSwitch *>(client)->openSocket(address->family, address->socktype, address->protocol);
  return socket < 0 ? CURL_SOCKET_BAD : static_cast<curl_socket_t>(socket);
}

int onCloseSocket(void *client, curl_socket_t socket) {
  return static_cast<AbortSwitch *>(client)->closeSocket(static_cast<long long>(socket));
}

} // namespace

std::shared_ptr<AbortSwitch> AbortSwitch::branch(std::shared_ptr<AbortSwitch> trunk) {
  auto made = std::make_shared<AbortSwitch>();
  made->m_trunk = std::move(trunk);
  return made;
}

void AbortSwitch::trip() {
  m_tripped.store(true);
  const std::lock_guard lock(m_mutex);
  for (const long long socket : m_sockets)
    shutdownSocket(socket); // the socket stays open (libcurl closes it), so its number is not reused
}

long long AbortSwitch::openSocket(int family, int type, int protocol) {
  const std::lock_guard lock(m_mutex); // a branch's, then its trunk's: always in that order
  if (m_tripped.load())
    return -1;
  const long long socket =
      m_trunk ? m_trunk->openSocket(family, type, protocol) : createSocket(family, type, protocol);
  if (socket >= 0)
    m_sockets.push_back(socket);
  return socket;
}

int AbortSwitch::closeSocket(long long socket) {
  const std::lock_guard lock(m_mutex);
  m_sockets.erase(std::remove(m_sockets.begin(), m_sockets.end(), socket), m_sockets.end());
  return m_trunk ? m_trunk->closeSocket(socket) : net::closeSocket(socket);
}

void applyAbortSwitch(CURL *curl, AbortSwitch *abort) {
  if (!abort)
    return;
  const CurlLibrary &lib = curlLibrary();
  lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
  lib.easy_setopt(curl, CURLOPT_XFERINFODATA, abort);
  lib.easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &onOpenSocket);
  lib.easy_setopt(curl, CURLOPT_OPENSOCKETDATA, abort);
  lib.easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &onCloseSocket);
  lib.easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, abort);
}

} // namespace net
