# The tile-art benchmark reads the sample map and art of data/.
if(TARGET game_view_bench AND TARGET velmor_sample_art_data)
    add_dependencies(game_view_bench velmor_sample_art_data velmor_sample_data)
endif()
