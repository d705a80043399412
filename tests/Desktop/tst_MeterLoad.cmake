target_link_libraries(${VANTOR_TEST_TARGET} PRIVATE benchgen)
# Runs the meters for several seconds before it measures.
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY LABELS slow)
