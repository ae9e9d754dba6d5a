# korva_embed_screens(<target> <function-name> <screen files...>)
#
# Embeds screen files in <target> as a function
#   std::vector<std::pair<std::string_view, std::string_view>> korva::screens::<function-name>()
# that returns (file name, contents) for each file, in the order given. The source is
# generated at build time by this same file run as a cmake -P script, so editing a screen
# file rebuilds the program. Contents are emitted as byte arrays: no quoting of the files'
# text can go wrong, whatever they hold.

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: KORVA_EMBED_OUTPUT, KORVA_EMBED_FUNCTION and KORVA_EMBED_FILES
  # ('|'-separated absolute paths) are passed with -D.
  string(REPLACE "|" ";" files "${KORVA_EMBED_FILES}")
  set(body "// Generated from screen files by korva_embed_screens; do not edit.\n")
  string(APPEND body "#include <string_view>\n#include <utility>\n#include <vector>\n\n")
  string(APPEND body "namespace korva::screens {\nnamespace {\n\n")
  set(entries "")
  set(index 0)
  foreach(file IN LISTS files)
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    # Sixteen bytes to a line keeps the generated source readable.
    set(bytes "")
    set(offset 0)
    while(offset LESS hex_length)
      string(SUBSTRING "${hex}" ${offset} 32 line)
      string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," line "${line}")
      string(APPEND bytes "${line}\n    ")
      math(EXPR offset "${offset} + 32")
    endwhile()
    get_filename_component(base "${file}" NAME)
    string(REPLACE "\\" "\\\\" base "${base}")
    string(REPLACE "\"" "\\\"" base "${base}")
    # One extra NUL so that an empty file still makes a valid array.
    string(APPEND body "const char file_${index}[] = {\n    ${bytes}'\\0'};\n\n")
    string(APPEND entries "        {\"${base}\", std::string_view(file_${index}, ${size})},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  string(APPEND body "}  // namespace\n\n")
  string(APPEND body
    "std::vector<std::pair<std::string_view, std::string_view>> ${KORVA_EMBED_FUNCTION}() {\n"
    "    return {\n${entries}    };\n}\n\n}  // namespace korva::screens\n")
  file(WRITE "${KORVA_EMBED_OUTPUT}" "${body}")
  return()
endif()

set(KORVA_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_FILE}" CACHE INTERNAL "")

function(korva_embed_screens target name)
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "korva_embed_screens: '${name}' is not a C++ function name")
  endif()
  set(files "")
  foreach(file IN LISTS ARGN)
    get_filename_component(absolute "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND files "${absolute}")
  endforeach()
  list(JOIN files "|" joined)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DKORVA_EMBED_OUTPUT=${output}"
            "-DKORVA_EMBED_FUNCTION=${name}" "-DKORVA_EMBED_FILES=${joined}"
            -P "${KORVA_EMBED_SCRIPT}"
    DEPENDS ${files} "${KORVA_EMBED_SCRIPT}"
    COMMENT "Embedding screens for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
