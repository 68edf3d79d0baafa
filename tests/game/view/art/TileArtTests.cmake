# The tile-art display tests write door archives with the sample art's writer and read the sample
# map and art, so those are made before the tests build.
if(TARGET game_view_display_tests)
    target_link_libraries(game_view_display_tests PRIVATE velmor_sample_art_writer)
    add_dependencies(game_view_display_tests velmor_sample_art_data velmor_sample_data)
endif()
