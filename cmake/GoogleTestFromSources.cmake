# GoogleTest and GoogleMock for a system that has no package of them (the
# Windows build): compiled in the build tree from the sources that Debian's
# libgtest-dev and libgmock-dev ship.
set(FEROVIA_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest sources (Debian: libgtest-dev)")
if(NOT EXISTS ${FEROVIA_GOOGLETEST_SOURCES}/googlemock/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${FEROVIA_GOOGLETEST_SOURCES}: install libgtest-dev and libgmock-dev")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
# Its own build names the targets GTest::gtest, GTest::gtest_main, GTest::gmock.
add_subdirectory(${FEROVIA_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
