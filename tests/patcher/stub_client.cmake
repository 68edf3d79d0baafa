# The launch tests start the stand-in client built in tests/support.
foreach(_patcher_test patcher_tests patcher_network_tests)
    if(TARGET ${_patcher_test})
        add_dependencies(${_patcher_test} velmor_record_arguments)
    endif()
endforeach()
