#pragma once

#include <atomic>
#include <memory>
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

  // A switch for one call among the trunk's: tripping the branch ends that call alone (its sockets
  // only), tripping the trunk ends it too. Its sockets are the trunk's as well.
  static std::shared_ptr<AbortSwitch> branch(std::shared_ptr<AbortSwitch> trunk);

  void trip(); // any thread
  bool tripped() const { return m_tripped.load() || (m_trunk && m_trunk->tripped()); }

  // libcurl's socket hooks: the sockets of the client's connections, opened and closed here.
  long long openSocket(int family, int type, int protocol);
  int closeSocket(long long socket);

private:
  std::shared_ptr<AbortSwitch> m_trunk; // null for a trunk
  std::atomic<bool> m_tripped{false};
  std::mutex m_mutex;
  std::vector<long long> m_sockets; // open sockets of the client, under m_mutex
};

// Puts the switch's progress check and socket hooks on this transfer; nothing without a switch.
void applyAbortSwitch(CURL *curl, AbortSwitch *abort);

} // namespace net
