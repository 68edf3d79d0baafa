# libFuzzer target of the archive reader (VELMOR_FUZZ=ON with clang).
velmor_fuzzer(zgf_reader_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/ZgfReaderFuzzer.cpp DEPENDS velmor_data
    CORPUS ${PROJECT_SOURCE_DIR}/tests/data/zgf/fuzz/zgf)
