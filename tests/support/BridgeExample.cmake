# The library's example program, in C, built only against the public header and the shared
# object, as a user of the library builds it.
add_executable(velmor_bridge_example ${CMAKE_CURRENT_LIST_DIR}/bridge/example/BridgeExample.c)
target_include_directories(velmor_bridge_example PRIVATE ${PROJECT_SOURCE_DIR}/src/api)
# velmor_options only for the warning and sanitizer flags the rest of the build uses.
target_link_libraries(velmor_bridge_example PRIVATE velmor_options VelmorAPI)
