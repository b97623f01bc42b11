# zb_embed_file(<target> <file> <namespace> <name>)
#
# Embeds <file> into <target> at build time: defines
#   const unsigned char <namespace>::<name>[]   (the bytes, then one extra 0)
#   const std::size_t <namespace>::<name>_size  (the byte count)
# Declare both yourself where they are used. The file is re-embedded
# whenever it changes.
include_guard(GLOBAL)

set(ZB_EMBED_SOURCE "${CMAKE_CURRENT_LIST_DIR}/embed.cpp")

if(NOT TARGET zb_embed)
  add_executable(zb_embed "${ZB_EMBED_SOURCE}")
  # The tool runs on the build machine; keep it free of sanitizer runtimes.
  target_compile_options(zb_embed PRIVATE -fno-sanitize=all)
  target_link_options(zb_embed PRIVATE -fno-sanitize=all)
endif()

function(zb_embed_file target file namespace name)
  get_filename_component(_abs "${file}" ABSOLUTE)
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${name}.cpp")
  add_custom_command(
    OUTPUT "${_out}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/embedded"
    COMMAND zb_embed "${_abs}" "${_out}" "${namespace}" "${name}"
    DEPENDS zb_embed "${_abs}"
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${_out}")
endfunction()
