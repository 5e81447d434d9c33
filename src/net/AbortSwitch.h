#pragma once

#include <atomic>
#include <mutex>
#include <vector>

using CURL = void;

namespace net {

// Ends the transfers of one HttpClient from another thread: once tripped, the transfer in progress
// fails at once and every later one fails before it starts. Besides libcurl's progress check (which
// runs only about once a second while a server is silent), tripping shuts down the client's open
// sockets, so a transfer blocked waiting for a reply wakes up immediately.
class AbortSwitch {
public:
  AbortSwitch() = default;
  AbortSwitch(const AbortSwitch &) = delete;
  AbortSwitch &operator=(const AbortSwitch &) = delete;

  void trip(); // any thread
  bool tripped() const { return m_tripped.load(); }

  // libcurl's socket hooks: the sockets of the client's connections, opened and closed here.
  long long openSocket(int family, int type, int protocol);
  int closeSocket(long long socket);

private:
  std::atomic<bool> m_tripped{false};
  std::mutex m_mutex;
  std::vector<long long> m_sockets; // open sockets of the client, under m_mutex
};

// Puts the switch's progress check and socket hooks on this transfer; nothing without a switch.
void applyAbortSwitch(CURL *curl, AbortSwitch *abort);

} // namespace net
