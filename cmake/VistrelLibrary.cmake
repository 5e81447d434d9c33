# vistrel_add_library(name SOURCES ...): the static library vistrel_<name> and its alias
# Vistrel::<name>. Includes are rooted at src/, so a reader sees which folder a header lives in
# ("json/JsonValue.h"); an installed library finds the same headers under include/vistrel/.
function(vistrel_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(vistrel_${name} STATIC ${ARG_SOURCES})
  add_library(Vistrel::${name} ALIAS vistrel_${name})
  set_target_properties(vistrel_${name} PROPERTIES EXPORT_NAME ${name})
  target_include_directories(vistrel_${name} PUBLIC $<BUILD_INTERFACE:${VISTREL_SOURCE_ROOT}>)
endfunction()
