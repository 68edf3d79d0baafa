# The archive packer, used for the sample data, test fixtures and the fuzzers' seed corpus.
velmor_executable(zgfpack SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/ZgfPack.cpp DEPENDS velmor_data)
