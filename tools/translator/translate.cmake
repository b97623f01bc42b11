# zb_translate_romset(<target> SET <zip-or-folder> NAME <ident> [MANIFEST <file>]
#                     [ENTRYLOGS <file>...] [DEPENDS <targets>...] [LOCAL])
# Translates the program ROM of a set at build time into the static library
# <target> and registers its table, so that everything linking `translated`
# finds it through translated_select (LOCAL: not registered; a test links the
# library and uses zb_table_<ident> itself). Nothing generated is kept in the
# source tree.
function(zb_translate_romset target)
  cmake_parse_arguments(ZT "LOCAL" "SET;NAME;MANIFEST" "ENTRYLOGS;DEPENDS" ${ARGN})
  if(NOT ZT_SET OR NOT ZT_NAME)
    message(FATAL_ERROR "zb_translate_romset: SET and NAME are required")
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_src")
  set(args --set "${ZT_SET}" --out "${out}" --name "${ZT_NAME}")
  set(deps zb_translate ${ZT_DEPENDS})
  if(ZT_MANIFEST)
    list(APPEND args --manifest "${ZT_MANIFEST}")
    list(APPEND deps "${ZT_MANIFEST}")
  endif()
  foreach(log ${ZT_ENTRYLOGS})
    list(APPEND args --entrylog "${log}")
    list(APPEND deps "${log}")
  endforeach()
  # The page sources are known only after translating, so the library is
  # built from a fixed number of units that include them, written with the
  # pages (beside the output folder, whose *.cpp are the translation alone).
  set(groups "")
  foreach(k RANGE 0 5)
    list(APPEND groups "${out}_groups/group_${k}.cpp")
  endforeach()
  add_custom_command(
    OUTPUT ${groups} "${out}/stats.json"
    COMMAND zb_translate ${args}
    COMMAND "${CMAKE_COMMAND}" -DDIR=${out} -DGROUPS=6 -P "${ZB_TRANSLATE_CMAKE_DIR}/collect.cmake"
    DEPENDS ${deps} "${ZB_TRANSLATE_CMAKE_DIR}/collect.cmake"
    COMMENT "Translating the program ROM of ${ZT_SET} (${ZT_NAME})"
    VERBATIM)
  add_library(${target} STATIC ${groups})
  target_link_libraries(${target} PUBLIC m68k core)
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/translated" "${CMAKE_SOURCE_DIR}/core")
  # Generated code is plain and large: no warnings, no sanitizers needed.
  target_compile_options(${target} PRIVATE -w)
  if(NOT ZT_LOCAL)
    set_property(TARGET translated APPEND PROPERTY ZB_TABLES "${ZT_NAME}")
    target_link_libraries(translated PUBLIC ${target})
  endif()
endfunction()
set(ZB_TRANSLATE_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}" CACHE INTERNAL "")
