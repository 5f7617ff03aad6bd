# The OpenGL device on a real X window under its own Xvfb: the window grown while a frame is drawn. A build
# that leaves test_platform out has nothing to run; ./test.sh runs it in the sanitizer build's runs of the
# real window, where the device's memory is checked too.
if(TARGET test_platform)
  add_test(NAME e2e_gl_window COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_gl_window.sh $<TARGET_FILE:test_platform>)
  if(ZORUN_SANITIZE)
    set_tests_properties(e2e_gl_window PROPERTIES LABELS "e2e;sanitized" TIMEOUT 300)
  else()
    set_tests_properties(e2e_gl_window PROPERTIES LABELS e2e TIMEOUT 300)
  endif()
endif()
