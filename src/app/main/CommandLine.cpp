#include "app/main/CommandLine.h"

#include "app/main/ConsoleOutput.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace {

const QString kProgram = u"vistrel"_s;

// Options of the application object that a desktop or a session manager may pass on.
const QStringList kQtValueOptions = {
    u"platform"_s, u"platformpluginpath"_s, u"platformtheme"_s, u"plugin"_s,
    u"style"_s,    u"stylesheet"_s,         u"session"_s,       u"display"_s,
    u"geometry"_s, u"qwindowgeometry"_s,    u"qwindowtitle"_s,  u"qwindowicon"_s};
const QStringList kQtFlagOptions = {u"reverse"_s, u"widgetcount"_s, u"nograb"_s, u"dograb"_s};

void addHidden(QCommandLineParser &parser, const QString &name, const QString &valueName) {
  QCommandLineOption option(name, QString(), valueName);
  option.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(option);
}

QString errorText(const QString &message) {
  return kProgram + u": "_s + message + u"\nTry '"_s + kProgram + u" --help' for more information.\n"_s;
}

} // namespace

namespace startup {

CommandLineOutcome readCommandLine(const QStringList &arguments) {
  QCommandLineParser parser;
  // "-platform offscreen" is one option, as the application object reads it.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(
      u"Shows who punches at the selected devices of a BioStar 2 server: photo, name, group, time "
      "and device, in a window that stays on top. Only one copy runs per session; starting it "
      "again brings the running window to the front."_s);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption fullScreen(
      u"fullscreen"_s, u"Shows the viewer full screen (F11 leaves it, F10 shows the bottom bar)."_s);
  parser.addOption(fullScreen);
  for (const QString &name : kQtValueOptions)
    addHidden(parser, name, u"value"_s);
  for (const QString &name : kQtFlagOptions)
    addHidden(parser, name, QString());

  CommandLineOutcome outcome;
  if (!parser.parse(arguments)) {
    outcome = {false, 2, {}, errorText(parser.errorText())};
  } else if (parser.isSet(help) || parser.isSet(u"help-all"_s)) {
    // The parser names the program after argv[0] of an application object, when there is one.
    const QString text = parser.helpText();
    const qsizetype options = text.indexOf(u" [options]"_s);
    outcome = {false, 0, u"Usage: "_s + kProgram + text.mid(options < 0 ? 0 : options), {}};
  } else if (parser.isSet(version)) {
    outcome = {false, 0, kProgram + u" "_s + QStringLiteral(VISTREL_VERSION) + u"\n"_s, {}};
  } else if (!parser.positionalArguments().isEmpty()) {
    outcome = {
        false, 2, {}, errorText(u"unexpected argument '"_s + parser.positionalArguments().first() + u"'"_s)};
  }
  outcome.fullScreen = outcome.run && parser.isSet(fullScreen);
  return outcome;
}

QStringList argumentsOf(int argc, char *argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

int finish(const CommandLineOutcome &outcome) {
  useStartingConsole();
  writeStandardOutput(outcome.standardOutput.toStdString());
  writeStandardError(outcome.standardError.toStdString());
  return outcome.exitCode;
}

} // namespace startup
