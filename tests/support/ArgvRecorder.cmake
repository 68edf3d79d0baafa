# A program that records the argv it was started with (external-process tests).
velmor_executable(argv_recorder SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/ArgvRecorder.cpp)
