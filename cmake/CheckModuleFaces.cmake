# Refuses includes that reach past a module's public face. Every build runs it:
#   cmake -DROOT=<source tree> -P cmake/CheckModuleFaces.cmake
# A module is a folder with a CMakeLists.txt; it keeps its private headers in <module>/Internal/.
# Only the module's own files (its sources and its Tests/, not a sub-module's) may include them, and
# a public header of the module may not, since every includer of the public header would then reach
# the private one too.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "pass -DROOT=<source tree>")
endif()

file(GLOB_RECURSE sources RELATIVE ${ROOT}
     ${ROOT}/*.h ${ROOT}/*.hpp ${ROOT}/*.inl ${ROOT}/*.def ${ROOT}/*.cpp ${ROOT}/*.cc ${ROOT}/*.c)

# Build folders inside the tree (any top-level folder CMake configured) are not part of it.
file(GLOB topLevel RELATIVE ${ROOT} ${ROOT}/*)
set(buildFolders "")
foreach(entry ${topLevel})
  if(EXISTS ${ROOT}/${entry}/CMakeCache.txt)
    list(APPEND buildFolders "${entry}")
  endif()
endforeach()

set(violations "")
set(checked 0)
foreach(file ${sources})
  string(REGEX REPLACE "/.*$" "" top "${file}")
  if(top STREQUAL ".git" OR top IN_LIST buildFolders)
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*/Internal/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" header "${line}")
    string(REGEX REPLACE "/Internal/.*$" "" module "${header}")
    # The module a file belongs to: its deepest folder that holds a CMakeLists.txt.
    get_filename_component(owner "${file}" DIRECTORY)
    while(owner AND NOT EXISTS ${ROOT}/${owner}/CMakeLists.txt)
      get_filename_component(owner "${owner}" DIRECTORY)
    endwhile()
    if(NOT owner STREQUAL module)
      string(APPEND violations "  ${file}: includes ${header}, private to ${module}\n")
      continue()
    endif()
    # Inside the module: a header of its public face must not pull a private one along.
    string(LENGTH "${module}/" prefixLength)
    string(SUBSTRING "${file}" ${prefixLength} -1 inside)
    if(file MATCHES "\\.(h|hpp|inl|def)$" AND NOT inside MATCHES "(^|/)(Internal|Tests)/")
      string(APPEND violations "  ${file}: public header includes ${header}\n")
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "module faces: includes past a module's public face:\n${violations}")
endif()
message(STATUS "module faces: ${checked} files, no include past a module's public face")
