# The patcher and launcher program.
velmor_executable(Velmor SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/programs/Main.cpp DEPENDS velmor_patcher)
