#include "app/main/Main.h"

#include <QTabWidget>

// A later start of the program: the running window comes to the front as an event brings it, on
// the viewer when that is listening. Without a working connection the configuration page stays,
// since that is where the operator has to act.
void TFMain::bringToFront() {
  showForEvent();
  activateWindow();
  if (ViewerEventsActive)
    TC->setCurrentWidget(TI_Viewer);
}
