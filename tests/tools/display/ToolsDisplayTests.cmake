# The GM tools' windows run inside the whole client in the harness, against the test game server.
if(TARGET tools_display_tests)
    target_link_libraries(tools_display_tests PRIVATE velmor_client_harness)
endif()
