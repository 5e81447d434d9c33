// vistrel-settings: the administrator's tool for the program's settings store. It reads and writes
// the same store as the program (with its locking and atomic writes), so a desk can be provisioned,
// checked and copied without editing the store by hand.
#include "app/common/VistrelIdentity.h"
#include "settings/AppIdentity.h"
#include "vistrel-settings/CommandLine.h"

#include <QCoreApplication>

int main(int argc, char *argv[]) {
  QCoreApplication application(argc, argv);
  // The program's own identity, so that both find the same settings folder.
  SetVistrelIdentity();
  return runCommandLine(QCoreApplication::arguments().mid(1));
}
