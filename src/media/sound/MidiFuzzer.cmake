# libFuzzer target of the MIDI stream (VELMOR_FUZZ=ON with clang). It renders with the General
# MIDI SoundFont that the sample data links below data/ (velmor_gui_data).
velmor_fuzzer(midi_stream_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/MidiStreamFuzzer.cpp
    DEPENDS velmor_media PkgConfig::FLUIDSYNTH CORPUS ${PROJECT_SOURCE_DIR}/tests/media/sound/fuzz/midi)
if(TARGET midi_stream_fuzzer)
    target_compile_definitions(midi_stream_fuzzer PRIVATE VELMOR_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
    add_dependencies(midi_stream_fuzzer velmor_gui_data)
endif()
