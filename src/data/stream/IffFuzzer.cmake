# libFuzzer target of the chunk reader (VELMOR_FUZZ=ON with clang).
velmor_fuzzer(iff_chunk_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/IffChunkFuzzer.cpp DEPENDS velmor_data
    CORPUS ${PROJECT_SOURCE_DIR}/tests/data/stream/fuzz/iff)
