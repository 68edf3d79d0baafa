# libFuzzer target of game messages from peers and the server: kinds, colour names, keys and
# placeholder values formatted and parsed into chat text (VELMOR_FUZZ=ON with clang).
velmor_fuzzer(game_message_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/GameMessageFuzzer.cpp
    DEPENDS velmor_world CORPUS ${PROJECT_SOURCE_DIR}/tests/world/messages/fuzz/messages)
