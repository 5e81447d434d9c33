// vistrel-provision: writes values into the program's settings store, the way an administrator
// provisions the values the program only reads ("event_type_punches", "help", ...). The store is
// the current user's, so a demo points XDG_CONFIG_HOME at a folder of its own first.
#include "APIRegistry.h"
#include "Crypt.h"
#include "Exception.h"
#include "VistrelIdentity.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void usage() {
  std::fputs("usage: vistrel-provision KIND:NAME=VALUE ...\n"
             "  s:NAME=TEXT      string value\n"
             "  i:NAME=NUMBER    integer value\n"
             "  b:NAME=0|1       Boolean value\n"
             "  p:NAME=PASSWORD  the password, stored encoded as the program stores it\n",
             stderr);
}

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  if (arguments.isEmpty() || arguments.contains(u"--help"_s)) {
    usage();
    return arguments.isEmpty() ? 2 : 0;
  }
  SetVistrelIdentity();
  const QString folder = AppIdentity().AppSettingsFolder;
  try {
    TAPIRegistry store(folder, true);
    for (const QString &argument : arguments) {
      const qsizetype equals = argument.indexOf(u'=');
      if (argument.size() < 3 || argument.at(1) != u':' || equals < 3) {
        std::fprintf(stderr, "vistrel-provision: cannot read \"%s\"\n", qUtf8Printable(argument));
        usage();
        return 2;
      }
      const QChar kind = argument.at(0);
      const QString name = argument.mid(2, equals - 2);
      const QString value = argument.mid(equals + 1);
      bool number = true;
      if (kind == u's') {
        store.WriteString(name, value);
      } else if (kind == u'i') {
        store.WriteInteger(name, value.toInt(&number));
      } else if (kind == u'b') {
        store.WriteBool(name, value.toInt(&number) != 0);
      } else if (kind == u'p') {
        store.WriteString(name, TCrypt::EncodePWDEx(value, TCrypt::ProgramSecurityString(), 0, 5));
      } else {
        number = false;
      }
      if (!number) {
        std::fprintf(stderr, "vistrel-provision: bad kind or number in \"%s\"\n", qUtf8Printable(argument));
        return 2;
      }
    }
  } catch (const Exception &e) {
    std::fprintf(stderr, "vistrel-provision: %s\n", e.what());
    return 1;
  }
  return 0;
}
