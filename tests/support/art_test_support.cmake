# Writers of art files (PC3 archives) that tests, benchmarks and the fuzz seeds build fixtures with.
add_library(velmor_art_test_support STATIC ${CMAKE_CURRENT_SOURCE_DIR}/art/PC3Writer.cpp)
target_link_libraries(velmor_art_test_support PUBLIC velmor_options velmor_data velmor_core)
target_include_directories(velmor_art_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
# Writes the seed corpus of the PC3 fuzz target (tests/media/art/fuzz/pc3).
add_executable(pc3_fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/art/PC3FuzzSeeds.cpp)
target_link_libraries(pc3_fuzz_seeds PRIVATE velmor_art_test_support)
