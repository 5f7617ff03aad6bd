# End to end: the window menu clicked in the real program under Xvfb.
add_test(NAME e2e_menu COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_menu.sh $<TARGET_FILE:zorun>)
set_tests_properties(e2e_menu PROPERTIES LABELS e2e TIMEOUT 120)
