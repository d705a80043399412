target_link_libraries(${VANTOR_TEST_TARGET} PRIVATE benchgen)
