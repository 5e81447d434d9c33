# Windows: `cmake --install` runs windeployqt on the installed program, which copies the Qt
# libraries it links and the plug-ins it loads at run time next to it, then checks that the ones
# the program cannot do without are there: the platform (qwindows), the JPEG image format for
# photos (PNG is built into Qt Gui) and a TLS backend for the event channel over HTTPS.
# vcpkg's X_VCPKG_APPLOCAL_DEPS_INSTALL (set by the "windows" preset) adds libcurl, OpenSSL and
# the other non-Qt libraries; libcurl is built on OpenSSL (vcpkg.json), so its DLLs must be there too.
if(NOT TARGET vistrel)
  return()
endif()
# A desk program: no console window beside it (--help and --version attach to the console it was
# started from).
set_target_properties(vistrel PROPERTIES WIN32_EXECUTABLE ON)
if(TARGET Qt6::windeployqt)
  set(vistrel_windeployqt $<TARGET_FILE:Qt6::windeployqt>)
else()
  find_program(VISTREL_WINDEPLOYQT windeployqt REQUIRED
               HINTS ${Qt6_DIR}/../../../tools/Qt6/bin ${Qt6_DIR}/../../../bin)
  set(vistrel_windeployqt ${VISTREL_WINDEPLOYQT})
endif()

install(CODE "
  set(program \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:vistrel>\")
  execute_process(COMMAND \"${vistrel_windeployqt}\" --no-translations --no-system-d3d-compiler
                          --no-opengl-sw \"\${program}\"
                  COMMAND_ERROR_IS_FATAL ANY)
  set(bin \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  foreach(needed platforms/qwindows imageformats/qjpeg)
    if(NOT EXISTS \"\${bin}/\${needed}.dll\" AND NOT EXISTS \"\${bin}/\${needed}d.dll\")
      message(FATAL_ERROR \"windeployqt did not ship \${needed}.dll\")
    endif()
  endforeach()
  file(GLOB tls \"\${bin}/tls/q*backend*.dll\")
  if(NOT tls)
    message(FATAL_ERROR \"windeployqt did not ship a TLS backend (tls/q*backend.dll)\")
  endif()
  foreach(library libcurl libssl libcrypto)
    file(GLOB found \"\${bin}/\${library}*.dll\")
    if(NOT found)
      message(FATAL_ERROR \"\${library}*.dll is missing beside the program (vcpkg's app-local deployment)\")
    endif()
  endforeach()
" COMPONENT program)
