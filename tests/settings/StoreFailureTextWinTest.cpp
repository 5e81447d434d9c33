// The registry store's start-up text, built here from its Windows source (it needs only Qt Core).
#include "settings/StoreFailureText.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(StoreFailureTextWin, KeepsTheAdministratorLineAndSaysThePermissionIsTheCurrentUsersKey) {
  const QString reason =
      u"Error opening \\SYSTEM\\CurrentControlSet\\Services\\BS2_Vistrel (HKEY_CURRENT_USER\\SYSTEM\\"
      u"CurrentControlSet\\Services\\BS2_Vistrel: Access is denied.)"_s;
  const QString text = storeFailureText(u"Vistrel - Biostar2"_s, reason);
  const QStringList lines = text.split(u'\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], u"\"Vistrel - Biostar2\" must be executed as Administrator !"_s);
  EXPECT_EQ(lines[1], reason); // the cause, as the store gave it
  const QString advice = lines.mid(2).join(u' ');
  EXPECT_TRUE(advice.contains(u"HKEY_CURRENT_USER"_s)) << advice.toStdString();
  EXPECT_TRUE(advice.contains(u"Administrator does not help"_s)) << advice.toStdString();
  EXPECT_TRUE(advice.contains(u"permissions"_s)) << advice.toStdString();
}
