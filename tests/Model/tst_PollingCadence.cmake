target_link_libraries(${VANTOR_TEST_TARGET} PRIVATE benchgen)
add_dependencies(${VANTOR_TEST_TARGET} vantor-devicesim)
# It measures how often the walk comes round on a busy GUI thread: it runs
# alone, so that other tests do not take the cores it measures on.
set_tests_properties(${VANTOR_TEST_TARGET} PROPERTIES RUN_SERIAL TRUE)
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY LABELS slow)
