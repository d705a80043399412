# Starts the application itself, several times.
add_dependencies(${VANTOR_TEST_TARGET} VantorRemote)
