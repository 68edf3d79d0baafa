# libFuzzer target of the movie opener (VELMOR_FUZZ=ON with clang). Its seeds are small clips
# that the ffmpeg CLI makes in the build folder: a few video codecs, an audio-only file and a clip
# whose pictures change size.
if(VELMOR_FUZZ)
    set(_movie_seeds ${CMAKE_CURRENT_BINARY_DIR}/movie_seeds)
    set(_movie_parts ${CMAKE_CURRENT_BINARY_DIR}/movie_parts)
    file(WRITE ${_movie_parts}/parts.txt "file 'big.avi'\nfile 'small.avi'\n")
    set(_ffmpeg ffmpeg -nostdin -y -loglevel error)
    add_custom_command(OUTPUT ${_movie_seeds}/mjpeg.avi
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_movie_seeds}
        COMMAND ${_ffmpeg} -f lavfi -i testsrc=size=32x24:rate=25 -t 0.2 -c:v mjpeg ${_movie_seeds}/mjpeg.avi
        COMMAND ${_ffmpeg} -f lavfi -i testsrc=size=32x24:rate=25 -t 0.2 -c:v mpeg4 ${_movie_seeds}/mpeg4.avi
        COMMAND ${_ffmpeg} -f lavfi -i testsrc=size=16x16:rate=10 -t 0.3 -c:v rawvideo -pix_fmt bgr24
            ${_movie_seeds}/raw.avi
        COMMAND ${_ffmpeg} -f lavfi -i sine=duration=0.1 -c:a pcm_u8 ${_movie_seeds}/sound.avi
        COMMAND ${_ffmpeg} -f lavfi -i color=c=red:size=32x24:rate=25 -t 0.12 -c:v mjpeg ${_movie_parts}/big.avi
        COMMAND ${_ffmpeg} -f lavfi -i color=c=blue:size=8x6:rate=25 -t 0.12 -c:v mjpeg ${_movie_parts}/small.avi
        COMMAND ${_ffmpeg} -f concat -safe 0 -i ${_movie_parts}/parts.txt -c copy ${_movie_seeds}/resized.avi
        VERBATIM)
    add_custom_target(movie_fuzz_seeds ALL DEPENDS ${_movie_seeds}/mjpeg.avi)
    velmor_fuzzer(movie_probe_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/MovieProbeFuzzer.cpp
        DEPENDS velmor_media CORPUS ${_movie_seeds})
endif()
