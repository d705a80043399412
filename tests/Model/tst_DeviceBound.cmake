# Builds designs of hundreds of devices several times.
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY LABELS slow)
# Each design is opened and received: on a loaded machine with the sanitizers
# that took over four minutes.
set_tests_properties(${VANTOR_TEST_TARGET} PROPERTIES TIMEOUT 900)
