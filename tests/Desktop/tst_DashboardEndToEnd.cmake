# The simulated amplifier serves port 80 of 127.0.0.84: without a network
# namespace of its own (tests/run-in-netns.sh) this test never runs beside
# another that binds it.
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY RESOURCE_LOCK port-127.0.0.84-80)
