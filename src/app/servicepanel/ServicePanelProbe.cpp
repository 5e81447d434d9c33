// ServicePanelProbe: the tests' view of TServicePanel's own state.
#include "app/servicepanel/ServicePanelProbe.h"

#include "app/servicepanel/ServicePanel.h"

std::size_t ServicePanelProbe::WorkerCount() const { return m_panel.WorkerCount(); }
