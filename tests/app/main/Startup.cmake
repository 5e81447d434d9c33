# The program's command line and its one-copy guard, with the built program as the later start.
# Included from the program tests' CMakeLists; paths are relative to this file.
vistrel_add_gtest(test_startup QT_MAIN core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SingleInstanceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EndRequestTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MemoryPolicyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgramProcess.h
  LIBS Vistrel::startup Qt6::Test)
target_compile_definitions(test_startup PRIVATE
  VISTREL_PROGRAM="$<TARGET_FILE:vistrel>" VISTREL_VERSION="${PROJECT_VERSION}")
add_dependencies(test_startup vistrel)

# The window's side of a later start, and the names a desktop matches the window by.
target_sources(test_app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/BringToFrontTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramNamesTest.cpp)
target_compile_definitions(test_app PRIVATE
  VISTREL_DESKTOP_ENTRY="${PROJECT_SOURCE_DIR}/packaging/linux/vistrel.desktop.in"
  VISTREL_ENTRY_ID="${VISTREL_APP_ID}") # the installed entry is this id + ".desktop"
