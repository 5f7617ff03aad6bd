# libFuzzer targets for the file loaders. They need clang; tests/fuzz/run.sh configures such a build and
# runs each for a few seconds on its corpus (tests/fuzz/corpus/<target>: seeds from the generated data
# and every input that once failed). The sanitizer build replays each corpus through the target once,
# without libFuzzer, as a unit test: the faults those inputs once caused show there, under the checks,
# and a release replay would only repeat it without them.
option(ZORUN_FUZZ "Build the libFuzzer targets (clang only)" OFF)
set(ZORUN_FUZZ_SECONDS 10 CACHE STRING "Seconds each fuzz test runs")
file(GLOB ZORUN_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fuzz_*.cpp)
foreach(src IN LISTS ZORUN_FUZZ_SOURCES)
  get_filename_component(name ${src} NAME_WE)
  set(corpus ${CMAKE_CURRENT_LIST_DIR}/corpus/${name})
  if(ZORUN_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${name} ${src})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    target_compile_options(${name} PRIVATE ${ZORUN_WARNINGS} -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..)
    target_link_libraries(${name} PRIVATE zorun_game)
    # New inputs go to a folder of the build; the tree's corpus is only read.
    set(work ${CMAKE_BINARY_DIR}/fuzz/corpus_${name})
    file(MAKE_DIRECTORY ${work})
    set(seeds)
    if(EXISTS ${corpus})
      set(seeds ${corpus})
    endif()
    # A single allocation past 512 MiB is a fault: no file the game reads may cost that much.
    add_test(NAME ${name} COMMAND ${name} -max_total_time=${ZORUN_FUZZ_SECONDS} -rss_limit_mb=2048
                                  -malloc_limit_mb=512 -timeout=20 -print_final_stats=1 ${work} ${seeds})
    set_tests_properties(${name} PROPERTIES LABELS fuzz ENVIRONMENT "${ZORUN_TEST_ENV}"
                                            TIMEOUT 7200)
  elseif(EXISTS ${corpus} AND NOT ZORUN_FUZZ AND ZORUN_SANITIZE)
    # The replay driver is the same for every target: built once.
    if(NOT TARGET zorun_fuzz_replay_main)
      add_library(zorun_fuzz_replay_main OBJECT ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
      target_compile_options(zorun_fuzz_replay_main PRIVATE ${ZORUN_WARNINGS})
    endif()
    add_executable(replay_${name} ${src} $<TARGET_OBJECTS:zorun_fuzz_replay_main>)
    set_target_properties(replay_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_options(replay_${name} PRIVATE ${ZORUN_WARNINGS})
    target_include_directories(replay_${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..)
    target_link_libraries(replay_${name} PRIVATE zorun_game)
    add_test(NAME Fuzz_Replay.${name} COMMAND replay_${name} ${corpus})
    set_tests_properties(Fuzz_Replay.${name} PROPERTIES LABELS unit ENVIRONMENT "${ZORUN_TEST_ENV}" TIMEOUT 120)
  endif()
endforeach()
