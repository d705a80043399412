target_link_libraries(${VANTOR_TEST_TARGET} PRIVATE benchgen)
# Writes 50 pictures of 1920 x 1080 and goes through 50 pages.
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY LABELS slow)
