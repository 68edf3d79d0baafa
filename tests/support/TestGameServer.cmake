# The test game server: a library for the network tests and a program for hands-on runs; its
# sample world needs the map code of the world library.
file(GLOB _game_server_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/gameserver/*.cpp)
add_library(velmor_test_game_server STATIC ${_game_server_sources})
target_link_libraries(velmor_test_game_server PUBLIC velmor_net velmor_world velmor_options)
target_include_directories(velmor_test_game_server PUBLIC ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests)
velmor_executable(test_game_server SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/TestGameServer.cpp
    DEPENDS velmor_test_game_server)
