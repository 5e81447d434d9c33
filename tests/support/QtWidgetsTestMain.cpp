// GoogleTest entry with a QApplication, for the tests that build widgets.
#include "support/CrashTrace.h"
#include "support/QtTestEnvironment.h"

#include <QApplication>

int main(int argc, char **argv) {
  InstallCrashTrace();
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new QtTestEnvironment<QApplication>(argv[0]));
  return RUN_ALL_TESTS();
}
