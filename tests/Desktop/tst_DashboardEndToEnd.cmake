# It looks at pictures, text sizes or positions: run with the DejaVu fonts
# alone too (tools/test.sh).
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY LABELS fonts)
# The simulated amplifier serves port 80 of 127.0.0.84: without a network
# namespace of its own (tests/run-in-netns.sh) this test never runs beside
# another that binds it.
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY RESOURCE_LOCK port-127.0.0.84-80)
# The whole dashboard at the device pixel ratios 1.5 and 2 a desktop gives.
foreach(_ratio 1.5 2)
  string(REPLACE "." "" _suffix ${_ratio})
  add_test(NAME ${VANTOR_TEST_TARGET}_Scale${_suffix}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-in-netns.sh $<TARGET_FILE:${VANTOR_TEST_TARGET}>
      wholeDashboardShowsAtTheScreensRatio)
  set_tests_properties(${VANTOR_TEST_TARGET}_Scale${_suffix} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=${_ratio}" TIMEOUT 300 LABELS end-to-end
    RESOURCE_LOCK port-127.0.0.84-80 FAIL_REGULAR_EXPRESSION "SKIP   : ")
endforeach()
