#include "app/main/DisplaySession.h"

#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

namespace startup {

// Without a display Qt's xcb and wayland platforms end the process with an abort.
std::optional<CommandLineOutcome> refuseWithoutDisplay(const QStringList &arguments) {
  const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  return refuseWithoutDisplay(arguments,
                              {environment.value(u"DISPLAY"_s), environment.value(u"WAYLAND_DISPLAY"_s),
                               environment.value(u"QT_QPA_PLATFORM"_s)});
}

} // namespace startup
