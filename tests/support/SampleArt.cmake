# The sample game art that goes with the sample map: "data/Data/Art.frc" and the tile pictures and
# door archive under "data/Art/Tiles/", made at build time (ignored by git).
add_library(velmor_sample_art_writer STATIC ${CMAKE_CURRENT_LIST_DIR}/map/SampleArt.cpp)
target_link_libraries(velmor_sample_art_writer PUBLIC velmor_art_test_support velmor_media velmor_platform
    velmor_data velmor_core)
target_include_directories(velmor_sample_art_writer PUBLIC ${PROJECT_SOURCE_DIR}/tests)
velmor_executable(velmor_sample_art SOURCES ${CMAKE_CURRENT_LIST_DIR}/map/SampleArtProgram.cpp
    DEPENDS velmor_sample_art_writer)
set(VELMOR_SAMPLE_ART_DATABASE ${PROJECT_SOURCE_DIR}/data/Data/Art.frc)
add_custom_command(OUTPUT ${VELMOR_SAMPLE_ART_DATABASE}
    COMMAND velmor_sample_art ${PROJECT_SOURCE_DIR}/data
    DEPENDS velmor_sample_art
    COMMENT "Making the sample game art data/Data/Art.frc and data/Art/Tiles/")
add_custom_target(velmor_sample_art_data ALL DEPENDS ${VELMOR_SAMPLE_ART_DATABASE})
