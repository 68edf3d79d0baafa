# The archive mount tests run the packer.
if(TARGET data_tests)
    add_dependencies(data_tests zgfpack)
endif()
