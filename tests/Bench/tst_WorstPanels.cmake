target_link_libraries(${VANTOR_TEST_TARGET} PRIVATE benchgen)
# It builds a whole panel of a few hundred dialers.
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY LABELS slow)
set_tests_properties(${VANTOR_TEST_TARGET} PROPERTIES TIMEOUT 900)
