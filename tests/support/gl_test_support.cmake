# The hidden SDL window with an OpenGL context that display tests of the renderer draw into.
add_library(velmor_gl_test_support STATIC ${CMAKE_CURRENT_SOURCE_DIR}/gl/GLTestWindow.cpp)
target_link_libraries(velmor_gl_test_support PUBLIC velmor_options velmor_platform velmor_test_support
    GTest::gtest PRIVATE PkgConfig::SDL2)
target_include_directories(velmor_gl_test_support PUBLIC $<TARGET_PROPERTY:PkgConfig::GL,INTERFACE_INCLUDE_DIRECTORIES>)
