# libFuzzer target of the per-user files read at start: the user settings document and the key
# files of the settings store (VELMOR_FUZZ=ON with clang). Seeds: tests/client/fuzz/settings.
velmor_fuzzer(user_settings_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/UserSettingsFuzzer.cpp
    DEPENDS velmor_client CORPUS ${PROJECT_SOURCE_DIR}/tests/client/fuzz/settings)
