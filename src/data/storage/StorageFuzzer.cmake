# The storage XML loader under libFuzzer (configure with clang and VELMOR_FUZZ=ON).
velmor_fuzzer(storage_xml_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/StorageXmlFuzzer.cpp DEPENDS velmor_data
    CORPUS ${PROJECT_SOURCE_DIR}/tests/data/storage/fuzz/xml)
