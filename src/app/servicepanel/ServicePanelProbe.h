#pragma once

#include <cstddef>

class TServicePanel;

// What the tests read of a TServicePanel that the panel keeps to itself. Made over the real panel;
// the program itself never makes one.
class ServicePanelProbe {
public:
  explicit ServicePanelProbe(const TServicePanel &panel) : m_panel(panel) {}

  // Workers that have not been released yet.
  std::size_t WorkerCount() const;

private:
  const TServicePanel &m_panel;
};
