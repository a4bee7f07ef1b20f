# Shows that the module-face check refuses what it must and lets the rest pass: builds a small tree
# under WORK with one allowed include of each kind and one of each refused kind, runs the check on
# it and compares its report.
#   cmake -DWORK=<scratch folder> -DCHECK=<path of CheckModuleFaces.cmake> -P <this file>
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
function(put path text)
  file(WRITE ${WORK}/${path} "${text}\n")
endfunction()

put(Engine/Alpha/CMakeLists.txt "")
put(Engine/Alpha/Internal/Layout.h "#pragma once")
put(Engine/Alpha/Alpha.cpp "#include \"Engine/Alpha/Internal/Layout.h\"")
put(Engine/Alpha/Tests/AlphaTests.cpp "#include \"Engine/Alpha/Internal/Layout.h\"")
put(Engine/Alpha/Leaky.h "#include \"Engine/Alpha/Internal/Layout.h\"")
put(Engine/Alpha/Sub/CMakeLists.txt "")
put(Engine/Alpha/Sub/Sub.cpp "#include \"Engine/Alpha/Internal/Layout.h\"")
put(Engine/Beta/CMakeLists.txt "")
put(Engine/Beta/Beta.cpp "  #  include <Engine/Alpha/Internal/Layout.h>")
put(build/CMakeCache.txt "")
put(build/Generated.cpp "#include \"Engine/Alpha/Internal/Layout.h\"")

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
set(expected
    "Engine/Alpha/Leaky.h: public header includes Engine/Alpha/Internal/Layout.h"
    "Engine/Alpha/Sub/Sub.cpp: includes Engine/Alpha/Internal/Layout.h, private to Engine/Alpha"
    "Engine/Beta/Beta.cpp: includes Engine/Alpha/Internal/Layout.h, private to Engine/Alpha")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with refused includes:\n${out}")
endif()
foreach(line ${expected})
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not report '${line}':\n${out}")
  endif()
endforeach()
foreach(allowed "Alpha.cpp:" "AlphaTests.cpp:" "Generated.cpp:")
  string(FIND "${out}" "${allowed}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check refused an allowed include (${allowed}):\n${out}")
  endif()
endforeach()
message(STATUS "module-face check: refuses the three bad includes, passes the allowed ones")
