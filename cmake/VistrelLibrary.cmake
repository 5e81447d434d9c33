# vistrel_add_library(name SOURCES ...): the static library vistrel_<name> and its alias
# Vistrel::<name>. Includes are rooted at src/, so a reader sees which folder a header lives in
# ("json/JsonValue.h").
function(vistrel_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(vistrel_${name} STATIC ${ARG_SOURCES})
  add_library(Vistrel::${name} ALIAS vistrel_${name})
  target_include_directories(vistrel_${name} PUBLIC ${VISTREL_SOURCE_ROOT})
endfunction()
