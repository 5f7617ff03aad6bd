# End to end: the window menu clicked in the real program under Xvfb.
add_test(NAME e2e_menu COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_menu.sh $<TARGET_FILE:zorun>)
set_tests_properties(e2e_menu PROPERTIES LABELS e2e TIMEOUT 300)
# End to end: the display-settings dialog opened, confirmed and cancelled, the device rebuilt each time.
add_test(NAME e2e_display_settings COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_display_settings.sh $<TARGET_FILE:zorun>)
set_tests_properties(e2e_display_settings PROPERTIES LABELS e2e TIMEOUT 360)
# Every command and dialog of the window menu and every option page, toured through the real window: about
# five minutes on a quiet machine, one key or click at a time, and four or five times that on a loaded one.
add_test(NAME e2e_menu_tour COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_menu_tour.sh $<TARGET_FILE:zorun>)
set_tests_properties(e2e_menu_tour PROPERTIES LABELS e2e TIMEOUT 1800)
# End to end: the game installed read-only and run by an ordinary user keeps its files in that user's data
# folder, and with no folder to write in plays on saving nothing.
add_test(NAME e2e_readonly_folder COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_readonly_folder.sh $<TARGET_FILE:zorun>)
set_tests_properties(e2e_readonly_folder PROPERTIES LABELS e2e TIMEOUT 600)
