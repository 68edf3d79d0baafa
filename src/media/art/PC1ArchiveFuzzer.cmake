# libFuzzer target of the PC1 archive with the art database's load options (VELMOR_FUZZ=ON with
# clang). Its seeds are pictures of tests/media/art/fuzz/pc1archive; it draws into SDL's
# off-screen window and needs no display.
velmor_fuzzer(pc1_archive_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/PC1ArchiveFuzzer.cpp
    DEPENDS velmor_media CORPUS ${PROJECT_SOURCE_DIR}/tests/media/art/fuzz/pc1archive)
