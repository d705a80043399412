add_dependencies(${VANTOR_TEST_TARGET} vantor-devicesim)
