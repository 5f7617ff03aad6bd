# Only in a build that makes the sound tests' program (ZORUN_TEST_FOLDERS).
if(NOT TARGET test_sound)
  return()
endif()

# The sound tests make their own Ogg Vorbis fixtures (tests/support/ogg_fixture.cpp, shared with the music's).
pkg_check_modules(ZORUN_TEST_VORBIS REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
target_sources(test_sound PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../support/ogg_fixture.cpp)
target_link_libraries(test_sound PRIVATE PkgConfig::ZORUN_TEST_VORBIS)

# End to end on SDL's disk audio driver: what the mixer writes is checked for sound, fades and pauses.
add_test(NAME sound_disk_output COMMAND test_sound --gtest_filter=Sound_Disk_Output.*)
set_tests_properties(sound_disk_output PROPERTIES
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
  ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=disk;SDL_DISKAUDIOFILE=${CMAKE_BINARY_DIR}/tests/sound_disk_output.raw;ZORUN_DISK_AUDIO_CHECK=1;ZORUN_UNATTENDED=1"
  SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" LABELS e2e TIMEOUT 120)

# Under the sanitizers the disk run is part of every ./test.sh (label "sanitized"), which builds the sound
# tests there only.
if(ZORUN_SANITIZE)
  set_tests_properties(sound_disk_output PROPERTIES LABELS "e2e;sanitized")
endif()
