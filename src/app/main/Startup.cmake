# The program's start without widgets: its command line and the one-copy-per-session guard.
# Included from the main window's CMakeLists; paths are relative to this file.
set(vistrel_startup_platform ${CMAKE_CURRENT_LIST_DIR}/SessionFolderUnix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConsoleOutputUnix.cpp)
if(WIN32)
  set(vistrel_startup_platform ${CMAKE_CURRENT_LIST_DIR}/SessionFolderWin.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ConsoleOutputWin.cpp)
endif()
# Only a desktop with a display server (X11, Wayland) can lack one.
set(vistrel_display_session ${CMAKE_CURRENT_LIST_DIR}/DisplaySessionUnix.cpp)
if(WIN32 OR APPLE)
  set(vistrel_display_session ${CMAKE_CURRENT_LIST_DIR}/DisplaySessionNative.cpp)
endif()
# The C library's allocator: glibc keeps freed large blocks unless told otherwise.
include(CheckSymbolExists)
check_symbol_exists(M_MMAP_THRESHOLD "malloc.h" VISTREL_HAVE_MMAP_THRESHOLD)
set(vistrel_memory_policy ${CMAKE_CURRENT_LIST_DIR}/MemoryPolicyNone.cpp)
if(VISTREL_HAVE_MMAP_THRESHOLD)
  set(vistrel_memory_policy ${CMAKE_CURRENT_LIST_DIR}/MemoryPolicyGlibc.cpp)
endif()
vistrel_add_library(startup SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MemoryPolicy.h ${vistrel_memory_policy}
  ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp ${CMAKE_CURRENT_LIST_DIR}/CommandLine.h
  ${CMAKE_CURRENT_LIST_DIR}/ConsoleOutput.h ${CMAKE_CURRENT_LIST_DIR}/SessionFolder.h
  ${CMAKE_CURRENT_LIST_DIR}/DisplaySession.cpp ${CMAKE_CURRENT_LIST_DIR}/DisplaySession.h
  ${vistrel_display_session} ${vistrel_startup_platform}
  ${CMAKE_CURRENT_LIST_DIR}/WindowOpenGuard.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowOpenGuard.h
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.cpp ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.h)
target_compile_definitions(vistrel_startup PRIVATE VISTREL_VERSION="${PROJECT_VERSION}")
target_link_libraries(vistrel_startup PUBLIC Vistrel::common Qt6::Core Qt6::Network)
