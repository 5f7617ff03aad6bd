# The model contact sheet through the game's renderer, for people to look at: not a unit test.
#   ctest --test-dir build/<preset> -L sheet   ->  build/<preset>/contact_sheet_models_rendered.png
if(TARGET zorun_contact_sheet AND TARGET zorun_data)
  add_test(NAME contact_sheet_models_rendered
           COMMAND $<TARGET_FILE:zorun_contact_sheet> ${ZORUN_GAME_DIR}
                   ${CMAKE_BINARY_DIR}/contact_sheet_models_rendered.png)
  set_tests_properties(contact_sheet_models_rendered PROPERTIES LABELS sheet TIMEOUT 300
                       ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ZORUN_UNATTENDED=1")
endif()

# Every level flown, ten views each, with the figures a player would judge it by:
#   ctest --test-dir build/<preset> -L sheet  ->  build/<preset>/contact_sheet_levels.png and levels_report.txt
if(TARGET zorun_level_sheet AND TARGET zorun_data)
  add_test(NAME contact_sheet_levels
           COMMAND $<TARGET_FILE:zorun_level_sheet> ${CMAKE_SOURCE_DIR}/data/levels ${ZORUN_GAME_DIR}
                   ${CMAKE_BINARY_DIR}/contact_sheet_levels.png ${CMAKE_BINARY_DIR}/levels_report.txt)
  set_tests_properties(contact_sheet_levels PROPERTIES LABELS sheet TIMEOUT 600
                       ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ZORUN_UNATTENDED=1")
endif()
