# libFuzzer target of the PC3 art reader (VELMOR_FUZZ=ON with clang).
velmor_fuzzer(pc3_archive_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/PC3ArchiveFuzzer.cpp
    DEPENDS velmor_media CORPUS ${PROJECT_SOURCE_DIR}/tests/media/art/fuzz/pc3)
