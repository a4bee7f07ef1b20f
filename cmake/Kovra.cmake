# Shared build rules for the Kovra tree.

set(KOVRA_WARNINGS -Wall -Wextra)

if(KOVRA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(KOVRA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT KOVRA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KOVRA_SANITIZE must be '', 'address' or 'thread'")
endif()

# A fuzz build instruments every library, not only the fuzz targets: the fuzzer needs the readers'
# coverage to find its way in, and their memory errors must be caught where they happen.
if(KOVRA_BUILD_FUZZ)
  if(KOVRA_SANITIZE STREQUAL "thread")
    message(FATAL_ERROR "fuzz targets are built with address and undefined-behaviour sanitizers, not thread")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds every immediate sub-folder of the current folder that holds a CMakeLists.txt, in name
# order, so a new module needs no edit of its parent.
function(kovra_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# kovra_library(<name> [STATIC|INTERFACE] SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(kovra_library name)
  cmake_parse_arguments(ARG "INTERFACE" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_INTERFACE)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KOVRA_WARNINGS})
  kovra_unity_build(${name} 8)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/Internal)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Internal)
  endif()
endfunction()

option(KOVRA_UNITY_BUILD "Compile each library's and test executable's sources in batches (unity build)" ON)

# Clean CI builds spend most of their time parsing the same headers again for every small source
# file: with unity builds the files of one target compile in batches (every module is written to
# compile concatenated). With the shared precompiled test header, a clean two-core build and test
# of the tree took 232 s instead of 526 s one file at a time (both measured side by side on one
# busy machine). OFF builds every file on its own, which shows a missing include that a batch
# would hide.
# In a batch every source is an included file, so g++ takes a test fixture in an anonymous
# namespace for one declared in a header and warns about its linkage; the warning means nothing
# for sources that are translation units of their own.
function(kovra_unity_build name batchSize)
  if(KOVRA_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batchSize})
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# One precompiled test-framework header serves every test executable: built per executable it
# cost more than it saved, the header with its debug information being larger than most tests.
function(kovra_test_build_speed name)
  if(NOT TARGET kovra_test_pch)
    file(WRITE ${PROJECT_BINARY_DIR}/kovra_test_pch.cpp "// Owns the shared precompiled header.\n")
    add_library(kovra_test_pch OBJECT ${PROJECT_BINARY_DIR}/kovra_test_pch.cpp)
    target_compile_options(kovra_test_pch PRIVATE ${KOVRA_WARNINGS})
    target_link_libraries(kovra_test_pch PRIVATE GTest::gtest)
    target_precompile_headers(kovra_test_pch PRIVATE <gtest/gtest.h>)
  endif()
  target_precompile_headers(${name} REUSE_FROM kovra_test_pch)
  kovra_unity_build(${name} 6)
endfunction()

# kovra_test(<name> SOURCES ... DEPS ... [NO_THREAD_SANITIZER]): one GoogleTest executable,
# registered with ctest as one test. Group a module's tests into a few executables, not one per
# file. NO_THREAD_SANITIZER leaves the executable out of a ThreadSanitizer build, for code that
# cannot run under it (the script runtime's collector stops threads with signals).
function(kovra_test name)
  if(NOT KOVRA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "NO_THREAD_SANITIZER" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(ARG_NO_THREAD_SANITIZER AND KOVRA_SANITIZE STREQUAL "thread")
    message(STATUS "${name}: left out of the ThreadSanitizer build")
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KOVRA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  kovra_test_build_speed(${name})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/Internal)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Internal)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# kovra_bench(<name> SOURCES ... DEPS ...): a Google Benchmark program, built but not run by ctest.
function(kovra_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KOVRA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# kovra_fuzz(<name> SOURCES ... DEPS ...): a libFuzzer target (clang, KOVRA_BUILD_FUZZ=ON only).
function(kovra_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY KOVRA_FUZZ_TARGETS ${name})
endfunction()
