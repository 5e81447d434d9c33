#include "net/SocketControl.h"

#include <winsock2.h>

namespace net {

long long createSocket(int family, int type, int protocol) {
  const SOCKET socket = ::socket(family, type, protocol);
  return socket == INVALID_SOCKET ? -1 : static_cast<long long>(socket);
}

void shutdownSocket(long long socket) { ::shutdown(static_cast<SOCKET>(socket), SD_BOTH); }

int closeSocket(long long socket) { return ::closesocket(static_cast<SOCKET>(socket)); }

} // namespace net
