# The OpenGL device on a real X window under its own Xvfb: the window grown while a frame is drawn. A build
# that leaves test_platform out has nothing to run; ./test.sh runs it in the sanitizer build's runs of the
# real window, where the device's memory is checked too.
if(TARGET test_platform)
  # The window test plays another X client, resizing the window at the worst moment: it watches the
  # device's questions to the X server, the OpenGL driver's among them, so its watch must be the one the
  # driver (loaded later) finds.
  find_package(X11)
  if(X11_FOUND)
    target_link_libraries(test_platform PRIVATE X11::X11 ${CMAKE_DL_LIBS})
    target_compile_definitions(test_platform PRIVATE ZORUN_TEST_HAVE_X11=1)
    target_link_options(test_platform PRIVATE -Wl,--export-dynamic-symbol=XGetGeometry)
  endif()
  add_test(NAME e2e_gl_window COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_gl_window.sh $<TARGET_FILE:test_platform>)
  if(ZORUN_SANITIZE)
    set_tests_properties(e2e_gl_window PROPERTIES LABELS "e2e;sanitized" TIMEOUT 300)
  else()
    set_tests_properties(e2e_gl_window PROPERTIES LABELS e2e TIMEOUT 300)
  endif()
endif()
