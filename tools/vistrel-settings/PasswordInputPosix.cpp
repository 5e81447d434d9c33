#include "vistrel-settings/PasswordInput.h"

#include <QByteArray>

#include <cstdio>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace passwordinput {

namespace {

// Echo off while it lives, the terminal's settings back afterwards.
class EchoOff {
public:
  EchoOff() {
    m_saved = tcgetattr(STDIN_FILENO, &m_before) == 0;
    if (m_saved) {
      termios quiet = m_before;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      quiet.c_lflag |= ECHONL;
      tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
  }
  ~EchoOff() {
    if (m_saved)
      tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_before);
  }
  EchoOff(const EchoOff &) = delete;
  EchoOff &operator=(const EchoOff &) = delete;

private:
  termios m_before{};
  bool m_saved = false;
};

} // namespace

bool inputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

std::optional<QString> readHiddenLine(const QString &prompt) {
  std::fputs(prompt.toUtf8().constData(), stderr);
  std::fflush(stderr);
  EchoOff quiet;
  std::string line;
  int c = 0;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n')
    line.push_back(static_cast<char>(c));
  if (c == EOF && line.empty())
    return std::nullopt;
  return QString::fromUtf8(QByteArray::fromStdString(line));
}

} // namespace passwordinput
