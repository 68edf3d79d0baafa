# libFuzzer targets of the archive and chunk readers (VELMOR_FUZZ=ON with clang).
velmor_fuzzer(zgf_reader_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/programs/ZgfReaderFuzzer.cpp DEPENDS velmor_data
    CORPUS ${PROJECT_SOURCE_DIR}/tests/data/fuzz/zgf)
velmor_fuzzer(iff_chunk_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/programs/IffChunkFuzzer.cpp DEPENDS velmor_data
    CORPUS ${PROJECT_SOURCE_DIR}/tests/data/fuzz/iff)
