# libFuzzer target of the server list document after its signature (VELMOR_FUZZ=ON with clang).
# Seeds: tests/client/fuzz/serverlist.
velmor_fuzzer(server_list_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/ServerListFuzzer.cpp
    DEPENDS velmor_client CORPUS ${PROJECT_SOURCE_DIR}/tests/client/fuzz/serverlist)
