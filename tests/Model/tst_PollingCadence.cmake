target_link_libraries(${VANTOR_TEST_TARGET} PRIVATE benchgen)
add_dependencies(${VANTOR_TEST_TARGET} vantor-devicesim)
