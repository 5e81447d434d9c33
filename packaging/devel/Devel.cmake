# The "devel" component (only when asked: cmake --install <build> --component devel): the widget-free
# libraries for host programs. Their public headers under include/vistrel/, the static libraries,
# the CMake package Vistrel (namespaced targets such as Vistrel::bs2api) with its version file, and
# the pkg-config file vistrel.pc. The Debian package vistrel-dev is made of it (linux/Debian.cmake).
include(CMakePackageConfigHelpers)

# The headers a host program includes, and those they include in turn; the rest stay private.
set(vistrel_devel_headers
  core/Exception.h
  json/JsonValue.h
  settings/APIRegistry.h settings/AppIdentity.h settings/Crypt.h settings/RegistryRoot.h
  settings/SettingsBackend.h settings/SettingsNames.h settings/TryRead.h settings/UnencodablePassword.h
  bs2records/BS2_API_CustomTypes.h bs2records/BS2_API2_CustomTypes.h bs2records/Card.h bs2records/Device.h
  bs2records/EventType.h bs2records/IdName.h bs2records/Marcatge.h bs2records/RowsRead.h bs2records/User.h
  bs2records/UserGroups.h
  bs2records/WiegandFormat.h
  net/AbortSwitch.h net/HttpClient.h net/HttpTypes.h net/PublicKeyPin.h net/ServerCertificate.h
  net/TransportError.h
  bs2api/BS2_API_Socket_D12.h bs2api/BS2Errors.h bs2api/TResponse.h
  update/apiNetEncoding.h update/apiPelmarKeepAlive.h update/ReleaseText.h update/VersionNumber.h)
# Dependency order, for the linkers that read archives once (pkg-config).
set(vistrel_devel_libraries bs2api update net settings bs2records json core)

# A listed header that includes one of ours left off the list would not compile once installed.
foreach(header IN LISTS vistrel_devel_headers)
  file(STRINGS ${VISTREL_SOURCE_ROOT}/${header} lines REGEX "^#include \"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    if(NOT included IN_LIST vistrel_devel_headers)
      message(FATAL_ERROR "${header} includes ${included}, which is not among the installed headers")
    endif()
  endforeach()
endforeach()
foreach(header IN LISTS vistrel_devel_headers)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${VISTREL_SOURCE_ROOT}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vistrel/${folder}
          COMPONENT devel EXCLUDE_FROM_ALL)
endforeach()

if(VISTREL_UPDATE_PASSWORD)
  message(WARNING "VISTREL_UPDATE_PASSWORD is compiled into libvistrel_update.a, which the devel component "
                  "installs: leave it empty for a build whose libraries are handed out")
endif()

# Architecture-dependent files go where a multiarch system (Debian) looks for them first, also for
# cross builds: lib/x86_64-linux-gnu rather than lib.
set(vistrel_devel_libdir ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE AND vistrel_devel_libdir STREQUAL "lib")
  set(vistrel_devel_libdir lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
set(vistrel_cmake_dir ${vistrel_devel_libdir}/cmake/Vistrel)
set(vistrel_devel_targets vistrel_common vistrel_rapidjson)
foreach(name IN LISTS vistrel_devel_libraries)
  list(APPEND vistrel_devel_targets vistrel_${name})
endforeach()
# Consumers write #include <vistrel/bs2api/BS2_API_Socket_D12.h>; the headers themselves name
# their neighbours from include/vistrel/ ("json/JsonValue.h"), so both roots are searched.
install(TARGETS ${vistrel_devel_targets} EXPORT VistrelTargets
        ARCHIVE DESTINATION ${vistrel_devel_libdir} COMPONENT devel EXCLUDE_FROM_ALL
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} ${CMAKE_INSTALL_INCLUDEDIR}/vistrel)
install(EXPORT VistrelTargets NAMESPACE Vistrel:: DESTINATION ${vistrel_cmake_dir}
        COMPONENT devel EXCLUDE_FROM_ALL)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VistrelConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/VistrelConfig.cmake INSTALL_DESTINATION ${vistrel_cmake_dir})
# The libraries' interfaces change between minor releases.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VistrelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VistrelConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/VistrelConfigVersion.cmake
        DESTINATION ${vistrel_cmake_dir} COMPONENT devel EXCLUDE_FROM_ALL)

# pkg-config: the prefix is found from the file's own place, so any --prefix works.
file(RELATIVE_PATH vistrel_pc_to_prefix /${vistrel_devel_libdir}/pkgconfig /)
string(REGEX REPLACE "/$" "" vistrel_pc_to_prefix "${vistrel_pc_to_prefix}")
set(vistrel_pc_libs)
foreach(name IN LISTS vistrel_devel_libraries)
  string(APPEND vistrel_pc_libs " -lvistrel_${name}")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vistrel.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vistrel.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vistrel.pc DESTINATION ${vistrel_devel_libdir}/pkgconfig
        COMPONENT devel EXCLUDE_FROM_ALL)
