#include "autostart/DesktopEntry.h"

using namespace Qt::StringLiterals;

namespace autostart {

QString desktopExec(const QString &program) {
  // Characters that make an argument need quotes in a desktop entry's Exec key (freedesktop.org).
  static const QString kReserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
  bool quote = program.isEmpty();
  for (const QChar c : program)
    quote = quote || kReserved.contains(c);
  QString out;
  if (!quote) {
    out = program;
  } else {
    out = u"\""_s;
    for (const QChar c : program) {
      if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
        out += u'\\';
      out += c;
    }
    out += u'"';
  }
  // A field code starts with '%'; a literal one is written twice.
  out.replace(u"%"_s, u"%%"_s);
  // The file's own escapes come on top: a backslash is written as two, no line may break.
  out.replace(u"\\"_s, u"\\\\"_s);
  out.replace(u"\n"_s, u"\\n"_s);
  out.replace(u"\t"_s, u"\\t"_s);
  return out;
}

QString desktopString(const QString &text) {
  QString out = text;
  out.replace(u"\\"_s, u"\\\\"_s);
  out.replace(u"\n"_s, u"\\n"_s);
  out.replace(u"\t"_s, u"\\t"_s);
  out.replace(u"\r"_s, u"\\r"_s);
  return out;
}

QString desktopEntryText(const QString &program) {
  return u"[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Vistrel\n"
         "Comment=Shows who punches at the selected devices of a BioStar 2 server\n"
         "Exec="_s +
         desktopExec(program) +
         u"\n"
         // The session skips the entry once the program has been removed.
         "TryExec="_s +
         desktopString(program) +
         u"\n"
         "Icon=vistrel\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n"_s;
}

} // namespace autostart
