# It looks at pictures, text sizes or positions: run with the DejaVu fonts
# alone too (tools/test.sh).
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY LABELS fonts)
# The same checks at the device pixel ratios of high-density screens.
foreach(_ratio 1.5 2 3)
  string(REPLACE "." "" _suffix ${_ratio})
  add_test(NAME ${VANTOR_TEST_TARGET}_Scale${_suffix}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-in-netns.sh $<TARGET_FILE:${VANTOR_TEST_TARGET}>)
  set_tests_properties(${VANTOR_TEST_TARGET}_Scale${_suffix} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=${_ratio}" TIMEOUT 300 LABELS unit
    FAIL_REGULAR_EXPRESSION "SKIP   : ")
endforeach()
