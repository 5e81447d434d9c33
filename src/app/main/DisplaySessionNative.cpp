#include "app/main/DisplaySession.h"

namespace startup {

// The system's own window server: a desktop session always has one.
std::optional<CommandLineOutcome> refuseWithoutDisplay(const QStringList &) { return std::nullopt; }

} // namespace startup
