# libFuzzer target of the game session's packet handling with the real handlers, sprite manager,
# map and view hooks (VELMOR_FUZZ=ON with clang). Its seeds, one packet of every channel the
# server sends in the game, are made in the build folder with the game script's builders.
if(VELMOR_FUZZ)
    set(_session_seeds ${CMAKE_CURRENT_BINARY_DIR}/game_session_fuzz_seeds)
    add_executable(game_session_fuzz_seed_maker ${PROJECT_SOURCE_DIR}/tests/support/programs/GameSessionSeeds.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/gameserver/GameScript.cpp)
    target_include_directories(game_session_fuzz_seed_maker PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_link_libraries(game_session_fuzz_seed_maker PRIVATE velmor_options velmor_net)
    add_custom_command(OUTPUT ${_session_seeds}/sequence
        COMMAND game_session_fuzz_seed_maker ${_session_seeds}
        DEPENDS game_session_fuzz_seed_maker
        COMMENT "Making the game session fuzz seeds")
    add_custom_target(game_session_fuzz_seeds ALL DEPENDS ${_session_seeds}/sequence)
    velmor_fuzzer(game_session_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/GameSessionFuzzer.cpp
        DEPENDS velmor_game_view CORPUS ${_session_seeds} LABELS network)
    # The loopback peer of the network tests serves as the server end.
    target_include_directories(game_session_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_dependencies(game_session_fuzzer game_session_fuzz_seeds)
endif()
