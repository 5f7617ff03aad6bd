# libFuzzer targets for the file loaders (settings, hiscores, language texts). They need clang;
# tests/fuzz/run.sh configures such a build and runs each for a few seconds.
option(ZORUN_FUZZ "Build the libFuzzer targets (clang only)" OFF)
set(ZORUN_FUZZ_SECONDS 10 CACHE STRING "Seconds each fuzz test runs")
if(ZORUN_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  file(GLOB ZORUN_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fuzz_*.cpp)
  foreach(src IN LISTS ZORUN_FUZZ_SOURCES)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    target_compile_options(${name} PRIVATE ${ZORUN_WARNINGS} -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(${name} PRIVATE zorun_game)
    add_test(NAME ${name} COMMAND ${name} -max_total_time=${ZORUN_FUZZ_SECONDS} -rss_limit_mb=4096)
    set_tests_properties(${name} PROPERTIES LABELS fuzz ENVIRONMENT "${ZORUN_TEST_ENV}"
                                            TIMEOUT 600)
  endforeach()
endif()
