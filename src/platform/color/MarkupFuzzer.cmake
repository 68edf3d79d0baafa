# libFuzzer target of the colour markup parser and the span JSON (VELMOR_FUZZ=ON with clang).
velmor_fuzzer(markup_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/MarkupFuzzer.cpp
    DEPENDS velmor_platform PkgConfig::JSONCPP CORPUS ${PROJECT_SOURCE_DIR}/tests/platform/color/fuzz/markup)
