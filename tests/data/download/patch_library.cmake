# The SQLite, digest and transfer tests make fixtures with system tools and talk to the
# loopback HTTP peer.
foreach(_target data_tests data_network_tests)
    if(TARGET ${_target})
        target_link_libraries(${_target} PRIVATE velmor_http_peer)
    endif()
endforeach()
