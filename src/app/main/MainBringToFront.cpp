#include "app/main/Main.h"

#include <QTabWidget>

// A later start of the program: the running window comes to the front as an event brings it, on
// the viewer when that is listening. The configuration page stays while it names an untested
// connection (or none works yet), since that is where the operator has to act.
void TFMain::bringToFront() {
  showForEvent();
  activateWindow();
  if (ViewerEventsActive && (TC->currentWidget() != TI_config || mayLeaveConfiguration()))
    TC->setCurrentWidget(TI_Viewer);
}
