# The menu entry, the icon in the hicolor theme and the AppStream metainfo.
set(VISTREL_SCREENSHOT_URL "https://example.org/vistrel/docs/viewer.png"
    CACHE STRING "Where the README's screenshot (docs/viewer.png) is published, for the metainfo")

# The release's date: the build's, or SOURCE_DATE_EPOCH's for a reproducible build.
string(TIMESTAMP VISTREL_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/vistrel.desktop.in ${CMAKE_CURRENT_BINARY_DIR}/${VISTREL_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/vistrel.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/${VISTREL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${VISTREL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${VISTREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT program)

# The icon is drawn in code: render it at the theme's usual sizes while building.
set(vistrel_icon_sizes 16 22 24 32 48 64 128 256)
add_executable(vistrel-render-icons ${CMAKE_CURRENT_LIST_DIR}/RenderIcons.cpp)
target_link_libraries(vistrel-render-icons PRIVATE Vistrel::common Vistrel::app_common Qt6::Gui)
set(vistrel_icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons/hicolor)
set(vistrel_icons)
foreach(size IN LISTS vistrel_icon_sizes)
  list(APPEND vistrel_icons ${vistrel_icon_dir}/${size}x${size}/apps/vistrel.png)
endforeach()
add_custom_command(OUTPUT ${vistrel_icons}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:vistrel-render-icons> ${vistrel_icon_dir} ${vistrel_icon_sizes}
  DEPENDS vistrel-render-icons
  COMMENT "Rendering the program's icon for the hicolor theme")
add_custom_target(vistrel_icons ALL DEPENDS ${vistrel_icons})
install(DIRECTORY ${vistrel_icon_dir} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT program)
