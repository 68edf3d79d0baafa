# libFuzzer targets of the art formats (VELMOR_FUZZ=ON with clang): the PC1 token decoder with the
# pc1 codec, the PC2 database reader and the PC2 archive with its chains and animations.
velmor_fuzzer(pc1_decoder_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/programs/PC1DecoderFuzzer.cpp
    DEPENDS velmor_media CORPUS ${PROJECT_SOURCE_DIR}/tests/media/fuzz/pc1)
velmor_fuzzer(pc2_database_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/programs/PC2DatabaseFuzzer.cpp
    DEPENDS velmor_media CORPUS ${PROJECT_SOURCE_DIR}/tests/media/fuzz/pc2)
velmor_fuzzer(pc2_archive_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/programs/PC2ArchiveFuzzer.cpp
    DEPENDS velmor_media CORPUS ${PROJECT_SOURCE_DIR}/tests/media/fuzz/pc2archive)
