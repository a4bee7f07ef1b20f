# Script assets and their shared method caches, script components and the animation binding of
# their enabled state: part of the runtime_scripting library, included by CMakeLists.txt after the
# library is defined. Their tests register their own stand-ins under the engine's module assembly
# names and the real ScriptBehaviour class, so they are an executable of their own.
target_sources(runtime_scripting PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ScriptAsset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptAsset_SerializationHooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptAssetCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptBehaviour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptBehaviour_Lifecycle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptBehaviour_Messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptBehaviour_Modules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptBehaviourPropertyBinding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptObjectHelpers_ScriptableObjects.cpp)
# The loading-thread form of the script-field object look-up asks the persistent manager.
target_link_libraries(runtime_scripting PUBLIC serialization_persistent)

if(KOVRA_BUILD_TESTS)
  add_library(runtime_scripting_behaviour_test_scripts OBJECT Tests/ScriptBehaviourTestScripts.cpp)
  target_compile_options(runtime_scripting_behaviour_test_scripts PRIVATE ${KOVRA_WARNINGS})
  target_link_libraries(runtime_scripting_behaviour_test_scripts
                        PUBLIC runtime_scripting_engine_standins GTest::gtest)
endif()

kovra_test(runtime_scripting_behaviour_tests
  SOURCES
    Tests/ScriptAssetCacheTests.cpp
    Tests/ScriptAssetTests.cpp
    Tests/ScriptBehaviourLifecycleTests.cpp
    Tests/ScriptBehaviourTests.cpp
    Tests/ScriptBehaviourLoadingTests.cpp
    Tests/ScriptableObjectCreationTests.cpp
  DEPS runtime_scripting serialized_file_writer runtime_scripting_behaviour_test_scripts runtime_scripting_engine_standins
  NO_THREAD_SANITIZER
)
