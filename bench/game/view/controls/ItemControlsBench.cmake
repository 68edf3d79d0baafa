# The item-control benchmarks paint into the real video window.
if(TARGET game_view_bench)
    target_link_libraries(game_view_bench PRIVATE PkgConfig::SDL2)
endif()
