# It looks at pictures, text sizes or positions: run with the DejaVu fonts
# alone too (tools/test.sh).
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY LABELS fonts)
# The same pictures at a device pixel ratio of 2.
add_test(NAME ${VANTOR_TEST_TARGET}_Scale2
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-in-netns.sh $<TARGET_FILE:${VANTOR_TEST_TARGET}>)
set_tests_properties(${VANTOR_TEST_TARGET}_Scale2 PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2" TIMEOUT 300 LABELS end-to-end
  FAIL_REGULAR_EXPRESSION "SKIP   : ")
