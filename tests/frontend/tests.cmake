# End to end: the index menu driven with real keys in the real program under Xvfb. On a loaded machine a
# fresh copy's first start, which builds the packs, takes a minute or more before the index menu.
add_test(NAME e2e_index COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_index.sh $<TARGET_FILE:zorun>)
set_tests_properties(e2e_index PROPERTIES LABELS e2e TIMEOUT 300)
add_test(NAME e2e_options COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_options.sh $<TARGET_FILE:zorun>)
set_tests_properties(e2e_options PROPERTIES LABELS e2e TIMEOUT 300)
add_test(NAME e2e_game_flow COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_game_flow.sh $<TARGET_FILE:zorun>)
set_tests_properties(e2e_game_flow PROPERTIES LABELS e2e TIMEOUT 360)
add_test(NAME e2e_window_switch COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_window_switch.sh $<TARGET_FILE:zorun>)
set_tests_properties(e2e_window_switch PROPERTIES LABELS e2e TIMEOUT 300)
# Esc and F4 are keys of the name while it is typed: they must not open the options and lose the score.
add_test(NAME e2e_hiscore_entry COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_hiscore_entry.sh $<TARGET_FILE:zorun>)
# On a loaded machine the developer kills of up to three games take minutes before a score is entered.
set_tests_properties(e2e_hiscore_entry PROPERTIES LABELS e2e TIMEOUT 480)
# A quit half way through a hiscore name keeps the score: the next start shows it.
add_test(NAME e2e_hiscore_quit COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_hiscore_quit.sh $<TARGET_FILE:zorun>)
set_tests_properties(e2e_hiscore_quit PROPERTIES LABELS e2e TIMEOUT 480)

# The rest only in a build that makes the frontend tests' program (ZORUN_TEST_FOLDERS).
if(NOT TARGET test_frontend)
  return()
endif()

# The music and loop tests make their own Ogg Vorbis and MP3 files.
pkg_check_modules(ZORUN_TEST_VORBIS REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
pkg_check_modules(ZORUN_TEST_LAME REQUIRED IMPORTED_TARGET lame)
target_sources(test_frontend PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../support/ogg_fixture.cpp)
target_link_libraries(test_frontend PRIVATE PkgConfig::ZORUN_TEST_VORBIS PkgConfig::ZORUN_TEST_LAME)

# End to end on the disk driver: the ambience and the player's own MP3 music are heard.
add_test(NAME music_disk_output COMMAND test_frontend --gtest_filter=Music_Disk_Output.*)
set_tests_properties(music_disk_output PROPERTIES
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
  ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=disk;SDL_DISKAUDIOFILE=${CMAKE_BINARY_DIR}/tests/music_disk_output.raw;ZORUN_DISK_AUDIO_CHECK=1;ZORUN_UNATTENDED=1"
  SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" LABELS e2e TIMEOUT 120)

# Under the sanitizers the disk run is part of every ./test.sh (label "sanitized"), which builds the frontend
# tests there only.
if(ZORUN_SANITIZE)
  set_tests_properties(music_disk_output PROPERTIES LABELS "e2e;sanitized")
endif()
