# `cpack -G DEB` in the build folder: one package "vistrel" with the "program" component, its
# runtime dependencies read from the libraries the binaries actually link (dpkg-shlibdeps), the
# version "<project version>-<release>" with a matching changelog entry.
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
# The program's manual page, compressed the same way.
file(COPY ${CMAKE_CURRENT_LIST_DIR}/vistrel.1 DESTINATION ${CMAKE_CURRENT_BINARY_DIR})
execute_process(COMMAND gzip -9nf ${CMAKE_CURRENT_BINARY_DIR}/vistrel.1 COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vistrel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vistrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pelmar")
set(CPACK_PACKAGE_CONTACT ${VISTREL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "access-event viewer for a BioStar 2 server")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL program)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VISTREL_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack writes the summary as the synopsis and indents these lines; an empty line separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION "Vistrel stays on top of a reception desk's screen. It logs in to a
BioStar 2 access-control server, listens to its live events and, whenever
a person punches at one of the selected devices, shows that person's
photo, name and id, user group, the time and the device.

Only one copy runs per session; starting it again brings the running
window to the front.")
include(CPack)
