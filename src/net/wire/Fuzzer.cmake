# libFuzzer target over the receive path of both host modes and every packet reader.
velmor_fuzzer(net_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/NetReceiveFuzzer.cpp DEPENDS velmor_net
    CORPUS ${PROJECT_SOURCE_DIR}/tests/net/wire/fuzz/receive LABELS network)
