# The convert-mode test runs the Velmor.Client program itself on a folder of old data files.
if(TARGET tools_tests)
    add_dependencies(tools_tests Velmor.Client)
    target_compile_definitions(tools_tests PRIVATE VELMOR_CLIENT_PROGRAM="$<TARGET_FILE:Velmor.Client>")
endif()
