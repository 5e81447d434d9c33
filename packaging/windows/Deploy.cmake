# Windows: `cmake --install` runs windeployqt on the installed program, which copies the Qt
# libraries it links and the plug-ins it loads at run time next to it, then checks that the ones
# the program cannot do without are there: the platform (qwindows), the JPEG image format for
# photos (PNG is built into Qt Gui) and a TLS backend for the event channel over HTTPS. The MSVC
# run-time goes beside it too, so a machine without the Visual C++ redistributable starts it.
# vcpkg's X_VCPKG_APPLOCAL_DEPS_INSTALL (set by the "windows" preset) adds libcurl, OpenSSL and
# the other non-Qt libraries; libcurl is built on OpenSSL (vcpkg.json), so its DLLs must be there too.
# The simulator, installed only when asked (--component simulator), gets the same for itself, Qt HTTP
# Server included.
if(NOT TARGET vistrel)
  return()
endif()
# A desk program: no console window beside it (--help and --version attach to the console it was
# started from).
set_target_properties(vistrel PROPERTIES WIN32_EXECUTABLE ON)
if(TARGET Qt6::windeployqt)
  set(vistrel_windeployqt $<TARGET_FILE:Qt6::windeployqt>)
else()
  # vcpkg keeps it in <installed>/tools/Qt6/bin beside share/Qt6; Qt's own installer in bin beside
  # lib/cmake/Qt6.
  find_program(VISTREL_WINDEPLOYQT windeployqt REQUIRED
               HINTS ${Qt6_DIR}/../../tools/Qt6/bin ${Qt6_DIR}/../../../bin)
  set(vistrel_windeployqt ${VISTREL_WINDEPLOYQT})
endif()

# The MSVC run-time (vcruntime140.dll, vcruntime140_1.dll, msvcp140.dll, ...), for both components.
set(vistrel_runtime_files)
if(MSVC)
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_LIBS_SKIP TRUE)
  include(InstallRequiredSystemLibraries)
  if(NOT CMAKE_INSTALL_SYSTEM_RUNTIME_LIBS)
    message(FATAL_ERROR "The MSVC run-time libraries were not found (InstallRequiredSystemLibraries)")
  endif()
  install(PROGRAMS ${CMAKE_INSTALL_SYSTEM_RUNTIME_LIBS} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(PROGRAMS ${CMAKE_INSTALL_SYSTEM_RUNTIME_LIBS} DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT simulator EXCLUDE_FROM_ALL)
  set(vistrel_runtime_files vcruntime140.dll vcruntime140_1.dll msvcp140.dll)
endif()

# windeployqt on one installed program, then a check that `needed` (files relative to bin) are there.
function(vistrel_deploy_qt target component)
  cmake_parse_arguments(ARG "EXCLUDE_FROM_ALL" "" "NEEDED" ${ARGN})
  set(exclude)
  if(ARG_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  install(CODE "
    set(bin \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    execute_process(COMMAND \"${vistrel_windeployqt}\" --no-translations --no-system-d3d-compiler
                            --no-opengl-sw \"\${bin}/$<TARGET_FILE_NAME:${target}>\"
                    COMMAND_ERROR_IS_FATAL ANY)
    foreach(needed ${ARG_NEEDED})
      string(REGEX REPLACE \"[.]dll$\" \"d.dll\" debug \"\${needed}\")
      if(NOT EXISTS \"\${bin}/\${needed}\" AND NOT EXISTS \"\${bin}/\${debug}\")
        message(FATAL_ERROR \"$<TARGET_FILE_NAME:${target}> is missing \${needed} after deployment\")
      endif()
    endforeach()
  " COMPONENT ${component} ${exclude})
endfunction()

vistrel_deploy_qt(vistrel program
  NEEDED platforms/qwindows.dll imageformats/qjpeg.dll ${vistrel_runtime_files})
install(CODE "
  file(GLOB tls \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tls/q*backend*.dll\")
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
if(TARGET bs2-sim)
  vistrel_deploy_qt(bs2-sim simulator EXCLUDE_FROM_ALL NEEDED Qt6HttpServer.dll ${vistrel_runtime_files})
endif()
