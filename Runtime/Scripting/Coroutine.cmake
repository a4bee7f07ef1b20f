# Coroutines of script components: part of the runtime_scripting library, included by CMakeLists.txt
# after the script components. Their tests build on the script component test assembly and add the
# engine's yield instructions, so they are an executable of their own; the tests of script messages
# and calls by name share it, since those start coroutines and reach SetupCoroutine too.
target_sources(runtime_scripting PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Coroutine.cpp)

kovra_test(runtime_scripting_coroutine_tests
  SOURCES
    Tests/CoroutineTestScripts.cpp
    Tests/CoroutineTests.cpp
    Tests/ScriptMessageTestScripts.cpp
    Tests/ScriptMessageTests.cpp
  DEPS runtime_scripting runtime_export runtime_scripting_behaviour_test_scripts runtime_scripting_engine_standins
  NO_THREAD_SANITIZER
)
