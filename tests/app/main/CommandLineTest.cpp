// The program's command line: --help and --version answered without a display, Qt's own window
// options passed on, anything else refused; no display server, one line and exit code 1.
#include "app/main/CommandLine.h"
#include "ProgramProcess.h"
#include "app/main/DisplaySession.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kVersionLine = u"vistrel "_s + QStringLiteral(VISTREL_VERSION) + u"\n"_s;
const QString kNoDisplayLine = u"vistrel: no graphical session (DISPLAY or WAYLAND_DISPLAY is not set)\n"_s;

} // namespace

TEST(CommandLine, AnswersHelpAndVersionAndRefusesWhatItDoesNotKnow) {
  struct Case {
    QStringList arguments;
    bool run;
    int exitCode;
    QString outputHas, errorHas;
  };
  const Case cases[] = {
      {{}, true, 0, {}, {}},
      {{u"-platform"_s, u"offscreen"_s}, true, 0, {}, {}},
      {{u"--platform=offscreen"_s, u"-style"_s, u"fusion"_s, u"-reverse"_s}, true, 0, {}, {}},
      {{u"-session"_s, u"1a2b3c"_s}, true, 0, {}, {}},
      {{u"--help"_s}, false, 0, u"Usage: vistrel [options]"_s, {}},
      {{u"-h"_s}, false, 0, u"-v, --version"_s, {}},
      {{u"--help-all"_s}, false, 0, u"Usage: vistrel [options]"_s, {}},
      {{u"--version"_s}, false, 0, kVersionLine, {}},
      {{u"-v"_s}, false, 0, kVersionLine, {}},
      {{u"--frobnicate"_s}, false, 2, {}, u"vistrel: Unknown option 'frobnicate'.\nTry 'vistrel --help'"_s},
      {{u"-platform"_s}, false, 2, {}, u"vistrel: Missing value after '-platform'."_s},
      {{u"viewer"_s}, false, 2, {}, u"vistrel: unexpected argument 'viewer'"_s},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    const startup::CommandLineOutcome outcome =
        startup::readCommandLine(QStringList{u"vistrel"_s} + c.arguments);
    EXPECT_EQ(outcome.run, c.run);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    if (c.outputHas.isEmpty())
      EXPECT_TRUE(outcome.standardOutput.isEmpty()) << outcome.standardOutput.toStdString();
    else
      EXPECT_TRUE(outcome.standardOutput.contains(c.outputHas)) << outcome.standardOutput.toStdString();
    if (c.errorHas.isEmpty())
      EXPECT_TRUE(outcome.standardError.isEmpty()) << outcome.standardError.toStdString();
    else
      EXPECT_TRUE(outcome.standardError.startsWith(c.errorHas)) << outcome.standardError.toStdString();
  }
  // --fullscreen starts the program, full screen; nothing else does.
  EXPECT_TRUE(startup::readCommandLine({u"vistrel"_s, u"--fullscreen"_s}).fullScreen);
  EXPECT_TRUE(startup::readCommandLine({u"vistrel"_s, u"--fullscreen"_s}).run);
  EXPECT_FALSE(startup::readCommandLine({u"vistrel"_s, u"-platform"_s, u"offscreen"_s}).fullScreen);
  EXPECT_TRUE(
      startup::readCommandLine({u"vistrel"_s, u"--help"_s}).standardOutput.contains(u"--fullscreen"_s));
  // The version is exactly one line.
  EXPECT_EQ(startup::readCommandLine({u"vistrel"_s, u"--version"_s}).standardOutput, kVersionLine);
}

