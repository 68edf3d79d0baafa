# The network-client and login-chain tests talk to the test game server.
target_link_libraries(net_network_tests PRIVATE velmor_test_game_server)
# The program tests run the test game server as its own process.
add_dependencies(net_network_tests test_game_server)
