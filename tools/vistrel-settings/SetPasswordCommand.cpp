// set-password: the administrator's password, encoded as the program stores it. Never echoed,
// never printed, never taken from the command line (where the process list would show it).
#include "vistrel-settings/CommandLine.h"
#include "vistrel-settings/Commands.h"
#include "vistrel-settings/Console.h"
#include "vistrel-settings/PasswordInput.h"

#include "settings/APIRegistry.h"
#include "settings/AppIdentity.h"
#include "settings/Crypt.h"
#include "settings/SettingsNames.h"

#include <QByteArray>

#include <cstdio>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// The first line of a standard input that is not a terminal, without its line end.
std::optional<QString> firstInputLine() {
  std::string line;
  int c = 0;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n')
    line.push_back(static_cast<char>(c));
  if (c == EOF && line.empty())
    return std::nullopt;
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return QString::fromUtf8(QByteArray::fromStdString(line));
}

QString askTwice() {
  const QStringList entries = passwordinput::readHiddenLines({u"Password: "_s, u"Password again: "_s});
  if (entries.isEmpty() || entries.first().isEmpty())
    return {};
  if (entries.size() != 2 || entries[0] != entries[1])
    throw Exception(u"the two entries differ; nothing was stored"_s);
  return entries.first();
}

} // namespace

int runSetPassword(const QStringList &arguments) {
  if (!positionalArguments(arguments).isEmpty())
    throw UsageError(u"takes no arguments: the password is read from the terminal or standard input"_s);
  const QString password =
      passwordinput::inputIsTerminal() ? askTwice() : firstInputLine().value_or(QString());
  if (password.isEmpty())
    throw Exception(u"no password was given; nothing was stored"_s);
  // Raises the reason when a character cannot be spelled; nothing is stored then.
  const QString encoded = TCrypt::EncodePWDEx(password, TCrypt::ProgramSecurityString(), 0, 5);
  if (encoded.isEmpty())
    throw Exception(u"the build's security string is not valid; nothing was stored"_s);
  TAPIRegistry store(AppIdentity().AppSettingsFolder, true);
  store.WriteString(SettingsNames::Password, encoded);
  console::out(u"stored "_s + SettingsNames::Password + u" (encoded)"_s);
  return 0;
}
