# The companion-service panel. Its service control manager is the Windows one (the Win32 library
# of src/Generics) or, on other systems, none.
target_sources(vistrel_app_lib PRIVATE
  ServicePanel.cpp ServicePanel.h
  ServicePanelControl.h
  ServicePanelWidgets.cpp ServicePanelWidgets.h
  ServicePanelWorker.cpp ServicePanelWorker.h)
if(WIN32)
  target_sources(vistrel_app_lib PRIVATE ServicePanelControlWin.cpp)
  target_link_libraries(vistrel_app_lib PRIVATE Vistrel::Generics)
else()
  target_sources(vistrel_app_lib PRIVATE ServicePanelControlNone.cpp)
endif()
target_link_libraries(vistrel_app_lib PUBLIC Vistrel::GenericsTypes)
