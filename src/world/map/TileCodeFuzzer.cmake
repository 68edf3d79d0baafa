# libFuzzer target of the tile-code field on its own: codes, their kinds' encoders and decoders,
# and the shared lists (VELMOR_FUZZ=ON with clang).
velmor_fuzzer(tile_code_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/TileCodeFuzzer.cpp
    DEPENDS velmor_world CORPUS ${PROJECT_SOURCE_DIR}/tests/world/map/fuzz/tilecode)
