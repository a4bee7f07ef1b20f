# The class tables, the module required-component lists and the script class proxies: part of the
# runtime_scripting library, included by Runtime/Scripting/CMakeLists.txt after the library is
# defined. Their tests are one executable of their own: its test assembly registers stand-ins under
# the engine's module assembly names, which the bridge's tests define differently.
target_sources(runtime_scripting PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CoreModuleScriptingClasses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleRequiredComponents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleScriptingClasses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleScriptingInvokers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingClassTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Proxies/ScriptingProxies.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Proxies/ScriptingProxyRegistry.cpp)
target_link_libraries(runtime_scripting PUBLIC core_callbacks core_module_registry)

kovra_test(runtime_scripting_tables_tests
  SOURCES
    Tests/ClassTableTestScripts.cpp
    Tests/ClassTableTestMain.cpp
    Tests/ClassTableTests.cpp
    Tests/ClassTableInvokerTests.cpp
    Tests/ClassTableRequiredComponentTests.cpp
    Tests/ProxyTests.cpp
  DEPS runtime_scripting
  NO_THREAD_SANITIZER
)
