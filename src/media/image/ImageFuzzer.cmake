# libFuzzer target of the image decoders (VELMOR_FUZZ=ON with clang).
velmor_fuzzer(image_decoder_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/ImageDecoderFuzzer.cpp
    DEPENDS velmor_media CORPUS ${PROJECT_SOURCE_DIR}/tests/media/image/fuzz/images)
# The PC1 token decoder with the pc1 codec.
velmor_fuzzer(pc1_decoder_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/PC1DecoderFuzzer.cpp
    DEPENDS velmor_media CORPUS ${PROJECT_SOURCE_DIR}/tests/media/image/fuzz/pc1)
