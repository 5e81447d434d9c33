#pragma once

// The few socket calls the abort switch needs, one file per platform.
namespace net {

// A new socket, or a negative value on failure.
long long createSocket(int family, int type, int protocol);
// Ends both directions at once; a thread blocked on the socket wakes up. The socket stays open.
void shutdownSocket(long long socket);
// 0 on success.
int closeSocket(long long socket);

} // namespace net
