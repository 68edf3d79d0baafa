# libFuzzer target of the chat log file "Chat.log" (VELMOR_FUZZ=ON with clang). Its seeds are row
# descriptions (tests/client/fuzz/chatlog) and a real chat log that the sqlite3 shell makes in the
# build folder from tests/client/fuzz/chat-log.sql.
if(VELMOR_FUZZ)
    set(_chat_log_seeds ${CMAKE_CURRENT_BINARY_DIR}/chat_log_seeds)
    set(_chat_log_sql ${PROJECT_SOURCE_DIR}/tests/client/fuzz/chat-log.sql)
    add_custom_command(OUTPUT ${_chat_log_seeds}/Chat.log
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_chat_log_seeds}
        COMMAND ${CMAKE_COMMAND} -E rm -f ${_chat_log_seeds}/Chat.log.new
        COMMAND sqlite3 -batch ${_chat_log_seeds}/Chat.log.new ".read ${_chat_log_sql}"
        COMMAND ${CMAKE_COMMAND} -E rename ${_chat_log_seeds}/Chat.log.new ${_chat_log_seeds}/Chat.log
        DEPENDS ${_chat_log_sql}
        VERBATIM)
    add_custom_target(chat_log_fuzz_seeds ALL DEPENDS ${_chat_log_seeds}/Chat.log)
    velmor_fuzzer(chat_log_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/ChatLogFuzzer.cpp
        DEPENDS velmor_client CORPUS ${PROJECT_SOURCE_DIR}/tests/client/fuzz/chatlog ${_chat_log_seeds})
    add_dependencies(chat_log_fuzzer chat_log_fuzz_seeds)
endif()
