# Starts the application itself, several times.
add_dependencies(${VANTOR_TEST_TARGET} VantorRemote)
# Starts it at least four times.
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY LABELS slow)
