# GoogleTest for the Windows build. Debian's libgtest-dev ships GoogleTest's sources, which are
# compiled here with the cross compiler (there is no MinGW package of the library). Included
# before the project's warning options: GoogleTest's own code is not held to them.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# It names its targets GTest::gtest and GTest::gtest_main itself.
