#include "Main.h"

#include <QApplication>

int main(int argc, char *argv[]) {
  QApplication application(argc, argv);
  // The update check arrives with the update-service client: it goes into seams.updateCheck.
  TFMain window(TAppSeams::system());
  window.show();
  return QApplication::exec();
}
