# libFuzzer target of the script engine: arbitrary text is compiled and run with a step limit
# (VELMOR_FUZZ=ON with clang). The dictionary holds the language's words and library names.
velmor_fuzzer(script_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/programs/ScriptFuzzer.cpp DEPENDS velmor_script_vm
    CORPUS ${PROJECT_SOURCE_DIR}/tests/script/vm/fuzz/scripts DICT ${PROJECT_SOURCE_DIR}/tests/script/vm/fuzz/script.dict)
