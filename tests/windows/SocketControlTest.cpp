// The abort switch's socket calls on Windows, against a listener on 127.0.0.1 under Wine.
#include "net/SocketControl.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <gtest/gtest.h>

namespace {

class SocketControl : public testing::Test {
protected:
  void SetUp() override {
    WSADATA data{};
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(listener, INVALID_SOCKET);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    int length = sizeof address;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    port = address.sin_port;
  }
  void TearDown() override {
    if (peer != INVALID_SOCKET) {
      closesocket(peer);
    }
    closesocket(listener);
    WSACleanup();
  }

  // A socket made by the code under test, connected to the listener; `peer` is the other end.
  SOCKET connected() {
    const long long made = net::createSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_GE(made, 0);
    const SOCKET socket = static_cast<SOCKET>(made);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = port;
    EXPECT_EQ(::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    peer = ::accept(listener, nullptr, nullptr);
    EXPECT_NE(peer, INVALID_SOCKET);
    return socket;
  }

  SOCKET listener = INVALID_SOCKET;
  SOCKET peer = INVALID_SOCKET;
  u_short port = 0;
};

} // namespace

TEST_F(SocketControl, MakesSocketsThatAStartedProgramDoesNotInherit) {
  const long long made = net::createSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_GE(made, 0);
  DWORD flags = HANDLE_FLAG_INHERIT;
  ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(static_cast<SOCKET>(made)), &flags));
  EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
  EXPECT_EQ(net::closeSocket(made), 0);

  EXPECT_LT(net::createSocket(12345, SOCK_STREAM, 0), 0); // no such address family
}

// Whether a select() already waiting on the socket wakes up is the system's own affair (Wine's does
// not, so libcurl's once-a-second progress check ends such a wait there); what follows is not.
TEST_F(SocketControl, ShuttingDownEndsBothDirectionsAndClosingIsSeparate) {
  const SOCKET socket = connected();
  ASSERT_NE(peer, INVALID_SOCKET);
  u_long nonBlocking = 1;
  ASSERT_EQ(ioctlsocket(socket, FIONBIO, &nonBlocking), 0);
  char byte = 0;
  ASSERT_EQ(::recv(socket, &byte, 1, 0), SOCKET_ERROR);
  ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK); // nothing to read yet

  net::shutdownSocket(static_cast<long long>(socket));
  const int received = ::recv(socket, &byte, 1, 0);
  EXPECT_TRUE(received == 0 || WSAGetLastError() == WSAESHUTDOWN) << received << " " << WSAGetLastError();
  EXPECT_EQ(::send(socket, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
  EXPECT_EQ(::recv(peer, &byte, 1, 0), 0); // the other end sees the end of the stream

  // The socket stays open until it is closed, once.
  EXPECT_EQ(net::closeSocket(static_cast<long long>(socket)), 0);
  EXPECT_NE(net::closeSocket(static_cast<long long>(socket)), 0);
}
