# libFuzzer target of the RIFF WAVE reader (VELMOR_FUZZ=ON with clang).
velmor_fuzzer(wave_reader_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/WaveReaderFuzzer.cpp
    DEPENDS velmor_media CORPUS ${PROJECT_SOURCE_DIR}/tests/media/sound/fuzz/waves)
