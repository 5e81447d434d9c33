#include "app/main/ConsoleOutput.h"

namespace startup {

void useStartingConsole() {}

} // namespace startup
