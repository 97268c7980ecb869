# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads flavour, whose
# C++ library has std::thread and friends). Everything is linked statically, so morax.exe and
# the test programs need no DLL beside them. Programs built here run under Wine through
# scripts/wine-run, which is also how CTest and GoogleTest's discovery start them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORAX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MORAX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORAX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MORAX_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MORAX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
