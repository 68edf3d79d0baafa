# libFuzzer target of the map-file and sector-patch readers (VELMOR_FUZZ=ON with clang). Its seeds
# (an empty 2 MiB map, the sample map, sector patches whole and cut short) are made in the build
# folder by the sample-map program of test support, not committed.
if(VELMOR_FUZZ)
    set(_map_seeds ${CMAKE_CURRENT_BINARY_DIR}/map_fuzz_seeds)
    add_executable(map_fuzz_seed_maker ${PROJECT_SOURCE_DIR}/tests/support/map/SampleMapProgram.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/map/MapBytes.cpp ${PROJECT_SOURCE_DIR}/tests/support/map/SampleMap.cpp)
    target_include_directories(map_fuzz_seed_maker PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_custom_command(OUTPUT ${_map_seeds}/nm1.map
        COMMAND map_fuzz_seed_maker --seeds ${_map_seeds}
        DEPENDS map_fuzz_seed_maker
        COMMENT "Making the map fuzz seeds")
    add_custom_target(map_fuzz_seeds ALL DEPENDS ${_map_seeds}/nm1.map)
    velmor_fuzzer(map_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/MapFuzzer.cpp DEPENDS velmor_world
        CORPUS ${_map_seeds})
    add_dependencies(map_fuzzer map_fuzz_seeds)
endif()
