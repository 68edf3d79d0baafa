# The launch tests start the stand-in client built in tests/support; the display test also runs
# the Velmor program.
foreach(_patcher_test patcher_tests patcher_network_tests patcher_display_tests)
    if(TARGET ${_patcher_test})
        add_dependencies(${_patcher_test} velmor_record_arguments)
    endif()
endforeach()
if(TARGET patcher_display_tests)
    add_dependencies(patcher_display_tests Velmor)
endif()
