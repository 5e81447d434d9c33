// The start-up baseline: a Qt Widgets "hello world", built with the program's Qt and flags.
#include "ShownReport.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QLabel window(QStringLiteral("Hello, world"));
  window.resize(623, 586); // the program's window as StartupBench stores it
  window.show();
  return reportWhenShown(window, argc, argv);
}
