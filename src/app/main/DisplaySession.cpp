#include "app/main/DisplaySession.h"

using namespace Qt::StringLiterals;

namespace {

// The value after an option as the application object reads it: "-name value" or "--name value".
std::optional<QString> optionValue(const QStringList &arguments, const QString &name) {
  std::optional<QString> value;
  for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == u'-' + name || arguments[i] == u"--"_s + name)
      value = arguments[++i];
  }
  return value;
}

// "xcb", "wayland;xcb", "wayland-egl:option=1": a list of platforms, each with its own options.
bool everyPlatformNeedsADisplayServer(const QString &platforms) {
  const QStringList names = platforms.split(u';', Qt::SkipEmptyParts);
  if (names.isEmpty())
    return true; // Qt's default on such a desktop is xcb, or wayland in a Wayland session
  for (const QString &platform : names) {
    const QString name = platform.section(u':', 0, 0).trimmed();
    if (name != u"xcb"_s && !name.startsWith(u"wayland"_s))
      return false; // offscreen, minimal, vnc, eglfs, linuxfb...: no display server
  }
  return true;
}

} // namespace

namespace startup {

std::optional<CommandLineOutcome> refuseWithoutDisplay(const QStringList &arguments,
                                                       const DisplayEnvironment &environment) {
  if (!environment.display.isEmpty() || !environment.waylandDisplay.isEmpty() ||
      optionValue(arguments, u"display"_s))
    return std::nullopt;
  if (!everyPlatformNeedsADisplayServer(optionValue(arguments, u"platform"_s).value_or(environment.platform)))
    return std::nullopt;
  return CommandLineOutcome{
      false, 1, {}, u"vistrel: no graphical session (DISPLAY or WAYLAND_DISPLAY is not set)\n"_s};
}

} // namespace startup
