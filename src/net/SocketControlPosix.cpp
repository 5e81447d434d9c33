#include "net/SocketControl.h"

#include <sys/socket.h>
#include <unistd.h>

namespace net {

long long createSocket(int family, int type, int protocol) {
#ifdef SOCK_CLOEXEC
  type |= SOCK_CLOEXEC; // a started program never inherits the connection
#endif
  return ::socket(family, type, protocol);
}

void shutdownSocket(long long socket) { ::shutdown(static_cast<int>(socket), SHUT_RDWR); }

int closeSocket(long long socket) { return ::close(static_cast<int>(socket)); }

} // namespace net
