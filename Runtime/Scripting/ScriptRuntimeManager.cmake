# The scripting manager and the script runtime manager (common classes, attribute caches, assembly
# list, native-type class tables), runtime start and shutdown, the text asset, component search, the
# script object helpers and the loading layer's script hooks: part of the runtime_scripting library,
# included by CMakeLists.txt after the library is defined. Their tests register stand-ins under the engine's module assembly names of
# their own, so they are executables of their own; the start test shuts the runtime down and runs
# alone in its executable.
target_sources(runtime_scripting PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommonScriptingClasses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComponentSearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManagedAttributeManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptObjectHelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptObjectHelpers_Types.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptRuntime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptRuntimeManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingResourcesHooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextAsset.cpp)
# Loading sits below scripting and reaches script code only through the hooks installed here.
target_link_libraries(runtime_scripting PUBLIC serialization runtime_resources)

# Test assemblies shared by several test executables are compiled once, as object libraries (see
# runtime_scripting_test_main). An object library's objects reach only the targets that name it, so
# each executable names the stand-ins as well.
if(KOVRA_BUILD_TESTS)
  add_library(runtime_scripting_engine_standins OBJECT Tests/EngineStandIns.cpp)
  target_compile_options(runtime_scripting_engine_standins PRIVATE ${KOVRA_WARNINGS})
  target_link_libraries(runtime_scripting_engine_standins PUBLIC runtime_scripting)
  add_library(runtime_scripting_value_wrapper_standins OBJECT Tests/EngineValueWrapperStandIns.cpp)
  target_compile_options(runtime_scripting_value_wrapper_standins PRIVATE ${KOVRA_WARNINGS})
  target_link_libraries(runtime_scripting_value_wrapper_standins PUBLIC runtime_scripting core_curves)
  add_library(runtime_scripting_manager_test_scripts OBJECT Tests/ManagerTestScripts.cpp)
  target_compile_options(runtime_scripting_manager_test_scripts PRIVATE ${KOVRA_WARNINGS})
  target_link_libraries(runtime_scripting_manager_test_scripts PUBLIC runtime_scripting_engine_standins)
endif()

kovra_test(runtime_scripting_manager_tests
  SOURCES
    Tests/TextAssetTests.cpp
    Tests/ScriptingManagerTests.cpp
    Tests/ScriptRuntimeManagerTests.cpp
    Tests/ComponentSearchTests.cpp
    Tests/ScriptObjectHelpersTests.cpp
  DEPS runtime_scripting runtime_scripting_manager_test_scripts runtime_scripting_engine_standins runtime_scripting_test_main
  NO_THREAD_SANITIZER
)

kovra_test(runtime_scripting_start_tests
  SOURCES
    Tests/ScriptRuntimeStartTests.cpp
  DEPS runtime_scripting runtime_export runtime_scripting_manager_test_scripts runtime_scripting_engine_standins
  NO_THREAD_SANITIZER
)
