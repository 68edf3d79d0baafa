# libFuzzer target of the Ogg Vorbis stream (VELMOR_FUZZ=ON with clang). Its seeds are short files
# that sox makes in the build folder: mono, stereo, six channels (whose audio the stream drops),
# and a chained file of a mono and a stereo stream.
if(VELMOR_FUZZ)
    set(_ogg_seeds ${CMAKE_CURRENT_BINARY_DIR}/ogg_seeds)
    set(_ogg_parts ${CMAKE_CURRENT_BINARY_DIR}/ogg_parts)
    set(_sox sox -q -n)
    add_custom_command(OUTPUT ${_ogg_seeds}/mono.ogg
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_ogg_seeds} ${_ogg_parts}
        COMMAND ${_sox} -r 22050 -c 2 ${_ogg_seeds}/stereo.ogg synth 0.05 sine 440 sine 660
        COMMAND ${_sox} -r 8000 -c 6 ${_ogg_seeds}/six.ogg synth 0.02 sine 440
        COMMAND ${_sox} -r 8000 -c 1 ${_ogg_parts}/first.ogg synth 0.02 sine 300
        COMMAND ${_sox} -r 11025 -c 2 ${_ogg_parts}/second.ogg synth 0.02 square 500
        COMMAND sh -c "cat \"$1\" \"$2\" > \"$3\"" sh ${_ogg_parts}/first.ogg ${_ogg_parts}/second.ogg
            ${_ogg_seeds}/chained.ogg
        COMMAND ${_sox} -r 8000 -c 1 ${_ogg_seeds}/mono.ogg synth 0.05 sine 440
        VERBATIM)
    add_custom_target(ogg_fuzz_seeds ALL DEPENDS ${_ogg_seeds}/mono.ogg)
    velmor_fuzzer(ogg_vorbis_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/OggVorbisFuzzer.cpp
        DEPENDS velmor_media CORPUS ${_ogg_seeds})
    add_dependencies(ogg_vorbis_fuzzer ogg_fuzz_seeds)
endif()
