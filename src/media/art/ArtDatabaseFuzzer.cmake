# libFuzzer target of the art database reader (VELMOR_FUZZ=ON with clang). Its seeds are row
# descriptions (tests/media/art/fuzz/artdb) and a real SQLite file in the client's table layout
# that the sqlite3 shell makes in the build folder from tests/media/art/fuzz/art-database.sql.
if(VELMOR_FUZZ)
    set(_art_db_seeds ${CMAKE_CURRENT_BINARY_DIR}/art_db_seeds)
    set(_art_db_sql ${PROJECT_SOURCE_DIR}/tests/media/art/fuzz/art-database.sql)
    add_custom_command(OUTPUT ${_art_db_seeds}/Art.frc
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_art_db_seeds}
        COMMAND ${CMAKE_COMMAND} -E rm -f ${_art_db_seeds}/Art.frc.new
        COMMAND sqlite3 -batch ${_art_db_seeds}/Art.frc.new ".read ${_art_db_sql}"
        COMMAND ${CMAKE_COMMAND} -E rename ${_art_db_seeds}/Art.frc.new ${_art_db_seeds}/Art.frc
        DEPENDS ${_art_db_sql}
        VERBATIM)
    add_custom_target(art_db_fuzz_seeds ALL DEPENDS ${_art_db_seeds}/Art.frc)
    velmor_fuzzer(art_database_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/ArtDatabaseFuzzer.cpp
        DEPENDS velmor_media CORPUS ${PROJECT_SOURCE_DIR}/tests/media/art/fuzz/artdb ${_art_db_seeds})
    add_dependencies(art_database_fuzzer art_db_fuzz_seeds)
endif()
