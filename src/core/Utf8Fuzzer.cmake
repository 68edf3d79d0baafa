# Differential libFuzzer target of the UTF-8 conversions (VELMOR_FUZZ=ON with clang).
velmor_fuzzer(utf8_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/programs/Utf8Fuzzer.cpp DEPENDS velmor_core
    CORPUS ${PROJECT_SOURCE_DIR}/tests/core/fuzz/utf8)
