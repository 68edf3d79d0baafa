# libFuzzer target of the "-convert" mode's old data files and INI files (VELMOR_FUZZ=ON with
# clang); its seeds are small old data sets made by tests/tools/legacy/fuzz/make-corpus.py.
velmor_fuzzer(legacy_convert_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/LegacyConvertFuzzer.cpp
    DEPENDS velmor_tools CORPUS ${PROJECT_SOURCE_DIR}/tests/tools/legacy/fuzz/convert)
