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
