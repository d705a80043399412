# It looks at pictures, text sizes or positions: run with the DejaVu fonts
# alone too (tools/test.sh).
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY LABELS fonts)
# The same checks at device pixel ratios 1.25, 1.5, 2, 2.5 and 3 (the test
# itself runs at 1), and at 1.5 reached through the screen's logical resolution (144 dpi,
# as a desktop sets for a high-density screen) instead of QT_SCALE_FACTOR.
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY LABELS slow)
foreach(_factor 1.25 1.5 2 2.5 3)
  string(REPLACE "." "" _suffix ${_factor})
  add_test(NAME ${VANTOR_TEST_TARGET}_Scale${_suffix}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-in-netns.sh $<TARGET_FILE:${VANTOR_TEST_TARGET}>)
  set_tests_properties(${VANTOR_TEST_TARGET}_Scale${_suffix} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=${_factor}" TIMEOUT 300 LABELS "end-to-end;slow"
    FAIL_REGULAR_EXPRESSION "SKIP   : ")
endforeach()
# The test environment sets QT_QPA_PLATFORM; the platform argument wins over it.
add_test(NAME ${VANTOR_TEST_TARGET}_Dpi144
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-in-netns.sh $<TARGET_FILE:${VANTOR_TEST_TARGET}>
    -platform offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/support/fixtures/offscreen-144dpi.json)
set_tests_properties(${VANTOR_TEST_TARGET}_Dpi144 PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 LABELS "end-to-end;slow" FAIL_REGULAR_EXPRESSION "SKIP   : ")
