# The built player on the sample data: 120 frames on a 1/60 s virtual clock, from loose files and
# from the data archive, end with exit code 0 and a summary; a missing data folder and an unknown
# switch stop start-up with a message and a non-zero code; SIGTERM mid-run quits cleanly; the start-up
# finds the required core script classes.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(ENV{XDG_CONFIG_HOME} ${WORK}/config)
set(ENV{XDG_DATA_HOME} ${WORK}/share)
set(ENV{XDG_CACHE_HOME} ${WORK}/cache)

function(expect_run name expected_code pattern)
  execute_process(COMMAND ${PLAYER} ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 60)
  if(NOT code STREQUAL "${expected_code}")
    message(FATAL_ERROR "${name}: exit code '${code}', expected ${expected_code}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  if(NOT "${out}${err}" MATCHES "${pattern}")
    message(FATAL_ERROR "${name}: output does not match '${pattern}'\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  message(STATUS "${name}: ok")
  set(last_out "${out}" PARENT_SCOPE)
  set(last_log "${out}${err}" PARENT_SCOPE)
endfunction()

# The start-up check: the script runtime manager of the data opens the engine's umbrella assembly and
# the core module and builds the class tables; a required entry of the core module's table (looked
# up in the core module, or in the umbrella, which forwards to it) that is not found is logged as
# "Unable to find type [...]Class" or "Unable to find method M in [...]Class" and fails the test,
# unless its class is one of the expected misses below: classes whose script side is not in the tree
# yet. Each entry: a regular expression over "Namespace.Class" (nested classes "Outer/Inner"), then
# "=" and the reason. When a class lands, its entry goes.
set(expected_core_misses
  "KovraEngine\\.(AsyncOperation|ResourceRequest)=resource requests: Resources is not written yet"
  "KovraEngine\\.(Camera|CullingGroup|Display|ReflectionProbe|LowerResBlitTexture|ComputeShader|Gradient|Mesh|MeshFilter|MeshRenderer)=rendering-facing script API: waits for its engine side"
  "KovraEngine\\.(Experimental\\.Rendering|U2D|Experimental\\.U2D)\\.[A-Za-z]+=rendering and sprite script API: waits for its engine side"
  "KovraEngine\\.(Experimental\\.)?Playables\\.[A-Za-z]+=playables script API: waits for its engine side"
  "Kovra\\.Collections\\.(LowLevel\\.Unsafe\\.)?[A-Za-z]+=job-system container attributes: no script API of them yet"
  "KovraEngine\\.Experimental\\.(PlayerLoop\\.[A-Za-z0-9/]+|LowLevel\\.PlayerLoopSystemInternal)=player-loop script API: not built yet"
  "KovraEngine\\.(SerializeField|SerializePrivateVariables|PreferBinarySerialization|Serialization\\.FormerlySerializedAsAttribute|ISerializationCallbackReceiver)=serialization attributes and callbacks: no script side yet"
  "KovraEngine\\.(PreloadData|SetupCoroutine|AssemblyIsEditorAssembly)=not in the script API built so far")

function(check_core_classes_found name log)
  if(NOT log MATCHES "script assemblies opened: KovraEngine\\.dll, KovraEngine\\.CoreModule\\.dll, KovraEngine\\.AssetBundleModule\\.dll\n")
    message(FATAL_ERROR "${name}: the script runtime manager did not open the umbrella, core and asset-bundle assemblies\n${log}")
  endif()
  string(REGEX MATCHALL "Unable to find (type|method [A-Za-z_0-9]+ in) \\[KovraEngine(\\.CoreModule|\\.AssetBundleModule)?\\.dll\\][^\n]+" misses "${log}")
  set(unexpected "")
  foreach(miss ${misses})
    string(REGEX REPLACE "^.*\\.dll\\]" "" class "${miss}")
    set(expected FALSE)
    foreach(entry ${expected_core_misses})
      string(REGEX REPLACE "=.*$" "" pattern "${entry}")
      if(class MATCHES "^(${pattern})$")
        set(expected TRUE)
      endif()
    endforeach()
    if(NOT expected)
      string(APPEND unexpected "  ${miss}\n")
    endif()
  endforeach()
  if(NOT unexpected STREQUAL "")
    message(FATAL_ERROR "${name}: the start-up did not find required core classes:\n${unexpected}")
  endif()
  # An expected miss whose class is found now is a stale entry: worth removing, not a failure.
  foreach(entry ${expected_core_misses})
    string(REGEX REPLACE "=.*$" "" pattern "${entry}")
    if(NOT log MATCHES "\\.dll\\](${pattern})\n")
      message(WARNING "${name}: the expected core miss '${pattern}' is not missed any more: drop it from the table")
    endif()
  endforeach()
  message(STATUS "${name}: required core classes found")
endfunction()

foreach(data ${DATA} ${ARCHIVE_DATA})
  # The shutdown destroys the scene, the managers and the loaded assets before the process ends.
  expect_run("120 frames on ${data}" 0
             "shutdown: 0 objects left \\(0 game objects, 0 managers\\)\n.*summary: 120 frames, 1\\.9[0-9] s game time, [0-9.]+ s real time, mean frame time [0-9.]+ ms, quit, exit code 0"
             -data-folder ${data} -frames 120 -fixed-step 0.0166666666666667)
  # One line per second of game time, with the objects of the loaded scene.
  string(REGEX MATCHALL "frame +[0-9]+  game time +[0-9.]+ s  frame time +[0-9.]+ ms  objects [0-9]+" lines "${last_out}")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one per-second line, got ${count}:\n${last_out}")
  endif()
  check_core_classes_found("${data}" "${last_log}")
endforeach()

expect_run("missing data folder" 1 "the data folder '/nonexistent/Data' does not exist"
           -data-folder /nonexistent/Data -frames 10)
expect_run("unknown switch" 2 "unknown switch '-warp-speed'" -data-folder ${DATA} -warp-speed)
expect_run("bad frame count" 2 "-frames needs a whole number, got 'many'" -data-folder ${DATA} -frames many)
expect_run("bad input script line" 2 "unknown event kind 'jump'" -data-folder ${DATA} -input "3 jump")
expect_run("unknown key name" 2 "unknown key name 'warp drive'" -data-folder ${DATA} -input "3 key warp drive down")
# Scripted keys and touches reach the input manager and move its axes: the right arrow held for half
# a second pushes "Horizontal" to its end; a touch holds mouse button 0 (and so "Fire1") while it lasts
# (5 frames: it is published as ended in the sixth), then the left control key holds it for 2 frames.
file(WRITE ${WORK}/input.txt "# keys and a touch\n10 key right down\n40 key right up\n50 touch 1 began 100 200\n"
     "52 touch 1 moved 110 190\n55 touch 1 ended 110 190\n60 key left ctrl down\n62 key 306 up\n")
expect_run("scripted input" 0
           "input: Horizontal axis peak 1\\.00, Fire1 held 7 frames, touches in 6 frames\nsummary: 90 frames"
           -data-folder ${DATA} -frames 90 -fixed-step 0.0166666666666667 -input-script ${WORK}/input.txt)
# A touch still down when the application goes to the background never sends its end: the player
# drops it on resuming (held from tick 5, published up to the repaint before the pause at 10; it
# would stay held to the last frame otherwise).
expect_run("touch dropped over a pause" 0 "input: Horizontal axis peak 0\\.00, Fire1 held 6 frames, touches in 6 frames"
           -data-folder ${DATA} -frames 30 -fixed-step 0.0166666666666667 -input "5 touch 1 began 10 10"
           -input "10 resign-active" -input "12 become-active")
expect_run("no input" 0 "input: Horizontal axis peak 0\\.00, Fire1 held 0 frames, touches in 0 frames"
           -data-folder ${ARCHIVE_DATA} -frames 20 -fixed-step 0.0166666666666667)
# A data folder without the global managers: start-up stops with the engine's line.
file(MAKE_DIRECTORY ${WORK}/empty)
expect_run("no global managers" 1 "engine intialization failed" -data-folder ${WORK}/empty -frames 10)
# A scripted terminate mid-run quits through the engine shutdown.
expect_run("scripted terminate" 0 "shutdown: 0 objects left \\(0 game objects, 0 managers\\)\n.*summary: 30 frames, .*, quit, exit code 0"
           -data-folder ${DATA} -frames 0 -fixed-step 0.0166666666666667 -input "30 terminate")

# SIGTERM while running in real time: a clean quit with 128 + 15 and the summary.
execute_process(COMMAND sh -c "\"${PLAYER}\" -data-folder \"${DATA}\" -frames 0 -fixed-step 0 > \"${WORK}/sig.out\" 2>&1 & pid=$!; sleep 1; kill -TERM $pid; wait $pid; echo \"code $?\" >> \"${WORK}/sig.out\""
                TIMEOUT 30)
file(READ ${WORK}/sig.out sig)
if(NOT sig MATCHES "stopped by SIGTERM, exit code 143" OR NOT sig MATCHES "code 143"
   OR NOT sig MATCHES "shutdown: 0 objects left \\(0 game objects, 0 managers\\)")
  message(FATAL_ERROR "SIGTERM: no clean quit\n${sig}")
endif()
message(STATUS "SIGTERM: ok")
