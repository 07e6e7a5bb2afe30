# Writes a C++ header holding the page scripts as text, run at build time:
#   cmake "-DSCRIPTS=<a.js;b.js;...>" -DOUTPUT=<header> -P EmbedPageScripts.cmake
# The files come as a list, not a folder to search, so that the command changes, and runs again,
# when a script is added or removed.
# Each file becomes vx::page_scripts::k<Name> ("key-bridge.js" gives kKeyBridge), and
# vx::page_scripts::kEmbedded lists them all with their file names, for the syntax test.
if(NOT OUTPUT)
  message(FATAL_ERROR "EmbedPageScripts: OUTPUT is required")
endif()
set(scripts ${SCRIPTS})

# Every byte is written as an escape, so no text of a script can end the literal early; a line
# of the header holds this many bytes.
set(bytes_per_line 32)
string(REPEAT "[0-9a-f][0-9a-f]" ${bytes_per_line} line_pattern)

set(constants "")
set(table "")
set(count 0)
list(SORT scripts)
foreach(script IN LISTS scripts)
  get_filename_component(file ${script} NAME)
  if(NOT file MATCHES "^[a-z][a-z0-9]*(-[a-z0-9]+)*\\.js$")
    message(FATAL_ERROR "EmbedPageScripts: ${file}: name a page script in lower case words "
                        "joined by hyphens, ending in .js")
  endif()
  string(REGEX REPLACE "\\.js$" "" stem ${file})
  string(REPLACE "-" ";" words ${stem})
  set(name "k")
  foreach(word IN LISTS words)
    string(SUBSTRING ${word} 0 1 first)
    string(SUBSTRING ${word} 1 -1 rest)
    string(TOUPPER ${first} first)
    string(APPEND name ${first}${rest})
  endforeach()

  file(READ ${script} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR length "${hex_length} / 2")
  string(REGEX REPLACE "(${line_pattern})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(REGEX REPLACE "\n$" "" escaped "${escaped}")
  string(REPLACE "\n" "\"\n    \"" escaped "${escaped}")

  string(APPEND constants "// ${file}\ninline constexpr std::string_view ${name}{\n    \"${escaped}\",\n    ${length}};\n\n")
  string(APPEND table "    EmbeddedPageScript{\"${file}\", ${name}},\n")
  math(EXPR count "${count} + 1")
endforeach()

set(header "// Written by cmake/EmbedPageScripts.cmake from the page scripts; do not edit.
#pragma once

#include <array>
#include <string_view>

namespace vx::page_scripts {

${constants}struct EmbeddedPageScript {
    std::string_view file;
    std::string_view source;
};

inline constexpr std::array<EmbeddedPageScript, ${count}> kEmbedded{{
${table}}};

}  // namespace vx::page_scripts
")

file(WRITE ${OUTPUT} "${header}")
