# The settings sections a host program can add to the configuration page.
vistrel_add_gtest(test_settings_builder QT_MAIN widgets
  SOURCES AppFixture.cpp AppFixture.h SettingsBuilderFixture.h SettingsFieldsTest.cpp SettingsMultiTest.cpp
  LIBS Vistrel::app Vistrel::app_probes Vistrel::bs2sim Vistrel::settings Qt6::Test)
