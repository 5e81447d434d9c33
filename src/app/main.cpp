#include "Main.h"

#include <QApplication>

int main(int argc, char *argv[]) {
  QApplication application(argc, argv);
  // The update-service client arrives with the update check; TFAppConfig::setUpdateCheck is its seam.
  TFMain window;
  window.show();
  return QApplication::exec();
}
