# 32-bit Windows with Debian's mingw-w64 in its POSIX-threads flavour (g++-mingw-w64-i686-posix),
# whose libstdc++ has std::thread and std::mutex. The static Qt keeps a copy beside its own
# qt.toolchain.cmake, which loads it from there, so a build names only Qt's file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

# Libraries, headers and packages come from the mingw tree (and the Qt prefix that Qt's file
# adds), never from the Linux system; programs, such as Debian's moc, from the Linux system.
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
