// AppBottomPanelProbe: the tests' view of TFAppBottomPanel's own state.
#include "app/bottombar/AppBottomPanelProbe.h"

#include "app/bottombar/AppBottomPanel.h"

bool AppBottomPanelProbe::viewerMarked() const { return m_bar.m_viewerMarked; }
