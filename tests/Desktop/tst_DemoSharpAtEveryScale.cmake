# The same checks at the other device pixel ratios a desktop gives.
foreach(_ratio 1.25 1.5 2)
  string(REPLACE "." "" _suffix ${_ratio})
  add_test(NAME ${VANTOR_TEST_TARGET}_Scale${_suffix}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-in-netns.sh $<TARGET_FILE:${VANTOR_TEST_TARGET}>)
  set_tests_properties(${VANTOR_TEST_TARGET}_Scale${_suffix} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=${_ratio}" TIMEOUT 300 LABELS end-to-end
    FAIL_REGULAR_EXPRESSION "SKIP   : ")
endforeach()
