# The art control's and art palette's display tests read the sample tile art and write its
# database with the sample art's writer, so that art is made before the tests build.
if(TARGET tools_display_tests)
    target_link_libraries(tools_display_tests PRIVATE velmor_sample_art_writer)
    if(TARGET velmor_sample_art_data)
        add_dependencies(tools_display_tests velmor_sample_art_data)
    endif()
endif()
