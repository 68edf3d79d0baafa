# libFuzzer target of the FLAC decoding step (VELMOR_FUZZ=ON with clang). Its seeds are short
# files that sox makes in the build folder: the four formats the reader takes, and 24-bit and
# three-channel files that it refuses.
if(VELMOR_FUZZ)
    set(_flac_seeds ${CMAKE_CURRENT_BINARY_DIR}/flac_seeds)
    set(_sox sox -q -n)
    add_custom_command(OUTPUT ${_flac_seeds}/mono8.flac
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_flac_seeds}
        COMMAND ${_sox} -r 8000 -c 2 -b 8 ${_flac_seeds}/stereo8.flac synth 0.02 square 300
        COMMAND ${_sox} -r 22050 -c 2 -b 16 ${_flac_seeds}/stereo16.flac synth 0.02 sine 440 sine 880
        COMMAND ${_sox} -r 44100 -c 1 -b 16 ${_flac_seeds}/mono16.flac synth 0.02 noise
        COMMAND ${_sox} -r 16000 -c 1 -b 24 ${_flac_seeds}/deep.flac synth 0.01 sine 440
        COMMAND ${_sox} -r 8000 -c 3 -b 16 ${_flac_seeds}/three.flac synth 0.01 sine 440
        COMMAND ${_sox} -r 8000 -c 1 -b 8 ${_flac_seeds}/mono8.flac synth 0.02 sine 440
        VERBATIM)
    add_custom_target(flac_fuzz_seeds ALL DEPENDS ${_flac_seeds}/mono8.flac)
    velmor_fuzzer(flac_reader_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/FlacReaderFuzzer.cpp
        DEPENDS velmor_media CORPUS ${_flac_seeds})
    add_dependencies(flac_reader_fuzzer flac_fuzz_seeds)
endif()
