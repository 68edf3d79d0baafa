# The in-process client harness the client's display tests run the whole client with.
pkg_check_modules(HARNESS_SDL2 REQUIRED IMPORTED_TARGET sdl2)
add_library(velmor_client_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/client/ClientHarness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client/AllWindowsScene.cpp)
target_link_libraries(velmor_client_harness PUBLIC velmor_client velmor_test_game_server velmor_http_peer
    velmor_patch_release velmor_test_support GTest::gtest PkgConfig::HARNESS_SDL2)
target_compile_definitions(velmor_client_harness PRIVATE VELMOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELMOR_BINARY_DIR="${PROJECT_BINARY_DIR}")
target_include_directories(velmor_client_harness PRIVATE
    $<TARGET_PROPERTY:velmor_platform,INTERFACE_INCLUDE_DIRECTORIES>)
