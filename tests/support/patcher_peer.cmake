# The patch-release builder and the stand-in client that patcher tests use.
add_library(velmor_patch_release STATIC ${CMAKE_CURRENT_SOURCE_DIR}/patcher/PatchRelease.cpp)
target_link_libraries(velmor_patch_release PUBLIC velmor_options velmor_http_peer velmor_test_support)
add_executable(velmor_record_arguments ${CMAKE_CURRENT_SOURCE_DIR}/patcher/RecordArguments.cpp)
target_link_libraries(velmor_record_arguments PRIVATE velmor_options)
