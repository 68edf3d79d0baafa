# The loopback HTTP(S) server and tool runner that transfer tests link.
pkg_check_modules(LIBEVENT_OPENSSL REQUIRED IMPORTED_TARGET libevent_openssl)
file(GLOB _http_peer_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/http/*.cpp)
add_library(velmor_http_peer STATIC ${_http_peer_sources})
target_link_libraries(velmor_http_peer PUBLIC velmor_options velmor_test_support GTest::gtest
    PRIVATE PkgConfig::LIBEVENT PkgConfig::LIBEVENT_OPENSSL OpenSSL::SSL OpenSSL::Crypto)
