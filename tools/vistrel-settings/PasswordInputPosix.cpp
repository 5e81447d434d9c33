#include "vistrel-settings/PasswordInput.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace passwordinput {

namespace {

// The terminal's settings before echo went off, for the signal handler as well.
termios g_before{};
volatile std::sig_atomic_t g_echoOff = 0;

extern "C" void restoreAndRaise(int signal) {
  if (g_echoOff)
    tcsetattr(STDIN_FILENO, TCSANOW, &g_before);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Echo off while it lives (the newline still echoes, so the next prompt starts on its own line);
// the terminal's settings back afterwards or on an interrupt.
class EchoOff {
public:
  EchoOff() {
    if (tcgetattr(STDIN_FILENO, &g_before) != 0)
      return;
    termios quiet = g_before;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP})
      m_handlers[m_count++] = {signal, std::signal(signal, restoreAndRaise)};
    g_echoOff = 1;
    // Drops what was typed before the prompt, while it still showed.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  ~EchoOff() {
    if (!g_echoOff)
      return;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_before);
    g_echoOff = 0;
    for (int i = 0; i < m_count; ++i)
      std::signal(m_handlers[i].signal, m_handlers[i].handler);
  }
  EchoOff(const EchoOff &) = delete;
  EchoOff &operator=(const EchoOff &) = delete;

private:
  struct Saved {
    int signal;
    void (*handler)(int);
  };
  Saved m_handlers[5]{};
  int m_count = 0;
};

std::optional<QString> readLine() {
  std::string line;
  int c = 0;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n')
    line.push_back(static_cast<char>(c));
  if (c == EOF && line.empty())
    return std::nullopt;
  return QString::fromUtf8(QByteArray::fromStdString(line));
}

} // namespace

bool inputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

QStringList readHiddenLines(const QStringList &prompts) {
  EchoOff quiet;
  QStringList lines;
  for (const QString &prompt : prompts) {
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    const std::optional<QString> line = readLine();
    if (!line)
      break;
    lines.append(*line);
  }
  return lines;
}

} // namespace passwordinput
