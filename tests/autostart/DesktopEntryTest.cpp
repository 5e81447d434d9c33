// The Exec line of the autostart entry: a program path the session reads back exactly.
#include "autostart/DesktopEntry.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(DesktopEntry, ExecQuotesAndEscapesWhatTheEntrysSyntaxReserves) {
  struct Case {
    QString program, exec;
  };
  const Case cases[] = {
      {u"/usr/bin/vistrel"_s, u"/usr/bin/vistrel"_s},
      {u"/opt/My Apps/vistrel"_s, u"\"/opt/My Apps/vistrel\""_s},
      // Inside quotes ", `, $ and \ take a backslash; the file's own escaping doubles every backslash.
      {u"/opt/a\"b/vistrel"_s, u"\"/opt/a\\\\\"b/vistrel\""_s},
      {u"/opt/$HOME`x`/vistrel"_s, u"\"/opt/\\\\$HOME\\\\`x\\\\`/vistrel\""_s},
      {u"/opt/back\\slash/vistrel"_s, u"\"/opt/back\\\\\\\\slash/vistrel\""_s},
      // A '%' would start a field code.
      {u"/opt/100%/vistrel"_s, u"/opt/100%%/vistrel"_s},
      {u"/opt/it's/vistrel"_s, u"\"/opt/it's/vistrel\""_s},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.program.toStdString());
    EXPECT_EQ(autostart::desktopExec(c.program).toStdString(), c.exec.toStdString());
  }
}

TEST(DesktopEntry, TheEntryStartsTheProgramWithTheMenusIcon) {
  EXPECT_EQ(autostart::desktopEntryText(u"/usr/bin/vistrel"_s).toStdString(),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Vistrel\n"
            "Comment=Shows who punches at the selected devices of a BioStar 2 server\n"
            "Exec=/usr/bin/vistrel\n"
            "TryExec=/usr/bin/vistrel\n"
            "Icon=vistrel\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
}

TEST(DesktopEntry, TryExecNamesTheProgramAsAPlainStringSoARemovedOneIsSkipped) {
  // Not quoted as Exec is: TryExec is a path, with only the file's own escapes.
  const QString entry = autostart::desktopEntryText(u"/opt/My Apps/back\\slash/vistrel"_s);
  EXPECT_TRUE(entry.contains(u"\nExec=\"/opt/My Apps/back\\\\\\\\slash/vistrel\"\n"_s))
      << entry.toStdString();
  EXPECT_TRUE(entry.contains(u"\nTryExec=/opt/My Apps/back\\\\slash/vistrel\n"_s)) << entry.toStdString();
}
