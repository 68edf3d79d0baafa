# The transfer and digest benchmarks use the loopback HTTP peer and the tool runner.
if(TARGET data_bench AND TARGET velmor_http_peer)
    target_link_libraries(data_bench PRIVATE velmor_http_peer)
endif()
