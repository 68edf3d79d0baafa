# The registry and external-process tests use the shared test helpers (temporary folders, the
# fake clock) and start the argv recorder of tests/support.
if(TARGET core_tests)
    target_link_libraries(core_tests PRIVATE velmor_test_support)
    if(TARGET argv_recorder)
        add_dependencies(core_tests argv_recorder)
        target_compile_definitions(core_tests PRIVATE VELMOR_ARGV_RECORDER="$<TARGET_FILE:argv_recorder>")
    endif()
endif()
