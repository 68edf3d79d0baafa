# libFuzzer target of the image decoders (VELMOR_FUZZ=ON with clang).
velmor_fuzzer(image_decoder_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/programs/ImageDecoderFuzzer.cpp
    DEPENDS velmor_media CORPUS ${PROJECT_SOURCE_DIR}/tests/media/fuzz/images)
