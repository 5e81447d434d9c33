#pragma once

#include <cstdint>
#include <initializer_list>

// States, accepted controls and start types of a service, in the operating system's order.
enum class TServiceState {
  ssStopped,
  ssStartPending,
  ssStopPending,
  ssRunning,
  ssContinuePending,
  ssPausePending,
  ssPaused
};

enum class TServiceAccept { saStop, saPauseContinue, saShutdown };

// A set of TServiceAccept, one bit per member in the enumeration's order.
class TServiceAccepts {
public:
  constexpr TServiceAccepts() = default;
  constexpr TServiceAccepts(std::initializer_list<TServiceAccept> members) {
    for (TServiceAccept member : members) {
      m_bits |= bit(member);
    }
  }
  constexpr bool contains(TServiceAccept member) const { return (m_bits & bit(member)) != 0; }
  constexpr void include(TServiceAccept member) { m_bits |= bit(member); }
  constexpr bool empty() const { return m_bits == 0; }
  friend constexpr bool operator==(TServiceAccepts, TServiceAccepts) = default;

private:
  static constexpr std::uint8_t bit(TServiceAccept member) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(member));
  }
  std::uint8_t m_bits = 0;
};

enum class TServiceStartup { ssAutomatic, ssManual, ssDisabled };
