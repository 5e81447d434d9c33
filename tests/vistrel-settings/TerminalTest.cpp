// set-password at a terminal: a pseudo-terminal as the tool's standard input.
#include "ToolFixture.h"

#include "settings/Crypt.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWait = 60000;

// Both ends of a pseudo-terminal; the test keeps the terminal side open too, so that its settings
// outlive the tool.
class PseudoTerminal {
public:
  PseudoTerminal() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
      return;
    m_terminalPath = QString::fromLocal8Bit(ptsname(m_master));
    m_terminal = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
  }
  ~PseudoTerminal() {
    if (m_terminal >= 0)
      ::close(m_terminal);
    if (m_master >= 0)
      ::close(m_master);
  }
  PseudoTerminal(const PseudoTerminal &) = delete;
  PseudoTerminal &operator=(const PseudoTerminal &) = delete;

  bool isOpen() const { return m_terminal >= 0; }
  QString terminalPath() const { return m_terminalPath; }

  bool echoes() const {
    termios settings{};
    return tcgetattr(m_terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
  }
  void type(const QByteArray &keys) const {
    ASSERT_EQ(::write(m_master, keys.constData(), keys.size()), keys.size());
  }
  // What the terminal showed: its echo of what was typed.
  QByteArray shown() const {
    QByteArray bytes;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(m_master, buffer, sizeof buffer)) > 0)
      bytes.append(buffer, got);
    return bytes;
  }

private:
  int m_master = -1;
  int m_terminal = -1;
  QString m_terminalPath;
};

struct TerminalRun {
  int exitCode = -1;
  QString err;
  QByteArray shown;
  bool echoesAfterwards = false;
};

// Starts set-password on the terminal, types once echo is off, and waits for the tool to end.
TerminalRun setPasswordAt(const QByteArray &keys) {
  TerminalRun result;
  PseudoTerminal terminal;
  if (!terminal.isOpen()) {
    ADD_FAILURE() << "no pseudo-terminal";
    return result;
  }
  QProcess process;
  process.setStandardInputFile(terminal.terminalPath());
  process.start(QStringLiteral(VISTREL_SETTINGS_TOOL), {u"set-password"_s});
  if (!process.waitForStarted(kWait)) {
    ADD_FAILURE() << "the tool did not start";
    return result;
  }
  // Typing before the tool turned echo off would show (and be dropped): wait for it, not for a time.
  QDeadlineTimer deadline(kWait);
  while (terminal.echoes() && !deadline.hasExpired() && process.state() == QProcess::Running)
    QThread::msleep(5);
  EXPECT_FALSE(terminal.echoes()) << "echo never went off";
  terminal.type(keys);
  if (!process.waitForFinished(kWait)) {
    process.kill();
    process.waitForFinished(kWait);
    ADD_FAILURE() << "the tool did not finish";
    return result;
  }
  result.exitCode = process.exitCode();
  result.err = QString::fromUtf8(process.readAllStandardError());
  result.shown = terminal.shown();
  result.echoesAfterwards = terminal.echoes();
  return result;
}

} // namespace

TEST_F(SettingsTool, SetPasswordAtATerminalAsksTwiceWithoutEcho) {
  const TerminalRun typed = setPasswordAt("Typed-Secret\nTyped-Secret\n");
  EXPECT_EQ(typed.exitCode, 0) << typed.err.toStdString();
  EXPECT_EQ(typed.err, u"Password: Password again: "_s);
  EXPECT_FALSE(typed.shown.contains("Typed-Secret"));
  EXPECT_TRUE(typed.echoesAfterwards);
  EXPECT_EQ(TCrypt::DecodePWDEx(store().ReadString(u"bs2-password"_s), TCrypt::ProgramSecurityString()),
            u"Typed-Secret"_s);

  const QByteArray before = storeBytes();
  const TerminalRun differ = setPasswordAt("first\nsecond\n");
  EXPECT_EQ(differ.exitCode, 1);
  EXPECT_TRUE(differ.err.endsWith(u"the two entries differ; nothing was stored\n"_s));
  EXPECT_TRUE(differ.echoesAfterwards);
  EXPECT_EQ(storeBytes(), before);
}
