# One INTERFACE target carries the language level, warnings and Qt strictness for every target.
# Installed with the libraries, it hands a host program only the language level: our warnings,
# sanitizers and Qt strictness are the build tree's own (vistrel_build_only below).
add_library(vistrel_common INTERFACE)
add_library(Vistrel::common ALIAS vistrel_common)
set_target_properties(vistrel_common PROPERTIES EXPORT_NAME common)
target_compile_features(vistrel_common INTERFACE cxx_std_20)
function(vistrel_build_only kind)
  foreach(item IN LISTS ARGN)
    if(kind STREQUAL "OPTIONS")
      target_compile_options(vistrel_common INTERFACE $<BUILD_INTERFACE:${item}>)
    elseif(kind STREQUAL "DEFINITIONS")
      target_compile_definitions(vistrel_common INTERFACE $<BUILD_INTERFACE:${item}>)
    else()
      target_link_options(vistrel_common INTERFACE $<BUILD_INTERFACE:${item}>)
    endif()
  endforeach()
endfunction()
if(MSVC)
  # The Windows recipe (CMakePresets.json "windows"): Visual Studio's spelling of the same.
  vistrel_build_only(OPTIONS /W4 /permissive- /utf-8 /Zc:__cplusplus)
  if(VISTREL_WERROR)
    vistrel_build_only(OPTIONS /WX)
  endif()
else()
  vistrel_build_only(OPTIONS -Wall -Wextra -Wpedantic)
  if(VISTREL_WERROR)
    vistrel_build_only(OPTIONS -Werror)
  endif()
endif()
vistrel_build_only(DEFINITIONS
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH
  QT_NO_KEYWORDS
  QT_STRICT_ITERATORS
  QT_USE_QSTRINGBUILDER
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)
if(VISTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VISTREL_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # Coverage for libFuzzer in every library; the fuzz targets themselves link -fsanitize=fuzzer.
  vistrel_build_only(OPTIONS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  vistrel_build_only(LINK -fsanitize=address,undefined)
elseif(VISTREL_SANITIZE)
  vistrel_build_only(OPTIONS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  vistrel_build_only(LINK -fsanitize=address,undefined)
endif()

# vistrel_add_gtest(name [QT_MAIN core|widgets] SOURCES ... LIBS ...): one test executable registered
# with CTest. QT_MAIN gives it the shared entry of tests/support with a QCoreApplication or a
# QApplication; without it GoogleTest's own main runs. Every test links tests/support's helpers.
function(vistrel_add_gtest name)
  cmake_parse_arguments(ARG "" "QT_MAIN" "SOURCES;LIBS" ${ARGN})
  set(support ${PROJECT_SOURCE_DIR}/tests/support)
  if(ARG_QT_MAIN STREQUAL "core")
    set(entry ${support}/QtCoreTestMain.cpp ${support}/CrashTrace.cpp)
    set(entry_libs Qt6::Core)
  elseif(ARG_QT_MAIN STREQUAL "widgets")
    set(entry ${support}/QtWidgetsTestMain.cpp ${support}/CrashTrace.cpp)
    set(entry_libs Qt6::Widgets)
  elseif(NOT ARG_QT_MAIN)
    set(entry)
    set(entry_libs GTest::gtest_main)
  else()
    message(FATAL_ERROR "vistrel_add_gtest(${name}): QT_MAIN is core or widgets, not ${ARG_QT_MAIN}")
  endif()
  add_executable(${name} ${ARG_SOURCES} ${entry})
  # Named frames in the stack a crashing test writes (support/CrashTrace).
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${VISTREL_SOURCE_ROOT})
  target_link_libraries(${name} PRIVATE Vistrel::common GTest::gtest ${entry_libs} ${ARG_LIBS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
