# Writes the build's manifest beside the program: the SHA-256 of the program
# file, of the window module and of the embedded interface, which
# `kvarta --verify` compares with what is installed. The manifest is a file
# of its own because no file can hold its own checksum.
#
#   cmake -DEXE=… -DMODULE=… -DUI_DIR=… -DOUT=… -P write_manifest.cmake
#
# Lines: "kvarta-manifest 1", then "program <sha256> <file>", "window
# <sha256> <file>" and "interface <sha256>".
#
# The interface's checksum is taken over its files in path order (byte
# order, as the program holds them): for each, its relative path, a line
# feed, the SHA-256 of its bytes in hexadecimal and a line feed.
foreach(var EXE MODULE UI_DIR OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "write_manifest: ${var} not given")
  endif()
endforeach()

file(SHA256 "${EXE}" exe_sha)
file(SHA256 "${MODULE}" module_sha)

set(listing "")
if(IS_DIRECTORY "${UI_DIR}")
  file(GLOB_RECURSE ui_files LIST_DIRECTORIES false RELATIVE "${UI_DIR}" "${UI_DIR}/*")
  list(SORT ui_files COMPARE STRING CASE SENSITIVE)
  foreach(f IN LISTS ui_files)
    file(SHA256 "${UI_DIR}/${f}" f_sha)
    string(APPEND listing "${f}\n${f_sha}\n")
  endforeach()
endif()
string(SHA256 ui_sha "${listing}")

get_filename_component(exe_name "${EXE}" NAME)
get_filename_component(module_name "${MODULE}" NAME)
file(WRITE "${OUT}.tmp"
  "kvarta-manifest 1\n"
  "program ${exe_sha} ${exe_name}\n"
  "window ${module_sha} ${module_name}\n"
  "interface ${ui_sha}\n")
file(RENAME "${OUT}.tmp" "${OUT}")
