// vistrel-provision: writes values into the program's settings store, the way an administrator
// provisions the values the program only reads ("event_type_punches", "help", ...). The store is
// the current user's, so a demo points XDG_CONFIG_HOME at a folder of its own first.
#include "app/common/VistrelIdentity.h"
#include "core/Exception.h"
#include "settings/APIRegistry.h"
#include "settings/Crypt.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

void usage() {
  std::fputs("usage: vistrel-provision KIND:NAME=VALUE ...\n"
             "  s:NAME=TEXT      string value\n"
             "  i:NAME=NUMBER    integer value\n"
             "  b:NAME=0|1       Boolean value\n"
             "  p:NAME=PASSWORD  the password, stored encoded as the program stores it\n"
             "  p:NAME=-         the same, the password read from the first line of standard input\n"
             "                   (so that it does not show in the process list)\n",
             stderr);
}

QString firstInputLine() {
  QTextStream input(stdin);
  return input.readLine();
}

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  if (arguments.isEmpty() || arguments.contains(u"--help"_s)) {
    usage();
    return arguments.isEmpty() ? 2 : 0;
  }
  // Everything is read before the store is touched, so a typo writes nothing.
  struct Value {
    QChar kind;
    QString name, text;
    int number = 0;
  };
  std::vector<Value> values;
  for (const QString &argument : arguments) {
    const qsizetype equals = argument.indexOf(u'=');
    bool readable = argument.size() >= 3 && argument.at(1) == u':' && equals >= 3;
    Value value;
    if (readable) {
      value = {argument.at(0), argument.mid(2, equals - 2), argument.mid(equals + 1)};
      if (value.kind == u'i' || value.kind == u'b')
        value.number = value.text.toInt(&readable);
      else
        readable = value.kind == u's' || value.kind == u'p';
    }
    if (!readable) {
      std::fprintf(stderr, "vistrel-provision: cannot read \"%s\"\n", qUtf8Printable(argument));
      usage();
      return 2;
    }
    if (value.kind == u'p' && value.text == u"-"_s)
      value.text = firstInputLine();
    values.push_back(std::move(value));
  }

  SetVistrelIdentity();
  try {
    TAPIRegistry store(AppIdentity().AppSettingsFolder, true);
    for (const Value &value : values) {
      if (value.kind == u's')
        store.WriteString(value.name, value.text);
      else if (value.kind == u'i')
        store.WriteInteger(value.name, value.number);
      else if (value.kind == u'b')
        store.WriteBool(value.name, value.number != 0);
      else
        store.WriteString(value.name, TCrypt::EncodePWDEx(value.text, TCrypt::ProgramSecurityString(), 0, 5));
    }
  } catch (const Exception &e) {
    std::fprintf(stderr, "vistrel-provision: %s\n", e.what());
    return 1;
  }
  return 0;
}
