# The update check: TryUpgradeVersion and the upgrade dialog (their own files).
target_sources(vistrel_app_lib PRIVATE
  AppConfigUpgrade.cpp
  NewVersion.cpp NewVersion.h
  UpgradeSeams.h)
target_link_libraries(vistrel_app_lib PUBLIC Vistrel::update)
