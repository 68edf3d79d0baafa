# The independent map-file codec for the world tests, and the sample map "data/Maps/nm1.map"
# with its version store "data/Maps/Patching/Versioning.Velmor.xml", made at build time from it
# (ignored by git).
add_library(velmor_map_bytes STATIC ${CMAKE_CURRENT_LIST_DIR}/map/MapBytes.cpp ${CMAKE_CURRENT_LIST_DIR}/map/SampleMap.cpp)
target_link_libraries(velmor_map_bytes PUBLIC velmor_options)
target_include_directories(velmor_map_bytes PUBLIC ${PROJECT_SOURCE_DIR}/tests)
velmor_executable(velmor_sample_map SOURCES ${CMAKE_CURRENT_LIST_DIR}/map/SampleMapProgram.cpp
    DEPENDS velmor_map_bytes)
set(VELMOR_SAMPLE_MAP ${PROJECT_SOURCE_DIR}/data/Maps/nm1.map)
set(VELMOR_SAMPLE_VERSIONING ${PROJECT_SOURCE_DIR}/data/Maps/Patching/Versioning.Velmor.xml)
add_custom_command(OUTPUT ${VELMOR_SAMPLE_MAP} ${VELMOR_SAMPLE_VERSIONING}
    COMMAND velmor_sample_map ${VELMOR_SAMPLE_MAP} ${VELMOR_SAMPLE_VERSIONING}
    DEPENDS velmor_sample_map
    COMMENT "Making the sample map data/Maps/nm1.map and its version store")
add_custom_target(velmor_sample_data ALL DEPENDS ${VELMOR_SAMPLE_MAP} ${VELMOR_SAMPLE_VERSIONING})
