# End to end: the index menu driven with real keys in the real program under Xvfb.
add_test(NAME e2e_index COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_index.sh $<TARGET_FILE:zorun>)
set_tests_properties(e2e_index PROPERTIES LABELS e2e TIMEOUT 120 RUN_SERIAL TRUE)
# The hiscore table, about and credits screens opened from the menu in the real program.
add_test(NAME e2e_hiscores COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_hiscores.sh $<TARGET_FILE:zorun>)
set_tests_properties(e2e_hiscores PROPERTIES LABELS e2e TIMEOUT 150 RUN_SERIAL TRUE)