TEST(CommandLine, RefusesOnlyWhenNoPlatformQtWouldTryCanOpenTheWindow) {
  struct Case {
    QStringList arguments;
    startup::DisplayEnvironment environment; // DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM
    bool refused;
  };
  const Case cases[] = {
      {{}, {}, true},
      {{}, {u":0"_s, {}, {}}, false},
      {{}, {{}, u"wayland-0"_s, {}}, false},
      {{u"-display"_s, u":1"_s}, {}, false},
      {{u"--display"_s, u":1"_s}, {}, false},
      {{}, {{}, {}, u"xcb"_s}, true},
      {{}, {{}, {}, u"wayland-egl;xcb"_s}, true},
      {{}, {{}, {}, u"offscreen"_s}, false},
      {{}, {{}, {}, u"wayland;offscreen"_s}, false},
      {{}, {{}, {}, u"vnc:size=800x600"_s}, false},
      {{u"-platform"_s, u"offscreen"_s}, {}, false},
      {{u"--platform"_s, u"minimal"_s}, {}, false},
      // The command line's platform stands before the environment's, as for the application object.
      {{u"-platform"_s, u"xcb"_s}, {{}, {}, u"offscreen"_s}, true},
      {{u"-platform"_s, u"offscreen"_s}, {{}, {}, u"xcb"_s}, false},
      // Qt reads no "=" form: it would try its default, xcb.
      {{u"--platform=offscreen"_s}, {}, true},
  };
  for (const Case &c : cases) {
    const QString label = c.arguments.join(u' ') + u" | "_s + c.environment.display + u" | "_s +
                          c.environment.waylandDisplay + u" | "_s + c.environment.platform;
    SCOPED_TRACE(label.toStdString());
    const std::optional<startup::CommandLineOutcome> refused =
        startup::refuseWithoutDisplay(QStringList{u"vistrel"_s} + c.arguments, c.environment);
    ASSERT_EQ(refused.has_value(), c.refused);
    if (refused) {
      EXPECT_FALSE(refused->run);
      EXPECT_EQ(refused->exitCode, 1);
      EXPECT_TRUE(refused->standardOutput.isEmpty());
      EXPECT_EQ(refused->standardError, kNoDisplayLine);
    }
  }
}

TEST(CommandLine, TheProgramAnswersHelpAndVersionWithoutADisplay) {
  // Folders of its own, so that nothing of this session is touched if the program did start.
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(u"XDG_RUNTIME_DIR"_s, home.path());
  environment.insert(u"XDG_CONFIG_HOME"_s, home.path());
  for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
    environment.remove(name);
  struct Case {
    QStringList arguments;
    int exitCode;
    QString outputHas;
  };
  const Case cases[] = {
      {{u"--version"_s}, 0, kVersionLine},
      {{u"--help"_s}, 0, u"Usage: vistrel [options]"_s},
      {{u"--nonsense"_s}, 2, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    ProgramProcess program(environment);
    program.start(c.arguments);
    ASSERT_TRUE(program.waitForEnd());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), c.exitCode);
    const QString output = program.standardOutput();
    EXPECT_TRUE(output.contains(c.outputHas)) << output.toStdString();
  }
  // The same environment really has no display: a plain start says so in one line and ends.
  ProgramProcess plain(environment);
  plain.start();
  ASSERT_TRUE(plain.waitForEnd());
  EXPECT_EQ(plain.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(plain.process().exitCode(), 1);
  EXPECT_EQ(plain.standardError(), kNoDisplayLine);
  EXPECT_TRUE(plain.standardOutput().isEmpty());
}

TEST(CommandLine, ADisplayThatDoesNotAnswerIsOneLineAndExitCodeOne) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // A display number with no server: its socket is not there.
  int number = 4711;
  while (QFileInfo::exists(u"/tmp/.X11-unix/X"_s + QString::number(number)))
    ++number;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(u"XDG_RUNTIME_DIR"_s, home.path());
  environment.insert(u"XDG_CONFIG_HOME"_s, home.path());
  environment.insert(u"DISPLAY"_s, u":"_s + QString::number(number));
  for (const QString &name : {u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s, u"XAUTHORITY"_s})
    environment.remove(name);
  ProgramProcess program(environment);
  program.start();
  ASSERT_TRUE(program.waitForEnd());
  EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.process().exitCode(), 1);
  const QString error = program.standardError();
  EXPECT_TRUE(error.startsWith(u"vistrel: cannot open the window: "_s)) << error.toStdString();
  EXPECT_TRUE(error.contains(u":"_s + QString::number(number))) << error.toStdString(); // names the display
  EXPECT_EQ(error.count(u'\n'), 1) << error.toStdString();
}
