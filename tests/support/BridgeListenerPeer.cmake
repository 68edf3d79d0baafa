# The chat-bridge listener stand-in that the library's tests and benchmarks talk to.
add_library(velmor_bridge_peer STATIC ${CMAKE_CURRENT_LIST_DIR}/bridge/BridgeListenerPeer.cpp)
target_link_libraries(velmor_bridge_peer PUBLIC velmor_options)
target_include_directories(velmor_bridge_peer PUBLIC ${PROJECT_SOURCE_DIR}/tests)
