# It looks at pictures, text sizes or positions: run with the DejaVu fonts
# alone too (tools/test.sh).
set_property(TEST ${VANTOR_TEST_TARGET} APPEND PROPERTY LABELS fonts)
