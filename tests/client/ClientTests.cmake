# The server-list tests sign their lists with the patch release's key and serve them over HTTP.
if(TARGET client_network_tests)
    target_link_libraries(client_network_tests PRIVATE velmor_http_peer velmor_patch_release)
endif()
# The display tests run the whole client in the harness against the test game server, and the
# program itself as a child process.
if(TARGET client_display_tests)
    target_link_libraries(client_display_tests PRIVATE velmor_client_harness)
    add_dependencies(client_display_tests Velmor.Client)
    target_compile_definitions(client_display_tests PRIVATE VELMOR_CLIENT_PROGRAM="$<TARGET_FILE:Velmor.Client>")
endif()
# A client program whose guarded run crashes on purpose, for the crash-report tests.
velmor_executable(client_crash_child SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/CrashChild.cpp DEPENDS velmor_client)
if(TARGET client_display_tests)
    add_dependencies(client_display_tests client_crash_child)
    target_compile_definitions(client_display_tests PRIVATE VELMOR_CRASH_CHILD="$<TARGET_FILE:client_crash_child>")
endif()
# What the client plays, read back from the sound device, in a program of its own (OpenAL reads
# its configuration once per process).
if(TARGET client_audio_tests)
    target_link_libraries(client_audio_tests PRIVATE velmor_client_harness)
endif()
