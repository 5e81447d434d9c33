# One INTERFACE target carries the language level, warnings and Qt strictness for every target.
add_library(vistrel_common INTERFACE)
add_library(Vistrel::common ALIAS vistrel_common)
target_compile_features(vistrel_common INTERFACE cxx_std_20)
if(MSVC)
  # The Windows recipe (CMakePresets.json "windows"): Visual Studio's spelling of the same.
  target_compile_options(vistrel_common INTERFACE /W4 /permissive- /utf-8 /Zc:__cplusplus)
  if(VISTREL_WERROR)
    target_compile_options(vistrel_common INTERFACE /WX)
  endif()
else()
  target_compile_options(vistrel_common INTERFACE -Wall -Wextra -Wpedantic)
  if(VISTREL_WERROR)
    target_compile_options(vistrel_common INTERFACE -Werror)
  endif()
endif()
target_compile_definitions(vistrel_common INTERFACE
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
if(VISTREL_SANITIZE)
  target_compile_options(vistrel_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(vistrel_common INTERFACE -fsanitize=address,undefined)
endif()

# vistrel_add_gtest(name SOURCES ... LIBS ...): one test executable registered with CTest.
function(vistrel_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Vistrel::common GTest::gtest GTest::gtest_main ${ARG_LIBS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
