# The companion-service panel against a fake service control manager.
vistrel_add_gtest(test_service_panel QT_MAIN widgets
  SOURCES ServicePanelTest.cpp FakeServiceControl.h
  LIBS Vistrel::app Vistrel::app_probes Vistrel::settings Qt6::Test)
