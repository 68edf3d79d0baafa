# The tile-art display tests write door archives with the sample art's writer and draw the sample
# art, so the art is made before they build.
if(TARGET game_view_display_tests)
    target_link_libraries(game_view_display_tests PRIVATE velmor_sample_art_writer)
    add_dependencies(game_view_display_tests velmor_sample_art_data)
endif()
