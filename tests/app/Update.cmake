# The update check and the upgrade dialog against the simulator's update service (their own file).
vistrel_add_gtest(test_app_update QT_MAIN widgets
  SOURCES AppFixture.cpp AppFixture.h UpgradeTest.cpp
  LIBS Vistrel::app Vistrel::app_probes Vistrel::bs2sim Vistrel::settings Vistrel::update Qt6::Test)
