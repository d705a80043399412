# The entries of the fuzz targets, built here with the normal compiler.
target_sources(${VANTOR_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/FuzzEntries.cpp)
target_include_directories(${VANTOR_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
target_compile_definitions(${VANTOR_TEST_TARGET} PRIVATE VANTOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
