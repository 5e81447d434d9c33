#include "net/SocketControl.h"

#include <winsock2.h>

namespace net {

long long createSocket(int family, int type, int protocol) {
  // Not inherited by a program this one starts (the download page's browser, "sc.exe"), like
  // SOCK_CLOEXEC elsewhere; overlapped, as socket() makes them.
  const SOCKET socket =
      WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  return socket == INVALID_SOCKET ? -1 : static_cast<long long>(socket);
}

void shutdownSocket(long long socket) { ::shutdown(static_cast<SOCKET>(socket), SD_BOTH); }

int closeSocket(long long socket) { return ::closesocket(static_cast<SOCKET>(socket)); }

} // namespace net
