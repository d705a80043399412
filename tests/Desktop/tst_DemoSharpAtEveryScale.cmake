# It looks at pictures, text sizes or positions: run with the DejaVu fonts
# alone too (tools/test.sh).
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY LABELS fonts)
# The same checks at the other device pixel ratios a desktop gives.
foreach(_ratio 1.25 1.5 2 2.5 3)
  string(REPLACE "." "" _suffix ${_ratio})
  add_test(NAME ${VANTOR_TEST_TARGET}_Scale${_suffix}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-in-netns.sh $<TARGET_FILE:${VANTOR_TEST_TARGET}>)
  set_tests_properties(${VANTOR_TEST_TARGET}_Scale${_suffix} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=${_ratio}" TIMEOUT 300 LABELS end-to-end
    FAIL_REGULAR_EXPRESSION "SKIP   : ")
endforeach()
# A graphics renderer stretches the scene over the window's rounded pixel
# size; one that draws nothing shows where the key pictures are placed.
add_test(NAME ${VANTOR_TEST_TARGET}_Scale15Surface
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-in-netns.sh $<TARGET_FILE:${VANTOR_TEST_TARGET}>)
set_tests_properties(${VANTOR_TEST_TARGET}_Scale15Surface PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=1.5;QT_QUICK_BACKEND=rhi;QSG_RHI_BACKEND=null"
  TIMEOUT 300 LABELS end-to-end FAIL_REGULAR_EXPRESSION "SKIP   : ")
