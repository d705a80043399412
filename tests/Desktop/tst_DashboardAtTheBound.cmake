# Opens a design of 256 devices and waits for every array's refresh deadline.
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY LABELS slow)
