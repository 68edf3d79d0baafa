# The chat-bridge listener binds the client's fixed port 14804 on 127.0.0.1: its tests move into
# a network namespace of their own (as the bridge library's tests do) and hold the same lock.
add_executable(net_bridge_tests ${CMAKE_CURRENT_LIST_DIR}/ChatBridgeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChatBridgeSettingTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/api/bridge/PrivateLoopback.cpp)
target_link_libraries(net_bridge_tests PRIVATE velmor_options velmor_net velmor_test_support GTest::gmock
    GTest::gtest_main)
velmor_test_folders(net_bridge_tests)
gtest_discover_tests(net_bridge_tests DISCOVERY_MODE PRE_TEST TEST_LIST net_bridge_tests_TESTS)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/net_bridge_tests_properties.cmake
    "set_tests_properties(\${net_bridge_tests_TESTS} PROPERTIES LABELS network TIMEOUT 120 "
    "RESOURCE_LOCK velmor_bridge_port)\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/net_bridge_tests_properties.cmake)
