# `cpack -G DEB` in the build folder: the package "vistrel" with the "program" component, its
# runtime dependencies read from the libraries the binaries actually link (dpkg-shlibdeps), and
# "vistrel-dev" with the "devel" one (the libraries for host programs); both at the version
# "<project version>-<release>" with a matching changelog entry.
set(VISTREL_PACKAGE_MAINTAINER "Vistrel maintainers <vistrel@example.org>"
    CACHE STRING "Maintainer field and changelog signature of the Debian package")
set(VISTREL_DEB_RELEASE 1 CACHE STRING "Debian revision of the package")
set(VISTREL_DEB_VERSION ${PROJECT_VERSION}-${VISTREL_DEB_RELEASE})
# A reproducible date when SOURCE_DATE_EPOCH is set.
string(TIMESTAMP VISTREL_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(vistrel_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/vistrel)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian @ONLY)
# Debian wants it compressed at the highest level, without a time stamp in the gzip header.
execute_process(COMMAND gzip -9nf ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${vistrel_doc_dir} COMPONENT program)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vistrel-dev COMPONENT devel EXCLUDE_FROM_ALL)
# The manual pages, compressed the same way.
foreach(page vistrel.1 vistrel-server.1)
  file(COPY ${CMAKE_CURRENT_LIST_DIR}/${page} DESTINATION ${CMAKE_CURRENT_BINARY_DIR})
  execute_process(COMMAND gzip -9nf ${CMAKE_CURRENT_BINARY_DIR}/${page} COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vistrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pelmar")
set(CPACK_PACKAGE_CONTACT ${VISTREL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL program devel)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME vistrel)
set(CPACK_DEBIAN_DEVEL_PACKAGE_NAME vistrel-dev)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VISTREL_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
# The program opens libcurl on its first request rather than linking it, so the linked libraries
# do not name it; the release the build's headers came from or a later one.
string(REGEX MATCH "^[0-9]+\\.[0-9]+" vistrel_curl_release "${CURL_VERSION_STRING}")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "libcurl4 (>= ${vistrel_curl_release})")
# Static libraries and headers: what a host program builds with, as the CMake package and
# vistrel.pc ask for it.
set(CPACK_DEBIAN_DEVEL_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVEL_PACKAGE_DEPENDS
    "qt6-base-dev (>= 6.4), qt6-websockets-dev (>= 6.4), libcurl4-openssl-dev | libcurl-dev")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The first line of each package's description is its synopsis (CPack indents the others; an empty
# line separates paragraphs). No common summary is set: CPack would put it before both.
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "access-event viewer for a BioStar 2 server
Vistrel stays on top of a reception desk's screen. It logs in to a
BioStar 2 access-control server, listens to its live events and, whenever
a person punches at one of the selected devices, shows that person's
photo, name and id, user group, the time and the device.

Only one copy runs per session; starting it again brings the running
window to the front.

It comes with vistrel-settings, which provisions the settings, and
vistrel-server, a command line over every operation of the server's REST
API: devices, users and their photos, cards, user groups, the event log and
its export, doors, event types and Wiegand formats.")
set(CPACK_DEBIAN_DEVEL_DESCRIPTION "BioStar 2 REST client library for host programs (development files)
The widget-free libraries behind Vistrel, static, for C++20 programs built
on Qt 6: the BioStar 2 REST client (session, users, devices, cards, groups,
the event log page by page and its export, doors, the live event channel),
the server's records, the settings store and the update-service client.

Headers under /usr/include/vistrel, the CMake package Vistrel
(find_package(Vistrel CONFIG) and targets such as Vistrel::bs2api) and the
pkg-config file vistrel.pc.")
include(CPack)
