# libFuzzer targets of the art formats (VELMOR_FUZZ=ON with clang): the PC2 database reader and the
# PC2 archive with its chains and animations.
velmor_fuzzer(pc2_database_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/PC2DatabaseFuzzer.cpp
    DEPENDS velmor_media CORPUS ${PROJECT_SOURCE_DIR}/tests/media/art/fuzz/pc2)
velmor_fuzzer(pc2_archive_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/PC2ArchiveFuzzer.cpp
    DEPENDS velmor_media CORPUS ${PROJECT_SOURCE_DIR}/tests/media/art/fuzz/pc2archive)
