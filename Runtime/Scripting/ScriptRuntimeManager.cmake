# The scripting manager and the script runtime manager (common classes, attribute caches, assembly
# list, native-type class tables), runtime start and shutdown, the text asset, component search and
# the script object helpers: part of the runtime_scripting library, included by CMakeLists.txt after
# the library is defined. Their tests register stand-ins under the engine's module assembly names of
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
  ${CMAKE_CURRENT_LIST_DIR}/TextAsset.cpp)
target_link_libraries(runtime_scripting PUBLIC serialization)

kovra_test(runtime_scripting_manager_tests
  SOURCES
    Tests/ManagerTestScripts.cpp
    Tests/ScriptingTestMain.cpp
    Tests/TextAssetTests.cpp
    Tests/ScriptingManagerTests.cpp
    Tests/ScriptRuntimeManagerTests.cpp
    Tests/ComponentSearchTests.cpp
    Tests/ScriptObjectHelpersTests.cpp
  DEPS runtime_scripting
  NO_THREAD_SANITIZER
)

kovra_test(runtime_scripting_start_tests
  SOURCES
    Tests/ManagerTestScripts.cpp
    Tests/ScriptRuntimeStartTests.cpp
  DEPS runtime_scripting runtime_export
  NO_THREAD_SANITIZER
)
