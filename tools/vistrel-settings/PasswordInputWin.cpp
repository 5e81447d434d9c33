#include "vistrel-settings/PasswordInput.h"

#include "vistrel-settings/ConsoleInputWin.h"

namespace passwordinput {

bool inputIsTerminal() { return console::inputIsConsole(); }

QStringList readHiddenLines(const QStringList &prompts) {
  std::vector<std::wstring> asked;
  for (const QString &prompt : prompts) {
    asked.push_back(prompt.toStdWString());
  }
  QStringList lines;
  for (const std::wstring &line : console::readHiddenLines(asked)) {
    lines.append(QString::fromStdWString(line));
  }
  return lines;
}

} // namespace passwordinput
