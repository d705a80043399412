# Builds designs of hundreds of devices several times.
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY LABELS slow)
