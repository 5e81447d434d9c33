// A window program (no console of its own, like vistrel.exe) that writes one line to each standard
// stream the way the program does; the console test starts it with each stream redirected or not.
#include "app/main/ConsoleOutput.h"

int main() {
  startup::useStartingConsole();
  startup::useStartingConsole(); // a second call changes nothing
  startup::writeStandardOutput("<out: caf\xc3\xa9 \xe2\x82\xac>");
  startup::writeStandardError("<err: caf\xc3\xa9 \xe2\x82\xac>");
  return 0;
}
