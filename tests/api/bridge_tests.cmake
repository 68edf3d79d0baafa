# Tests of the built libVelmorAPI.so through its exported C functions, loaded with dlopen as a
# program using the library would. They share the client's fixed port 14804 on 127.0.0.1, so
# they hold the lock "velmor_bridge_port" (tests of the client's listener take the same lock).
file(GLOB api_bridge_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/bridge/*.cpp)
add_executable(api_bridge_tests ${api_bridge_sources})
target_link_libraries(api_bridge_tests PRIVATE velmor_options velmor_bridge_peer ${CMAKE_DL_LIBS}
    GTest::gmock GTest::gtest_main)
target_include_directories(api_bridge_tests PRIVATE ${PROJECT_SOURCE_DIR}/src/api ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(api_bridge_tests PRIVATE VELMOR_API_LIBRARY="$<TARGET_FILE:VelmorAPI>")
add_dependencies(api_bridge_tests VelmorAPI)
velmor_test_folders(api_bridge_tests)
gtest_discover_tests(api_bridge_tests DISCOVERY_MODE PRE_TEST TEST_LIST api_bridge_tests_TESTS)
# A list-valued property does not survive gtest_discover_tests' PROPERTIES, so the labels and the
# lock are set by a script that CTest runs after the discovered tests are declared.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/api_bridge_tests_properties.cmake
    "set_tests_properties(\${api_bridge_tests_TESTS} PROPERTIES LABELS \"unit;network\" TIMEOUT 120 "
    "RESOURCE_LOCK velmor_bridge_port)\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/api_bridge_tests_properties.cmake)
# The example program is run against the listener stand-in as well.
if(TARGET velmor_bridge_example)
    target_compile_definitions(api_bridge_tests PRIVATE
        VELMOR_BRIDGE_EXAMPLE="$<TARGET_FILE:velmor_bridge_example>")
    add_dependencies(api_bridge_tests velmor_bridge_example)
endif()
# The end-to-end tests run the client's own listener (ChatBridge) in the test process.
target_link_libraries(api_bridge_tests PRIVATE velmor_net)
