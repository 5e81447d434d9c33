#include "settings/AppIdentity.h"
#include "app/common/VistrelIdentity.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(AppIdentity, SetAssignsTheArgumentsAndDerivesTheRest) {
  const struct {
    QString shortName, title;
    bool check;
    QString service, display, folder;
  } cases[] = {
      {u"Vistrel"_s, u"Vistrel - Biostar2"_s, true, u"BS2_Vistrel_Service"_s,
       u"PELMAR-BS2 - Vistrel - Biostar2"_s, u"BS2_Vistrel"_s},
      {u"Other"_s, u"Another title"_s, false, u"BS2_Other_Service"_s, u"PELMAR-BS2 - Another title"_s,
       u"BS2_Other"_s},
      {QString(), QString(), false, u"BS2__Service"_s, u"PELMAR-BS2 - "_s, u"BS2_"_s},
  };
  for (const auto &c : cases) {
    SetAppIdentity(c.shortName, c.title, u"V.9"_s, u"caption"_s, c.check);
    const TAppIdentity &id = AppIdentity();
    EXPECT_EQ(id.AppShortName, c.shortName);
    EXPECT_EQ(id.AppTitle, c.title);
    EXPECT_EQ(id.AppVersion, u"V.9"_s);
    EXPECT_EQ(id.AppConfigCaption, u"caption"_s);
    EXPECT_EQ(id.AppCheckNewVersion, c.check);
    EXPECT_EQ(id.AppServiceName, c.service);
    EXPECT_EQ(id.AppServiceDisplayName, c.display);
    EXPECT_EQ(id.AppSettingsFolder, c.folder);
    EXPECT_EQ(id.AppRootKey, TRegistryRoot::CurrentUser);
    EXPECT_FALSE(id.AppHasService);
  }
  SetVistrelIdentity();
}

} // namespace
