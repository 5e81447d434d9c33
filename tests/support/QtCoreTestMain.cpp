// GoogleTest entry with a QCoreApplication, which sockets and event loops need.
#include "support/CrashTrace.h"
#include "support/QtTestEnvironment.h"

#include <QCoreApplication>

int main(int argc, char **argv) {
  InstallCrashTrace();
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new QtTestEnvironment<QCoreApplication>(argv[0]));
  return RUN_ALL_TESTS();
}
