# The client web service (the signed server list) as a program, for scripts/run-sample-world.sh.
velmor_executable(test_web_service SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/TestWebService.cpp
    DEPENDS velmor_http_peer)
