// vistrel-server: the administrator's command line over the whole BioStar 2 client. It logs in as
// the program does (the stored connection, or one given on the command line) and runs one
// operation: devices, users, cards, groups, the event log, doors and the catalogues.
#include "app/common/VistrelIdentity.h"
#include "vistrel-server/CommandLine.h"

#include <QCoreApplication>

int main(int argc, char *argv[]) {
  QCoreApplication application(argc, argv);
  // The program's own identity, so that both find the same settings store.
  SetVistrelIdentity();
  return cli::runServerCli(QCoreApplication::arguments().mid(1));
}
