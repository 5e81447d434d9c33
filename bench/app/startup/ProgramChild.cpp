// The program's window as the entry point builds it, with message boxes printed instead of shown
// (nobody answers them here); links what the program links.
#include "ShownReport.h"

#include "app/common/AppSeams.h"
#include "app/main/Main.h"
#include "app/main/MemoryPolicy.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv) {
  startup::returnLargeBlocksToTheSystem(); // as the program does
  QApplication app(argc, argv);
  TAppSeams seams = TAppSeams::system();
  seams.showMessage = [](QWidget *, const QString &text) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
  };
  seams.endProcess = [](int) { std::fputs("the program would end here\n", stderr); };
  TFMain window(seams);
  window.showFirst(false);
  return reportWhenShown(window, argc, argv);
}
