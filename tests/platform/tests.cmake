# The OpenGL device on a real X window under its own Xvfb: the window grown while a frame is drawn.
add_test(NAME e2e_gl_window COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_gl_window.sh $<TARGET_FILE:test_platform>)
set_tests_properties(e2e_gl_window PROPERTIES LABELS e2e TIMEOUT 300)
